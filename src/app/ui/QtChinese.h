#pragma once

class QCoreApplication;
class QTranslator;

namespace vorlane {

// Makes Chinese (China) the default locale, whatever the system's: the dates, sizes and file
// types the standard dialogs show follow it, not only their translated labels.
void UseChineseLocale();

// Sets the Chinese locale (above) and installs Qt's own Chinese translation, so the standard
// dialogs and buttons (file dialogs, Yes/No/Cancel, the context menus of edit boxes) speak Chinese
// like the rest of the program. Looks in a "translations" folder beside the executable first (a
// deployed copy), then in Qt's translations folder. Returns the installed translator (owned by the
// application), or null when no translation was found; the texts then stay English.
QTranslator* InstallQtChineseTranslation(QCoreApplication& app);

} // namespace vorlane
