/*
 * Sends questions, file dialogs and requests to open an address through one replaceable object.
 * Current gives the installed prompter, or the real dialogs when none is installed. DialogPrompter
 * runs modal Qt dialogs and turns their results into plain values. ScriptedPrompter installs
 * itself on construction and takes answers from the front of its queues, so they must be filled
 * before the question comes.
 */
#include "ui/Prompter.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace vorlane {
namespace {
// Not owned: an installed prompter must stay alive until it is replaced or cleared.
Prompter* g_installed = nullptr;

// The file dialogs' type column in Chinese: Qt's own names ("Folder", the MIME comments) follow
// the system's language, not the program's.
class ChineseFileTypes final : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override {
        // Folders are tested first, as a folder name may contain a dot too.
        if (info.isDir()) {
            return QStringLiteral("文件夹");
        }
        const QString suffix = info.suffix();
        // Only the part after the last dot counts: "a.srt" gives "SRT 文件", "a.tar.gz" gives "GZ
        // 文件".
        return suffix.isEmpty() ? QStringLiteral("文件")
                                : suffix.toUpper() + QStringLiteral(" 文件");
    }
};

ChineseFileTypes& FileTypes() {
    // A dialog does not take ownership of its icon provider, so one static object serves them all
    // and outlives them.
    static ChineseFileTypes types;
    return types;
}

} // namespace

Prompter& Prompter::Current() {
    static DialogPrompter dialogs;
    return g_installed ? *g_installed : dialogs;
}

void Prompter::Install(Prompter* prompter) {
    g_installed = prompter;
}

bool DialogPrompter::AskYesNo(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, QStringLiteral("提醒"), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

SaveChoice DialogPrompter::AskSaveDiscardCancel(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("提醒"), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // The standard buttons would carry Qt's own captions, so each gets its Chinese text here.
    box.button(QMessageBox::Save)->setText(QStringLiteral("保存"));
    box.button(QMessageBox::Discard)->setText(QStringLiteral("不保存"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    // Escape and closing the box arrive here through the escape button, so neither saves nor
    // discards.
    default:
        return SaveChoice::Cancel;
    }
}

QString DialogPrompter::ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setIconProvider(&FileTypes());
    // The check for an empty list protects constFirst, which needs at least one element.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().constFirst()
               : QString();
}

QString DialogPrompter::ChooseSaveFile(QWidget* parent, const QString& proposedPath,
                                       const QString& filter, const QString& defaultSuffix) {
    QFileDialog dialog(parent);
    dialog.setIconProvider(&FileTypes());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
    // Added by the dialog when the typed name has no suffix.
    dialog.setDefaultSuffix(defaultSuffix);
    dialog.selectFile(proposedPath);
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
               ? dialog.selectedFiles().constFirst()
               : QString();
}

void DialogPrompter::OpenExternal(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

ScriptedPrompter::ScriptedPrompter() {
    Prompter::Install(this);
}

ScriptedPrompter::~ScriptedPrompter() {
    // Goes back to the real dialogs, not to a prompter installed earlier, so scripted prompters
    // must not be nested.
    Prompter::Install(nullptr);
}

bool ScriptedPrompter::AskYesNo(QWidget*, const QString& text) {
    questions_.append(text);
    // With no answer queued the text lands in both lists, questions_ and unexpected_.
    if (yesNo_.isEmpty()) {
        unexpected_.append(text);
        return false;
    }
    return yesNo_.takeFirst();
}

SaveChoice ScriptedPrompter::AskSaveDiscardCancel(QWidget*, const QString& text) {
    questions_.append(text);
    if (choices_.isEmpty()) {
        unexpected_.append(text);
        return SaveChoice::Cancel;
    }
    return choices_.takeFirst();
}

QString ScriptedPrompter::ChooseFolder(QWidget*, const QString& title, const QString&) {
    questions_.append(title);
    // Folder and save dialogs share paths_, so paths must be queued in the order the dialogs will
    // come. A queued empty path plays a cancelled dialog without counting as unexpected.
    if (paths_.isEmpty()) {
        unexpected_.append(title);
        return {};
    }
    return paths_.takeFirst();
}

QString ScriptedPrompter::ChooseSaveFile(QWidget*, const QString& proposedPath,
                                         const QString& filter, const QString&) {
    questions_.append(proposedPath);
    // Recorded before the queue is checked, so the proposal can be read even when no answer was
    // scripted.
    lastProposal_ = proposedPath;
    lastFilter_ = filter;
    if (paths_.isEmpty()) {
        unexpected_.append(proposedPath);
        return {};
    }
    return paths_.takeFirst();
}

} // namespace vorlane
