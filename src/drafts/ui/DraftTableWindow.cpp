/*
 * Shows the drafts in a grid and starts reads of them, singly by double-click or as a batch from
 * the menu. Refreshes come from showing the window, the timer or the header row; each runs the
 * loader as a job and hands its rows to the model, with at most one load running. Reading is
 * asynchronous: startRead only asks for it, and OnReadStarted and OnReadEnded report back. A batch
 * advances from those ends, not in a loop, so its state lives in batch_, batchTotal_ and reading_
 * between reads.
 */
#include "drafts/ui/DraftTableWindow.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "drafts/ReadScheduler.h"
#include "drafts/ui/DraftTableModel.h"
#include "drafts/ui/DraftThumbnail.h"
#include "settings/SettingsFile.h"
#include "ui/AppSession.h"
#include "ui/QtText.h"

namespace vorlane {
namespace {

constexpr std::string_view kSection = "稿表";
constexpr std::string_view kIntervalKey = "刷新时隔";
constexpr std::string_view kAutoRefreshKey = "定时刷新";
constexpr int kAutoSaveAfterRead = 1;
constexpr int kHeaderHeight = 25;
constexpr int kBottomRowHeight = 23;

} // namespace

// The order matters: BuildWindow makes the widgets that RestoreSettings and ApplyAutoSaveMode then
// use without null checks. Mode 0 hides the tick column until another mode is applied.
DraftTableWindow::DraftTableWindow(AppSession& session, DraftTableCommands commands,
                                   QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session), commands_(std::move(commands)),
      loader_(std::make_unique<DraftTableLoader>()) {
    setObjectName(QStringLiteral("DraftTableWindow"));
    setWindowTitle(QStringLiteral("草稿"));
    BuildWindow();
    RestoreSettings();
    ApplyAutoSaveMode(0);
    resize(262, 515);
}

// The flag is raised before Stop, so that a running load breaks off at its next draft instead of
// going through the whole catalog first.
DraftTableWindow::~DraftTableWindow() {
    cancel_ = true; // a load running stops at its next draft; the runner waits for it
    loads_->Stop();
}

void DraftTableWindow::BuildWindow() {
    model_ = new DraftTableModel(this);
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("高级表格"));
    grid_->setModel(model_);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setWordWrap(true);
    grid_->setTextElideMode(Qt::ElideNone);
    grid_->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(kThumbnailSize + 2);
    grid_->horizontalHeader()->setFixedHeight(kHeaderHeight);
    grid_->horizontalHeader()->setHighlightSections(false);
    // A larger minimum from the style could otherwise widen the 20 pixel tick column.
    grid_->horizontalHeader()->setMinimumSectionSize(0);
    grid_->setColumnWidth(DraftTableModel::kThumbnailColumn, kThumbnailSize + 2);
    grid_->setColumnWidth(DraftTableModel::kPathColumn, 400);
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid_, &QTableView::clicked, this, &DraftTableWindow::OnGridClicked);
    connect(grid_, &QTableView::doubleClicked, this, &DraftTableWindow::OnGridDoubleClicked);
    connect(grid_, &QTableView::customContextMenuRequested, this, &DraftTableWindow::OnContextMenu);
    // Besides showing and the timer, a double-click on the header row refreshes the table.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
            [this] { RequestRefresh(); });
    // The select-all box is in no layout, so it has to be moved by hand when a section changes
    // width.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this] { PlaceSelectAll(); });

    // 总选择框 sits in the header above the tick column.
    selectAll_ = new QCheckBox(grid_->horizontalHeader());
    selectAll_->setObjectName(QStringLiteral("总选择框"));
    // The clicked signal comes from the user only, so UpdateSelectAll can set the box without
    // ticking or clearing every row in return.
    connect(selectAll_, &QCheckBox::clicked, this,
            [this](bool ticked) { model_->SetAllTicked(ticked); });
    connect(model_, &DraftTableModel::ticksChanged, this, &DraftTableWindow::UpdateSelectAll);

    autoRefresh_ = new QCheckBox(QStringLiteral("定时刷新 时间间隔："), this);
    autoRefresh_->setObjectName(QStringLiteral("定时刷新"));
    interval_ = new QLineEdit(this);
    interval_->setObjectName(QStringLiteral("刷新间隔"));
    interval_->setFixedWidth(40);
    intervalLabel_ = new QLabel(QStringLiteral("s/次"), this);
    intervalLabel_->setObjectName(QStringLiteral("透明标签"));
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("时钟"));
    // The timer keeps running while the window is hidden, but its ticks load nothing then; showing
    // the window refreshes anyway.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (isVisible()) {
            RequestRefresh();
        }
    });
    connect(autoRefresh_, &QCheckBox::clicked, this, [this](bool ticked) {
        interval_->setEnabled(ticked);
        ApplyTimerPeriod();
        session_.WriteSetting(kSection, kAutoRefreshKey, BoolText(ticked));
    });
    // Every keystroke restarts the timer with the new period and stores the text as typed, even if
    // it gives no usable period.
    connect(interval_, &QLineEdit::textChanged, this, [this](const QString& text) {
        ApplyTimerPeriod();
        session_.WriteSetting(kSection, kIntervalKey, FromQt(text));
    });

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("菜单"));
    menu_->addAction(QStringLiteral("解析选中"), this, &DraftTableWindow::ReadTickedRows);
    menu_->addAction(QStringLiteral("全解析"), this, &DraftTableWindow::ReadAllRows);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(4, 0, 4, 0);
    bottom->setSpacing(2);
    bottom->addWidget(autoRefresh_);
    bottom->addWidget(interval_);
    bottom->addWidget(intervalLabel_);
    bottom->addStretch(1);
    auto* bottomRow = new QWidget(this);
    bottomRow->setLayout(bottom);
    bottomRow->setFixedHeight(kBottomRowHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(grid_, 1);
    layout->addWidget(bottomRow);
}

void DraftTableWindow::RestoreSettings() {
    {
        // Setting the text would otherwise fire textChanged and write the value just read, or the
        // default 20, back to the settings.
        const QSignalBlocker quiet(interval_);
        interval_->setText(ToQt(session_.ReadSetting(kSection, kIntervalKey, "20")));
    }
    const bool ticked = IsTicked(session_.ReadSetting(kSection, kAutoRefreshKey, "假"));
    // Checking the box from code does not emit clicked, so the field's state and the timer are
    // brought in line by hand below.
    autoRefresh_->setChecked(ticked);
    interval_->setEnabled(ticked);
    ApplyTimerPeriod();
}

// A period of 0 or less stops the timer. Starting a running timer begins its interval anew, so a
// change of interval counts from now.
void DraftTableWindow::ApplyTimerPeriod() {
    const int period = autoRefresh_->isChecked()
                           ? ReadScheduler::PeriodFromInterval(FromQt(interval_->text()))
                           : 0;
    if (period <= 0) {
        timer_->stop();
    } else {
        timer_->start(period);
    }
}

void DraftTableWindow::ApplyAutoSaveMode(int mode) {
    autoSaveMode_ = mode;
    const bool ticks = mode == kAutoSaveAfterRead;
    grid_->setColumnHidden(DraftTableModel::kTickColumn, !ticks);
    if (ticks) {
        grid_->setColumnWidth(DraftTableModel::kTickColumn, 20);
    }
    // The name column gives up what the tick column takes, 20 + 105 = 125, so the total width of
    // the columns is the same in both modes.
    grid_->setColumnWidth(DraftTableModel::kNameColumn, ticks ? 105 : 125);
    selectAll_->setVisible(ticks);
    PlaceSelectAll();
}

// Centres the box over the tick column and in the header. For a hint of 16 by 17 in a 20 pixel
// section, the offsets are (20 - 16) / 2 = 2 and (25 - 17) / 2 = 4; a box larger than its space
// starts at the edge instead of at a negative offset.
void DraftTableWindow::PlaceSelectAll() {
    QHeaderView* header = grid_->horizontalHeader();
    const QSize hint = selectAll_->sizeHint();
    const int x = header->sectionViewportPosition(DraftTableModel::kTickColumn);
    const int width = header->sectionSize(DraftTableModel::kTickColumn);
    selectAll_->setGeometry(x + std::max(0, (width - hint.width()) / 2),
                            std::max(0, (kHeaderHeight - hint.height()) / 2), hint.width(),
                            hint.height());
}

// Runs after each ticksChanged: one unticked row clears the box, and so does an empty table.
void DraftTableWindow::UpdateSelectAll() {
    const QSignalBlocker quiet(selectAll_);
    selectAll_->setChecked(model_->AllTicked());
}

void DraftTableWindow::RequestRefresh() {
    // Requests during a load collapse into one flag: three of them lead to a single further load,
    // started by OnRefreshed.
    if (refreshing_) {
        refreshPending_ = true;
        return;
    }
    refreshing_ = true;
    ++refreshesRun_;
    // The commands are called here on the window's side, and the job captures copies of their
    // results, so the worker does not reach into the main window.
    const std::string root = commands_.draftRoot ? commands_.draftRoot() : std::string();
    const CatalogSwitches switches =
        commands_.catalogSwitches ? commands_.catalogSwitches() : CatalogSwitches{};
    // Shared by both callbacks: run fills the vector and finished takes it from there.
    auto rows = std::make_shared<std::vector<DraftTableRow>>();
    Job job;
    job.run = [this, rows, root, switches](JobControl&) {
        *rows = loader_->Load(root, switches, &cancel_);
    };
    // How the job ended is not looked at: the rows it left are shown, and OnRefreshed clears
    // refreshing_, without which later requests would only be noted.
    job.finished = [this, rows](JobEnd, const std::string&) { OnRefreshed(std::move(*rows)); };
    loads_->Start(std::move(job));
}

void DraftTableWindow::OnRefreshed(std::vector<DraftTableRow> rows) {
    model_->SetRows(std::move(rows));
    ApplyAutoSaveMode(autoSaveMode_); // the columns as the mode has them, whatever a reset did
    grid_->setVisible(true);
    // Cleared before the kept request is run, or RequestRefresh would just mark it as pending
    // again.
    refreshing_ = false;
    if (refreshPending_) {
        refreshPending_ = false;
        RequestRefresh();
    }
}

void DraftTableWindow::OnGridClicked(const QModelIndex& index) {
    if (index.isValid() && index.column() == DraftTableModel::kTickColumn) {
        model_->ToggleTick(index.row());
    }
}

void DraftTableWindow::OnGridDoubleClicked(const QModelIndex& index) {
    // The tick column only ticks; the header row is not a draft.
    if (!index.isValid() || index.column() == DraftTableModel::kTickColumn || reading_) {
        return;
    }
    // The open edit is committed before the question, so that mayReplaceList can take it into
    // account.
    if (commands_.commitOpenEdit) {
        commands_.commitOpenEdit();
    }
    // Row() does no bounds check, so the index is compared with the model first; for a row out of
    // range ReadDraftRow then does nothing.
    if (commands_.mayReplaceList && index.row() < model_->rowCount() &&
        !commands_.mayReplaceList(model_->Row(index.row()).name)) {
        return;
    }
    ReadDraftRow(index.row());
}

void DraftTableWindow::ReadDraftRow(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        return;
    }
    const DraftTableRow& draft = model_->Row(row);
    // The source's names follow once the read has succeeded: a failed read keeps the list
    // and the draft it belongs to.
    if (commands_.startRead) {
        commands_.startRead(draft.document, draft.name);
    }
}

void DraftTableWindow::OnContextMenu(const QPoint& pos) {
    // The menu's actions work on ticks and start batches, so it needs the mode that shows ticks, a
    // current row, and no read or batch under way.
    if (autoSaveMode_ != kAutoSaveAfterRead || !grid_->currentIndex().isValid() || reading_ ||
        BatchRunning()) {
        return;
    }
    menu_->popup(grid_->viewport()->mapToGlobal(pos));
}

void DraftTableWindow::ReadTickedRows() {
    std::deque<DraftTableRow> rows;
    for (int r = 0; r < model_->rowCount(); ++r) {
        if (model_->Ticked(r)) {
            rows.push_back(model_->Row(r));
        }
    }
    StartBatch(std::move(rows));
}

void DraftTableWindow::ReadAllRows() {
    std::deque<DraftTableRow> rows;
    for (int r = 0; r < model_->rowCount(); ++r) {
        rows.push_back(model_->Row(r));
    }
    StartBatch(std::move(rows));
}

// Asks once for the whole batch, naming its first draft; a refusal leaves batch state and grid
// untouched. An empty selection or a second batch is ignored.
void DraftTableWindow::StartBatch(std::deque<DraftTableRow> rows) {
    if (rows.empty() || BatchRunning()) {
        return;
    }
    if (commands_.commitOpenEdit) {
        commands_.commitOpenEdit();
    }
    if (commands_.mayReplaceList && !commands_.mayReplaceList(rows.front().name)) {
        return;
    }
    // The batch keeps its own copy of the drafts: a refresh meanwhile does not change it.
    batch_ = std::move(rows);
    // A total above 0 is what BatchRunning tests, so it is set before the first read, whose end
    // OnReadEnded must recognise as part of the batch.
    batchTotal_ = static_cast<int>(batch_.size());
    batchFailed_.clear();
    grid_->setEnabled(false);
    ReadNextInBatch();
}

void DraftTableWindow::ReadNextInBatch() {
    // Reached after the last draft's end has come back, so the report made there includes its
    // outcome.
    if (batch_.empty()) {
        EndBatch();
        return;
    }
    const DraftTableRow draft = std::move(batch_.front());
    batch_.pop_front();
    // Counted after the pop, so it is the number of the draft now starting: of 3 drafts, 2 remain
    // after the first pop, and 3 - 2 = 1 shows as 1/3.
    const int done = batchTotal_ - static_cast<int>(batch_.size());
    if (commands_.showProgress) {
        commands_.showProgress(QStringLiteral("解析 %1/%2").arg(done).arg(batchTotal_));
    }
    reading_ = true; // until its end comes back, whether or not its start was seen yet
    if (commands_.startRead) {
        commands_.startRead(draft.document, draft.name);
    }
}

void DraftTableWindow::EndBatch() {
    // A batch stopped with drafts still queued ends without a report. For 5 drafts with 2 failures
    // the message gives 5 in total, 3 read and 2 failed, with the failed names joined by "、".
    if (batchTotal_ > 0 && batch_.empty()) {
        const int failed = static_cast<int>(batchFailed_.size());
        std::string message = "批量解析完成：共" + std::to_string(batchTotal_) + "个草稿，成功" +
                              std::to_string(batchTotal_ - failed) + "个";
        if (failed > 0) {
            message += "，失败" + std::to_string(failed) + "个（";
            for (std::size_t i = 0; i < batchFailed_.size(); ++i) {
                message += (i > 0 ? "、" : "") + batchFailed_[i];
            }
            message += "）";
        }
        session_.Report(message);
    }
    batch_.clear();
    // From here BatchRunning is false, so a read still under way ends as a single one.
    batchTotal_ = 0;
    batchFailed_.clear();
    if (commands_.showProgress) {
        commands_.showProgress(QString());
    }
    // After StopBatch a read may still be running; the grid then stays disabled until OnReadEnded
    // enables it.
    grid_->setEnabled(!reading_);
}

void DraftTableWindow::StopBatch() {
    if (BatchRunning()) {
        EndBatch();
    }
}

void DraftTableWindow::OnReadStarted() {
    reading_ = true;
    grid_->setEnabled(false);
}

void DraftTableWindow::OnReadEnded(const ReadEnd& end) {
    reading_ = false;
    // Replaced is the one kind of end that counts as success; a draft with any other end is listed
    // by name.
    if (BatchRunning() && end.kind != ReadEndKind::Replaced) {
        batchFailed_.push_back(end.name);
    }
    if (BatchRunning()) {
        // The next draft once every handler of this read's end has run (its save among them).
        QTimer::singleShot(0, this, [this] {
            // Checked again because the batch may have been stopped, or another read started,
            // before this call came round. With the window as context, the call is dropped if the
            // window is destroyed first.
            if (BatchRunning() && !reading_) {
                ReadNextInBatch();
            }
        });
        return;
    }
    grid_->setEnabled(true);
}

void DraftTableWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    RequestRefresh();
}

void DraftTableWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // ActivationChange also arrives when the window loses activation, so isActiveWindow picks out
    // the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        commands_.raiseMainWindow) {
        // Both windows come to the front together, this one on top.
        commands_.raiseMainWindow();
        raise();
    }
}

} // namespace vorlane
