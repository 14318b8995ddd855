#pragma once

class QCoreApplication;
class QTranslator;

namespace vorlane {

// Installs Qt's own Chinese translation, so the standard dialogs and buttons (file dialogs,
// Yes/No/Cancel, the context menus of edit boxes) speak Chinese like the rest of the program.
// Looks in a "translations" folder beside the executable first (a deployed copy), then in Qt's
// translations folder. Returns the installed translator (owned by the application), or null
// when no translation was found; the texts then stay English.
QTranslator* InstallQtChineseTranslation(QCoreApplication& app);

} // namespace vorlane
