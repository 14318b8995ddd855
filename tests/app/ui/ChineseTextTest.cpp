// Qt's own texts (standard buttons, dialogs) in Chinese once the program's translation is in.
#include <QCoreApplication>
#include <QDate>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "WindowTestSupport.h"
#include "app/ui/QtChinese.h"

namespace vorlane {
namespace {

TEST(ChineseTexts, TheLocaleIsChineseWhateverTheSystemsIs) {
    // The default locale belongs to the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const QLocale before;
    // Starting from English makes the checks mean something on a system that is Chinese already.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    UseChineseLocale();
    // A QLocale made without arguments takes the default of that moment, so it must come after
    // UseChineseLocale.
    const QLocale locale;
    EXPECT_EQ(locale.language(), QLocale::Chinese);
    EXPECT_EQ(locale.territory(), QLocale::China);
    // Dates as the file dialog's date column shows them.
    EXPECT_TRUE(
        locale.toString(QDate(2026, 3, 5), QLocale::LongFormat).contains(QStringLiteral("月")));
    QLocale::setDefault(before);
}

TEST(ChineseTexts, StandardButtonsAndDialogsSpeakChinese) {
    const QLocale before;
    QTranslator* translator = InstallQtChineseTranslation(*QCoreApplication::instance());
    // Put back before the skip below can leave the test.
    QLocale::setDefault(before);
    if (!translator) {
        GTEST_SKIP() << "Qt's Chinese translation (qtbase_zh_CN.qm) is not installed";
    }
    // The widgets are made after the translator is installed, so their button texts are looked up
    // in Chinese.
    QMessageBox question(QMessageBox::Question, QStringLiteral("提醒"), QStringLiteral("是否保存"),
                         QMessageBox::Yes | QMessageBox::No);
    // Only the start is compared, which leaves room for a mnemonic after the word.
    EXPECT_TRUE(question.button(QMessageBox::Yes)->text().startsWith(QStringLiteral("是")));
    EXPECT_TRUE(question.button(QMessageBox::No)->text().startsWith(QStringLiteral("否")));

    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_TRUE(
        buttons.button(QDialogButtonBox::Cancel)->text().startsWith(QStringLiteral("取消")));
    EXPECT_TRUE(buttons.button(QDialogButtonBox::Ok)->text().startsWith(QStringLiteral("确定")));

    // The file dialog Qt draws itself (where the platform has none of its own).
    QFileDialog dialog(nullptr, QStringLiteral("保存"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(dialog.labelText(QFileDialog::FileType), QStringLiteral("文件类型："));
    EXPECT_TRUE(dialog.labelText(QFileDialog::Reject).startsWith(QStringLiteral("取消")));

    // The application outlives this test, so the translator is taken out of it before being
    // deleted.
    QCoreApplication::removeTranslator(translator);
    delete translator;
}

} // namespace
} // namespace vorlane
