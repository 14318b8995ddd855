#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "core/TrackStore.h"
#include "editing/BatchRules.h"
#include "editing/RulePreview.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace vorlane {

class AppSession;

// What the batch window asks of the main window.
struct BatchEditCommands {
    // Before the rules change the source: the open in-place edit is taken into the list, and
    // the edit given runs once no read is running or waiting (at once when none is).
    std::function<void(std::function<void()> edit)> whenSourceReady;
};

// The window "修改": named classes of rules (a pattern and its replacement each), the ticked
// ones applied to every track of the current source at once, on request or after every read
// and import. While it is shown, every rule tells how many subtitle texts it would change and
// what the first changes look like. Closing only hides it.
class BatchEditWindow final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPreviewExamples = 5;

    // Loads the rules from the config file and the after-read box from section "窗口".
    BatchEditWindow(AppSession& session, BatchEditCommands commands, QWidget* parent = nullptr);

    // Shows the window (or brings it to the front) with a fresh preview.
    void ShowWindow();

    // The button 应用: the ticked rules change every track, as one undo step.
    void ApplyToAll();

    // After a read or an import, before the first track is shown: the ticked rules change the
    // fresh snapshots when "读取成功后应用列表修改" is ticked. Gives the number of rows changed.
    int ApplyAfterRead(TrackStore& store) const;
    bool ApplyAfterReadEnabled() const;

    // Stores the shown rules under their class and writes section "修改" of the config file.
    bool SaveRules();

    // Counts again what each rule would change in the current source (only while shown).
    void RefreshPreview();

    BatchRules& rules() { return rules_; }
    const std::vector<RulePreview>& previews() const { return previews_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // The ticked rules applied to every track of the source now.
    void ApplyToAllNow();
    void BuildWindow();
    void FillClasses();
    void FillRules();
    void TakeRulesFromList();
    void OnClassChosen(int index);
    void OnClassTyped(const QString& text);
    void AddClass();
    void DeleteClass();
    void AddFilterRules();
    void AddReplaceRule();
    void OnRuleDoubleClicked(QTreeWidgetItem* item, int column);
    void OnAllTicked(bool ticked);
    void UpdateAllTicked();
    void ShowListMenu(const QPoint& at);
    void ShowPreviewOf(int row);

    AppSession& session_;
    BatchEditCommands commands_;
    BatchRules rules_;
    std::vector<RulePreview> previews_;
    bool sourceRead_ = false;
    bool filling_ = false;

    QLineEdit* className_ = nullptr;
    QComboBox* classes_ = nullptr;
    QCheckBox* afterRead_ = nullptr;
    QCheckBox* allTicked_ = nullptr;
    QTabWidget* sources_ = nullptr;
    QListWidget* presets_ = nullptr;
    QPlainTextEdit* custom_ = nullptr;
    QPlainTextEdit* find_ = nullptr;
    QPlainTextEdit* replacement_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* previewTitle_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
};

} // namespace vorlane
