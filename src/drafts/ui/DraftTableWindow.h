#pragma once

#include <QWidget>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "drafts/DraftCatalog.h"
#include "drafts/ui/DraftTableLoader.h"
#include "drafts/ui/ReadController.h"
#include "ui/JobRunner.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QTimer;

namespace vorlane {

class AppSession;
class DraftTableModel;

// What the draft table asks of the main window.
struct DraftTableCommands {
    std::function<std::string()> draftRoot;           // the root in 草稿路径
    std::function<CatalogSwitches()> catalogSwitches; // the catalog switches of the read tab
    std::function<void()> commitOpenEdit;             // the list's open edit into its cell
    // Asked before a read would replace a list holding unsaved edits (the name is the draft's,
    // or the first of a batch); false leaves everything as it is.
    std::function<bool(const std::string& name)> mayReplaceList;
    std::function<void(const std::string& document, const std::string& name)> startRead;
    std::function<void(const QString& text)> showProgress; // batch progress; empty when done
    std::function<void()> raiseMainWindow;
};

// The narrow window docked to the right of the main window in read mode "读取草稿文件": the
// drafts of the catalog as cover thumbnails and names; a double-click reads one. In auto-save
// mode "首次读取保存" rows can be ticked and read one after another, each read followed by its
// save. The table is loaded on a worker thread, one load at a time.
class DraftTableWindow final : public QWidget {
    Q_OBJECT

public:
    DraftTableWindow(AppSession& session, DraftTableCommands commands, QWidget* parent = nullptr);
    ~DraftTableWindow() override;

    // Auto-save mode 1 shows the tick column and 总选择框 and allows the menu.
    void ApplyAutoSaveMode(int mode);

    // Loads the table on the worker. A request while a load runs is kept and runs once after
    // it (several such requests make one load).
    void RequestRefresh();
    bool Refreshing() const { return refreshing_; }
    int RefreshesRun() const { return refreshesRun_; }

    // The reader's start and end: the grid is disabled while a draft is read. Every end,
    // whatever its outcome, enables it again or moves a batch on to its next draft; a draft
    // of the batch that could not be read is counted and named when the batch is done.
    void OnReadStarted();
    void OnReadEnded(const ReadEnd& end);

    // Sets the current source to the row's draft and starts its read.
    void ReadDraftRow(int row);
    // "解析选中" (ticked rows) and "全解析" (all rows): read one after another.
    void ReadTickedRows();
    void ReadAllRows();
    bool BatchRunning() const { return batchTotal_ > 0; }
    // Drops the drafts of a batch not read yet (closing the program).
    void StopBatch();

    DraftTableModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }
    QMenu* menu() const { return menu_; }
    QTimer* timer() const { return timer_; }
    const DraftTableLoader& loader() const { return *loader_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildWindow();
    void RestoreSettings();
    void ApplyTimerPeriod();
    void OnRefreshed(std::vector<DraftTableRow> rows);
    void OnGridClicked(const QModelIndex& index);
    void OnGridDoubleClicked(const QModelIndex& index);
    void OnContextMenu(const QPoint& pos);
    void UpdateSelectAll();
    void PlaceSelectAll();
    void StartBatch(std::deque<DraftTableRow> rows);
    void ReadNextInBatch();
    void EndBatch();

    AppSession& session_;
    DraftTableCommands commands_;
    DraftTableModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QCheckBox* selectAll_ = nullptr;
    QCheckBox* autoRefresh_ = nullptr;
    QLineEdit* interval_ = nullptr;
    QLabel* intervalLabel_ = nullptr;
    QMenu* menu_ = nullptr;
    QTimer* timer_ = nullptr;
    int autoSaveMode_ = 0;

    std::unique_ptr<DraftTableLoader> loader_;
    std::atomic<bool> cancel_{false};
    bool refreshing_ = false;
    bool refreshPending_ = false;
    int refreshesRun_ = 0;

    std::deque<DraftTableRow> batch_; // drafts of the batch still to read
    int batchTotal_ = 0;
    std::vector<std::string> batchFailed_; // names of the batch's drafts that were not read
    bool reading_ = false;
    // Last: its worker stops before the loader and the flag it uses go.
    std::unique_ptr<JobRunner> loads_ = std::make_unique<JobRunner>();
};

} // namespace vorlane
