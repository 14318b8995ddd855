/*
 * Sets the default locale first, then tries two folders in order and stops at the first with a
 * loadable qtbase_zh_CN translation.
 */
#include "app/ui/QtChinese.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace vorlane {

void UseChineseLocale() {
    QLocale::setDefault(
        QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
}

QTranslator* InstallQtChineseTranslation(QCoreApplication& app) {
    UseChineseLocale();
    const QStringList folders = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString& folder : folders) {
        auto* translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator;
        }
        // A translator that loaded nothing is deleted at once instead of staying with the
        // application as its parent until exit.
        delete translator;
    }
    return nullptr;
}

} // namespace vorlane
