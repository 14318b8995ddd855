#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace vorlane {

// The answer to a question that offers to save before going on.
enum class SaveChoice { Save, Discard, Cancel };

// The one seam for modal questions and file/folder dialogs, so tests script the answers and no
// test ever blocks on a dialog. The app installs DialogPrompter; tests install ScriptedPrompter.
class Prompter {
public:
    virtual ~Prompter() = default;

    // A Yes/No question box titled "提醒". True for Yes.
    virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;

    // A question titled "提醒" with the buttons 保存, 不保存 and 取消.
    virtual SaveChoice AskSaveDiscardCancel(QWidget* parent, const QString& text) = 0;

    // A folder browser; an empty text when cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) = 0;

    // A save-file dialog opening at proposedPath (folder and name) with a filter such as
    // "字幕文件(*.srt)"; an empty text when cancelled.
    virtual QString ChooseSaveFile(QWidget* parent, const QString& proposedPath,
                                   const QString& filter, const QString& defaultSuffix) = 0;

    // Opens a web address in the browser, or a local file or folder with its default
    // application (the file manager for a folder).
    virtual void OpenExternal(const QUrl& url) = 0;

    // The prompter in use; DialogPrompter unless a test installed another.
    static Prompter& Current();
    // Installs a prompter (nullptr restores the dialogs). The caller keeps ownership.
    static void Install(Prompter* prompter);
};

// The real dialogs.
class DialogPrompter final : public Prompter {
public:
    bool AskYesNo(QWidget* parent, const QString& text) override;
    SaveChoice AskSaveDiscardCancel(QWidget* parent, const QString& text) override;
    QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    QString ChooseSaveFile(QWidget* parent, const QString& proposedPath, const QString& filter,
                           const QString& defaultSuffix) override;
    void OpenExternal(const QUrl& url) override;
};

// Answers from a script, recording every question. A question with no scripted answer gets
// No / cancel (取消 for a save question) and is recorded as unexpected, so a test fails
// instead of hanging.
class ScriptedPrompter final : public Prompter {
public:
    ScriptedPrompter();
    ~ScriptedPrompter() override;

    void QueueYesNo(bool answer) { yesNo_.append(answer); }
    void QueuePath(const QString& path) { paths_.append(path); }
    void QueueChoice(SaveChoice choice) { choices_.append(choice); }

    const QStringList& questions() const { return questions_; }
    const QStringList& unexpected() const { return unexpected_; }
    // What the last save dialog proposed, and its filter.
    const QString& lastProposal() const { return lastProposal_; }
    const QString& lastFilter() const { return lastFilter_; }
    // Every address OpenExternal was asked to open.
    const QList<QUrl>& opened() const { return opened_; }

    bool AskYesNo(QWidget* parent, const QString& text) override;
    SaveChoice AskSaveDiscardCancel(QWidget* parent, const QString& text) override;
    QString ChooseFolder(QWidget* parent, const QString& title, const QString& start) override;
    QString ChooseSaveFile(QWidget* parent, const QString& proposedPath, const QString& filter,
                           const QString& defaultSuffix) override;
    void OpenExternal(const QUrl& url) override { opened_.append(url); }

private:
    QList<QUrl> opened_;
    QList<bool> yesNo_;
    QList<SaveChoice> choices_;
    QStringList paths_;
    QStringList questions_;
    QStringList unexpected_;
    QString lastProposal_;
    QString lastFilter_;
};

} // namespace vorlane
