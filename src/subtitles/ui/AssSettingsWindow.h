#pragma once

#include <QWidget>

#include "subtitles/AssStyleList.h"
#include "subtitles/AssWriter.h"

class QCheckBox;
class QLineEdit;
class QMenu;
class QTreeWidget;

namespace vorlane {

class AppSession;

// The window "ASS设置": the ASS style list (style j goes with track j), the fade times and
// whether closing saves the styles without asking. What it holds is what every ASS save
// writes. Closing only hides it; the styles reach the config file then.
class AssSettingsWindow final : public QWidget {
    Q_OBJECT

public:
    // Loads the styles, the fades and the check box from the config file.
    explicit AssSettingsWindow(AppSession& session, QWidget* parent = nullptr);

    void ShowWindow();

    // The styles and fades an ASS save uses now.
    AssSettings Settings() const;
    const AssStyleList& styles() const { return styles_; }

    // The styles differ from the config file's (the fades are stored as they change).
    bool HasUnsavedChanges() const;
    // True when closing stores the styles without asking (关闭保存无提示).
    bool SavesWithoutAsking() const;
    // Writes the styles to the config file; a failure is reported.
    bool StoreStyles();

    // The button 粘贴: a clipboard text beginning with "Style: " goes into the edit box.
    void Paste();
    // The button 导入: the edit box's style replaces the row of its name or is appended.
    void Import();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindow();
    void FillList();
    void ShowRowMenu(const QPoint& at);
    void RunRowCommand(bool (AssStyleList::*command)(int));

    AppSession& session_;
    AssStyleList styles_;
    QTreeWidget* list_ = nullptr;
    QMenu* rowMenu_ = nullptr;
    int menuRow_ = -1; // the row the menu was opened on
    QLineEdit* editBox_ = nullptr;
    QLineEdit* fadeIn_ = nullptr;
    QLineEdit* fadeOut_ = nullptr;
    QCheckBox* noQuestion_ = nullptr;
};

} // namespace vorlane
