#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "editing/SubtitleSearch.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace vorlane {

class AppSession;
class WindowCommands;

// The second tab, "校正": search up and down, the filler-word filter, find and replace, and
// the button 更多 for the batch rules.
class CorrectionPage final : public QWidget {
    Q_OBJECT

public:
    CorrectionPage(AppSession& session, WindowCommands& commands, QWidget* parent = nullptr);

    // The buttons ▼ and ▲: the next matching row below or above where the search stands is
    // selected in the list (which scrolls to it); nothing changes when there is none.
    void SearchDown();
    void SearchUp();

    // The buttons 应用: every track of the current source loses the matches of the filter
    // text, or has the matches of 换1 replaced by 换2; one undo step each.
    void ApplyFilter();
    void ApplyReplace();

    const SubtitleSearch& search() const { return search_; }

signals:
    // The button 更多: the batch rules window is wanted.
    void moreRequested();

private:
    // True when the pattern compiles (or is empty); else says "表达式无效" and gives false.
    bool PatternCompiles(const char* what, const std::string& pattern);
    // Filter and replace work on the rows as the user sees them and on the tracks a finished
    // read left, never on a source a read is about to replace: `edit` runs once the open edit
    // is in the list and no read is running or waiting (at once when none is).
    void WhenSourceReady(std::function<void()> edit);
    // Tells how many subtitle texts, on how many tracks, an edit of every track changed.
    void ReportChange(const char* what, const std::vector<std::string>& before);
    // Tells when a search found no further row.
    void ReportSearch(int found);

    AppSession& session_;
    WindowCommands& commands_;
    SubtitleSearch search_;
    QLineEdit* searchText_ = nullptr;
    QComboBox* filterText_ = nullptr;
    QLineEdit* findText_ = nullptr;
    QLineEdit* replaceText_ = nullptr;
};

} // namespace vorlane
