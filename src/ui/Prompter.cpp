#include "ui/Prompter.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vorlane {
namespace {
Prompter* g_installed = nullptr;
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
    default:
        return SaveChoice::Cancel;
    }
}

QString DialogPrompter::ChooseFolder(QWidget* parent, const QString& title, const QString& start) {
    return QFileDialog::getExistingDirectory(parent, title, start);
}

QString DialogPrompter::ChooseSaveFile(QWidget* parent, const QString& proposedPath,
                                       const QString& filter, const QString& defaultSuffix) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(filter);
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
    Prompter::Install(nullptr);
}

bool ScriptedPrompter::AskYesNo(QWidget*, const QString& text) {
    questions_.append(text);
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
    if (paths_.isEmpty()) {
        unexpected_.append(title);
        return {};
    }
    return paths_.takeFirst();
}

QString ScriptedPrompter::ChooseSaveFile(QWidget*, const QString& proposedPath,
                                         const QString& filter, const QString&) {
    questions_.append(proposedPath);
    lastProposal_ = proposedPath;
    lastFilter_ = filter;
    if (paths_.isEmpty()) {
        unexpected_.append(proposedPath);
        return {};
    }
    return paths_.takeFirst();
}

} // namespace vorlane
