#include "app/ui/MainWindow.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "app/ui/CloseGuard.h"
#include "app/ui/ListDropImporter.h"
#include "app/ui/PreferencesPage.h"
#include "app/ui/SponsorWindow.h"
#include "app/ui/WindowLayout.h"
#include "core/TrackSwitch.h"
#include "drafts/Backup.h"
#include "drafts/ui/DraftTableWindow.h"
#include "drafts/ui/MigrationPage.h"
#include "drafts/ui/OverwritePage.h"
#include "drafts/ui/ReadController.h"
#include "drafts/ui/ReadPage.h"
#include "editing/EditHistory.h"
#include "editing/ui/BatchEditWindow.h"
#include "editing/ui/CorrectionPage.h"
#include "editing/ui/SubtitleTableModel.h"
#include "editing/ui/SubtitleView.h"
#include "hotkeys/HotkeyCommandTable.h"
#include "hotkeys/ui/HotkeyWindow.h"
#include "hotkeys/ui/SystemHotkeys.h"
#include "platform/HotkeyPlatform.h"
#include "settings/IniDocument.h"
#include "settings/RunLog.h"
#include "settings/SettingsFile.h"
#include "subtitles/ui/AssSettingsWindow.h"
#include "subtitles/ui/SavePage.h"
#include "support/Files.h"
#include "support/Version.h"
#include "ui/AppSession.h"
#include "ui/PageWidgets.h"
#include "ui/Prompter.h"
#include "ui/QtText.h"
#include "ui/TrackSelector.h"
#include "ui/WindowReporter.h"

namespace vorlane {
namespace {

constexpr int kOverwriteTab = 3;
// The users' guide the build puts beside the program.
constexpr const char* kHelpFile = "使用说明.txt";

} // namespace

MainWindow::MainWindow(AppSession& session, QWidget* parent)
    : QMainWindow(parent), session_(session) {
    setObjectName(QStringLiteral("MainWindow"));
    // Created first, so it is the first child to go: its worker stops before the pages and the
    // list it posts to.
    reads_ = new ReadController(session_, this);
    closeGuard_ = std::make_unique<CloseGuard>(session_, *this, this);
    ListDropHooks drops;
    drops.commitOpenEdit = [this] { CommitOpenEdit(); };
    drops.mayReplaceList = [this](const std::string& name) { return MayReplaceList(name); };
    drops.closing = [this] { return shutDown_; };
    drops.listBusy = [this](bool busy) { listView_->setEnabled(!busy); };
    drops.imported = [this](const TrackRange& range) {
        ShowTrackRange(range);
        ShowListSource();
    };
    drops_ = std::make_unique<ListDropImporter>(session_, *reads_, this, std::move(drops));
    model_ = new SubtitleTableModel(session_.list, this);
    BuildWindow();
    layout_ = new WindowLayout(*this, *subtitleView_);
    commitOpenEdit_ = [this] { subtitleView_->CommitEdit(); };
    applyFontSize_ = [this] { layout_->ApplyFontSize(); };
    connect(preferencesPage_, &PreferencesPage::quickButtonsHomeRequested, subtitleView_,
            &SubtitleView::ReturnQuickButtonsHome);
    // The batch rules apply to every read's fresh tracks before the first is shown.
    reads_->applyRulesAfterRead = [this](TrackStore& store) {
        // A read done before the first paint still gets the rules: their window is made now
        // (the other secondary windows and the hotkeys still wait for the paint).
        CreateBatchWindow();
        return batchWindow_ ? batchWindow_->ApplyAfterRead(store) : 0;
    };
    connect(correctionPage_, &CorrectionPage::moreRequested, this, &MainWindow::ShowBatchWindow);
    connect(preferencesPage_, &PreferencesPage::hotkeySettingsRequested, this,
            &MainWindow::ShowHotkeyWindow);
    connect(preferencesPage_, &PreferencesPage::assSettingsRequested, this,
            &MainWindow::ShowAssSettingsWindow);
    connect(preferencesPage_, &PreferencesPage::sponsorRequested, this,
            &MainWindow::OpenSponsorWindow);
    savePage_->SetAssSettingsSource([this] {
        return assWindow_ ? assWindow_->Settings() : LoadAssSettings(session_.configPath());
    });
    connect(reads_, &ReadController::readStarted, this, &MainWindow::OnReadStarted);
    connect(reads_, &ReadController::readEnded, this, &MainWindow::OnReadEnded);
    connect(readPage_, &ReadPage::newerVersionChanged, readNewerButton_, &QPushButton::setVisible);
    connect(readNewerButton_, &QPushButton::clicked, readPage_, &ReadPage::ReadNewerVersion);
    auto* readNewer = new QShortcut(QKeySequence(Qt::Key_F5), this);
    readNewer->setObjectName(QStringLiteral("读取新版本键"));
    readNewer->setContext(Qt::ApplicationShortcut);
    connect(readNewer, &QShortcut::activated, readPage_, &ReadPage::ReadNewerVersion);
    connect(migrationPage_, &MigrationPage::captionChanged, this, [this](const QString& caption) {
        tabs_->setTabText(tabs_->indexOf(migrationPage_), caption);
    });
    // While drafts move, reads and overwrites asked for wait for the migration, and the list
    // stays disabled as during a read.
    connect(migrationPage_, &MigrationPage::movingChanged, this, [this](bool moving) {
        reads_->SetHeld(moving);
        overwritePage_->SetHeld(moving);
        listView_->setEnabled(!moving && !reads_->Busy());
    });
    connect(&session_.windowReporter(), &WindowReporter::statusText, statusMessage_,
            &QLabel::setText);
    // A long outcome is cut at the window's width; its tooltip shows all of it.
    connect(&session_.windowReporter(), &WindowReporter::statusText, statusMessage_,
            &QLabel::setToolTip);
}

MainWindow::~MainWindow() {
    // No hotkey acts any more, and the hotkey service's threads end before the window they post
    // to goes.
    StopHotkeys();
    // The draft table's loader and batch read through the pages and the reader: it stops and
    // goes first. The reader is the first child, so its worker stops before the pages and the
    // list it posts to; an overwrite or restore still writing a draft finishes before any of
    // them goes. The session outlives them all.
    delete draftTable_;
    draftTable_ = nullptr;
    overwritePage_->StopWorkers();
}

QString MainWindow::VersionText() {
    return QString::fromLatin1(VORLANE_VERSION).left(5);
}

void MainWindow::BuildWindow() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 4, 6, 2);
    layout->setSpacing(3);

    tabs_ = new QTabWidget(central);
    tabs_->setObjectName(QStringLiteral("高级选择夹"));
    tabs_->setStyleSheet(QString::fromLatin1(CompactPageStyle()));
    readPage_ = new ReadPage(session_, *this, tabs_);
    correctionPage_ = new CorrectionPage(session_, *this, tabs_);
    savePage_ = new SavePage(session_, *this, tabs_);
    overwritePage_ = new OverwritePage(session_, *this, tabs_);
    migrationPage_ = new MigrationPage(session_, *this, tabs_);
    preferencesPage_ = new PreferencesPage(session_, *this, tabs_);
    const struct {
        QWidget* page;
        const char* caption;
        const char* description;
    } pages[] = {
        {readPage_, "读取", "草稿读取"},
        {correctionPage_, "校正", "字幕校正"},
        {savePage_, "保存", "字幕保存"},
        {overwritePage_, "覆写", "草稿覆写"},
        {migrationPage_, "迁移", "草稿迁移（迁移有风险，操作需谨慎！）"},
        {preferencesPage_, "偏好", "偏好设置"},
    };
    for (const auto& p : pages) {
        const int index = tabs_->addTab(p.page, QString::fromUtf8(p.caption));
        tabs_->setTabToolTip(index, QString::fromUtf8(p.description));
    }
    tabs_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == kOverwriteTab) {
            overwritePage_->OnTabShown();
        }
    });
    layout->addWidget(tabs_);
    layout->addWidget(BuildTopRow());

    subtitleView_ = new SubtitleView(session_, *this, model_, central);
    listView_ = subtitleView_;
    // 拖放对象: subtitle and JSON files dropped on the list.
    listView_->setAcceptDrops(true);
    listView_->viewport()->setAcceptDrops(true);
    listView_->viewport()->installEventFilter(this);
    // The window layout gives the list its exact size below the top row.
    layout->addStretch(1);
    // The engine list keeps the selected row (search selects rows there); the view follows
    // it, and a selection made in the view goes back to it.
    connect(model_, &SubtitleTableModel::selectedRowChanged, this, [this](int row) {
        if (row < 0) {
            listView_->clearSelection();
            return;
        }
        const QModelIndex index = model_->index(row, kColumnText);
        listView_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
        listView_->scrollTo(index);
    });
    connect(listView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        const QModelIndexList rows = listView_->selectionModel()->selectedRows();
        session_.list.SetSelectedRow(rows.isEmpty() ? -1 : rows.constFirst().row());
    });

    feedbackLabel_ = new QLabel(central);
    feedbackLabel_->setObjectName(QStringLiteral("反馈标签"));
    feedbackLabel_->setVisible(false);

    setCentralWidget(central);
    BuildStatusBar();
    resize(625, 515);
    setMinimumSize(625, 515);
}

QWidget* MainWindow::BuildTopRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* track = new QLabel(QStringLiteral("字幕轨："), row);
    trackSelector_ = new TrackSelector(row);
    trackSelector_->setObjectName(QStringLiteral("字幕轨"));
    trackSelector_->setFixedWidth(56);
    trackLabel_ = new QLabel(QStringLiteral("/0"), row);
    trackLabel_->setObjectName(QStringLiteral("标签"));
    connect(trackSelector_, &TrackSelector::trackRequested, this, &MainWindow::OnTrackRequested);

    auto* saveGroup = new QWidget(row);
    saveGroup->setObjectName(QStringLiteral("分组框0"));
    auto* saveLayout = new QHBoxLayout(saveGroup);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    saveLayout->setSpacing(0);
    const auto makeButton = [saveGroup, saveLayout](const char* name, const char* caption,
                                                    int width) {
        auto* b = new QPushButton(QString::fromUtf8(caption), saveGroup);
        b->setObjectName(QString::fromUtf8(name));
        b->setFixedWidth(width);
        saveLayout->addWidget(b);
        return b;
    };
    saveAsButton_ = makeButton("另存为", "另存为", 60);
    saveAsMenuButton_ = makeButton("三角1", "▼", 20);
    saveLayout->addSpacing(6);
    saveButton_ = makeButton("保存", "保存", 60);
    saveMenuButton_ = makeButton("三角2", "▼", 20);
    savePage_->AttachTopRow(saveAsButton_, saveButton_, saveAsMenuButton_, saveMenuButton_);

    editModeButton_ = new QPushButton(QStringLiteral("全屏"), row);
    editModeButton_->setObjectName(QStringLiteral("编辑模式"));
    editModeButton_->setFixedWidth(60);

    layout->addWidget(track);
    layout->addWidget(trackSelector_);
    layout->addWidget(trackLabel_);
    layout->addStretch(1);
    layout->addWidget(saveGroup);
    layout->addSpacing(8);
    layout->addWidget(editModeButton_);
    return row;
}

void MainWindow::BuildStatusBar() {
    auto* bar = statusBar();
    bar->setObjectName(QStringLiteral("状态条"));
    bar->setSizeGripEnabled(false);
    statusMessage_ = new QLabel(QStringLiteral("欢迎使用Vorlane！"), bar);
    statusMessage_->setMinimumWidth(100);
    statusVersion_ = new QLabel(QStringLiteral("版本号 Ver"), bar);
    statusVersion_->setFixedWidth(100);
    statusCredit_ = new QLabel(QStringLiteral("帮助"), bar);
    statusCredit_->setToolTip(QStringLiteral("双击打开使用说明；双击左侧消息打开运行日志"));
    statusCredit_->setFixedWidth(60);
    readNewerButton_ = new QPushButton(QStringLiteral("读取新版本(F5)"), bar);
    readNewerButton_->setObjectName(QStringLiteral("读取新版本"));
    readNewerButton_->setToolTip(
        QStringLiteral("草稿已在剪映中更改。读取它会替换列表中尚未保存的修改"));
    readNewerButton_->setFlat(true);
    readNewerButton_->setStyleSheet(QStringLiteral("color: #0050c0; text-decoration: underline;"));
    readNewerButton_->setVisible(false);
    // The source of the rows shown, apart from the message part, which may speak of another
    // draft (a failed read, a newer version held back).
    listSource_ = new QLabel(QStringLiteral("列表：（空）"), bar);
    listSource_->setObjectName(QStringLiteral("列表来源"));
    listSource_->setMaximumWidth(170);
    listSource_->setStyleSheet(QStringLiteral("color: #404040;"));
    bar->addWidget(listSource_);
    bar->addWidget(statusMessage_, 1);
    bar->addWidget(readNewerButton_);
    bar->addPermanentWidget(statusVersion_);
    bar->addPermanentWidget(statusCredit_);
    bar->installEventFilter(this);
    for (QLabel* part : {statusMessage_, statusVersion_, statusCredit_}) {
        part->installEventFilter(this);
    }
}

void MainWindow::StartUp() {
    // The window stays hidden until its settings are in place.
    hide();
    if (session_.ReadSetting("赞助我", "首次打开", "真") == "真") {
        // Shown at once, without waiting: its own timer closes it.
        OpenSponsorWindow();
    }
    LoadSettings();
    // The splash stays above the main window that was shown after it.
    for (SponsorWindow* sponsor : findChildren<SponsorWindow*>()) {
        sponsor->raise();
    }
    setWindowTitle(QStringLiteral("Vorlane ver") + VersionText());
    statusVersion_->setText(statusVersion_->text() + VersionText());
}

void MainWindow::LoadSettings() {
    IniDocument ini;
    ini.LoadFile(session_.configPath());
    readPage_->RestoreDraftRoot(ini);
    readPage_->RestoreReadSettings(ini);
    migrationPage_->RestoreFields(ini);
    migrationPage_->RestoreStartupMigration(ini);
    migrationPage_->RestoreSync(ini);
    savePage_->RestoreSaveSettings(ini);
    savePage_->RestoreAutoSaveInterval(ini);
    preferencesPage_->RestoreWindowStyle(ini);
    preferencesPage_->RestoreFontSize(ini);
    preferencesPage_->RestoreEditingPreferences(ini);
    savePage_->RestoreKeepLineBreaks(ini);
    CreateDraftTableWindow();
    ApplyWindowStyle();
    show();
    // A migration cut off in an earlier run is put right and the start-up migration runs with
    // the window shown; the reads of the read mode begin once they are done.
    const bool deferred = migrationPage_->RunAtStartUp(readPage_->DraftRoot(), [this] {
        if (!shutDown_) {
            readPage_->ApplyReadMode();
        }
    });
    if (!deferred) {
        readPage_->ApplyReadMode();
    }
    // The secondary windows and the hotkey registration wait for the first paint, so the
    // window is on screen (and the first read under way) before they cost anything; should no
    // paint come (a window the system keeps unmapped), a timer does it.
    waitingForFirstPaint_ = true;
    QTimer::singleShot(1000, this, [this] { AfterFirstPaint(); });
}

bool MainWindow::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::Paint && waitingForFirstPaint_) {
        // Queued, so the paint reaches the screen first.
        QTimer::singleShot(0, this, [this] { AfterFirstPaint(); });
    }
    return handled;
}

void MainWindow::AfterFirstPaint() {
    if (!waitingForFirstPaint_) {
        return;
    }
    waitingForFirstPaint_ = false;
    CreateSecondaryWindows();
}

void MainWindow::ApplyWindowStyle() {
    layout_->ApplyWindowStyle();
}

void MainWindow::CreateDraftTableWindow() {
    DraftTableCommands commands;
    commands.draftRoot = [this] { return readPage_->DraftRoot(); };
    commands.catalogSwitches = [this] { return readPage_->Switches(); };
    commands.commitOpenEdit = [this] { CommitOpenEdit(); };
    commands.mayReplaceList = [this](const std::string& name) { return MayReplaceList(name); };
    commands.startRead = [this](const std::string& document, const std::string& name) {
        reads_->StartRead(SourceKind::Draft, document, name);
    };
    commands.showProgress = [this](const QString& text) {
        batchProgress_->setText(text);
        batchProgress_->setVisible(!text.isEmpty());
    };
    commands.raiseMainWindow = [this] { raise(); };
    batchProgress_ = new QLabel(statusBar());
    batchProgress_->setObjectName(QStringLiteral("批量进度"));
    batchProgress_->setVisible(false);
    statusBar()->addPermanentWidget(batchProgress_);

    draftTable_ = new DraftTableWindow(session_, std::move(commands), this);
    draftTable_->hide();
    draftTable_->ApplyAutoSaveMode(savePage_->AutoSaveMode());
    connect(savePage_, &SavePage::autoSaveModeChosen, draftTable_,
            &DraftTableWindow::ApplyAutoSaveMode);
    connect(reads_, &ReadController::readStarted, draftTable_, &DraftTableWindow::OnReadStarted);
    connect(reads_, &ReadController::readEnded, draftTable_, &DraftTableWindow::OnReadEnded);
    connect(readPage_, &ReadPage::readModeApplied, this, &MainWindow::ShowDraftTableFor);
    // Another root lists other drafts: a table on screen shows them at once.
    connect(readPage_, &ReadPage::draftRootChanged, draftTable_, [this] {
        if (draftTable_->isVisible()) {
            draftTable_->RequestRefresh();
        }
    });
    layout_->SetDraftTableWindow(draftTable_);
    layout_->DockDraftTable(true);
}

void MainWindow::ShowDraftTableFor(ReadMode mode) {
    if (!draftTable_) {
        return;
    }
    if (mode != ReadMode::ChosenDraft) {
        draftTable_->hide();
        return;
    }
    if (!layout_->CountsAsFullScreen()) {
        draftTable_->show();
        layout_->DockDraftTable(true);
    }
}

void MainWindow::CreateSecondaryWindows() {
    // Hidden, in this order: the ASS settings, the batch rules (which load the rules and their
    // after-read box), then the hotkey window. Once, after the first paint; a read that ends
    // before it makes the batch rules' window first. A window already shutting down registers
    // no hotkeys.
    if (secondaryWindowsMade_) {
        return;
    }
    secondaryWindowsMade_ = true;
    if (!assWindow_) {
        assWindow_ = new AssSettingsWindow(session_, this);
    }
    CreateBatchWindow();
    if (!shutDown_) {
        CreateHotkeyWindow();
    }
    closeGuard_->SetWindows(savePage_, hotkeyWindow_, assWindow_);
}

void MainWindow::CreateBatchWindow() {
    if (batchWindow_) {
        return;
    }
    BatchEditCommands commands;
    commands.whenSourceReady = [this](std::function<void()> edit) {
        CommitOpenEdit();
        reads_->WhenIdle(std::move(edit));
    };
    batchWindow_ = new BatchEditWindow(session_, std::move(commands), this);
}

void MainWindow::CreateHotkeyWindow() {
    SystemHotkeys hotkeys = OpenSystemHotkeys();
    hotkeyPlatform_ = std::move(hotkeys.platform);
    hotkeyCommands_ = std::make_unique<HotkeyCommandTable>();
    HotkeyCommandTable& commands = *hotkeyCommands_;
    commands.mergeDown = [this] { subtitleView_->MergeDown(); };
    commands.splitHalf = [this] { subtitleView_->SplitHalf(); };
    commands.deleteRow = [this] { subtitleView_->DeleteRow(); };
    commands.save = [this] { savePage_->SaveSelected(); };
    commands.saveAs = [this] { savePage_->SaveAsSelected(); };
    commands.showBatchWindow = [this] { ShowBatchWindow(); };
    commands.showHotkeyWindow = [this] { ShowHotkeyWindow(); };
    // The track box bounds the number and switches the track, as typing into it does.
    commands.nextTrack = [this] {
        trackSelector_->SetText(QString::number(trackSelector_->value() + 1));
    };
    commands.previousTrack = [this] {
        trackSelector_->SetText(QString::number(trackSelector_->value() - 1));
    };
    // Presses come on the service's own thread; the invisible 反馈标签 takes them to the
    // window thread, where they run between other events, in the order they came.
    QLabel* receiver = feedbackLabel_;
    hotkeyPlatform_->SetPressHandler([this, receiver](int id) {
        QMetaObject::invokeMethod(
            receiver,
            [this, id] {
                if (hotkeyWindow_ != nullptr && !shutDown_) {
                    hotkeyWindow_->OnHotkey(id);
                }
            },
            Qt::QueuedConnection);
    });
    hotkeyWindow_ = new HotkeyWindow(session_, *hotkeyPlatform_, *hotkeyCommands_,
                                     std::move(hotkeys.unavailableReason), this);
    hotkeyWindow_->hide();
}

void MainWindow::ShowHotkeyWindow() {
    CreateSecondaryWindows();
    if (hotkeyWindow_ != nullptr) {
        hotkeyWindow_->ShowAndActivate();
    }
}

void MainWindow::ShowBatchWindow() {
    CreateSecondaryWindows();
    if (batchWindow_) {
        CommitOpenEdit();
        batchWindow_->ShowWindow();
    }
}

void MainWindow::ShowAssSettingsWindow() {
    CreateSecondaryWindows();
    if (assWindow_) {
        assWindow_->ShowWindow();
    }
}

void MainWindow::OpenSponsorWindow() {
    SponsorWindow::Open(session_, this);
}

void MainWindow::StopHotkeys() {
    if (hotkeyPlatform_) {
        hotkeyPlatform_->SetPressHandler({});
    }
    if (hotkeyWindow_ != nullptr) {
        hotkeyWindow_->ReleaseAll();
    }
    delete hotkeyWindow_;
    hotkeyWindow_ = nullptr;
    // The service's threads end here, before the receiver they post to goes.
    hotkeyPlatform_.reset();
}

void MainWindow::ShutDown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    // No hotkey acts from here on, and every key the program took is given back.
    if (hotkeyPlatform_) {
        hotkeyPlatform_->SetPressHandler({});
    }
    if (hotkeyWindow_ != nullptr) {
        hotkeyWindow_->ReleaseAll();
        hotkeyWindow_->hide();
    }
    if (draftTable_) {
        draftTable_->StopBatch();
        if (readPage_->Mode() == ReadMode::ChosenDraft) {
            draftTable_->hide();
        }
    }
    CommitOpenEdit();
    // The close-time overwrite must not be cancelled by a click while the window waits for it.
    overwritePage_->setEnabled(false);
    if (batchWindow_) {
        batchWindow_->SaveRules();
    }
    // Styles edited in an open ASS window were saved or dropped by the close's question;
    // a shutdown begun without it leaves them to the window's own close.
    if (assWindow_ && assWindow_->isVisible()) {
        if (closeConfirmed_) {
            assWindow_->hide();
        } else {
            assWindow_->close();
        }
    }
    // No read of the timer starts while the close waits for the one running, and reads not
    // begun yet are dropped.
    readPage_->timer()->stop();
    reads_->CancelPending();
    // A migration stops before its next draft. The rest runs from the event loop once it has,
    // then once the read is in, then once the overwrite is done: a wait that spun the loop
    // here would let a drop or a tick run inside the close.
    migrationPage_->Cancel();
    migrationPage_->WhenStopped([this] {
        reads_->WhenIdle([this] {
            // The list's edits already answered for are not asked about a second time.
            if (!session_.source.currentDraftFile.empty() && !closeGuard_->ListAnswered()) {
                savePage_->CloseTimeSave();
            }
            // The backup history stays: it is kept across runs for the user to step back with.
            overwritePage_->WhenOverwriteDone([this] { FinishShutDown(); });
        });
    });
}

void MainWindow::FinishShutDown() {
    session_.runLog().Flush();
    shutDownDone_ = true;
    // Inside the close event the window goes with that event (a close asked for from inside
    // it would be dropped); after a wait it is closed anew.
    if (!inCloseEvent_) {
        close();
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Nothing unsaved goes without the user's word: the close asks first and may be cancelled.
    if (!shutDown_ && !shutDownDone_) {
        if (!closeGuard_->Confirm()) {
            event->ignore();
            return;
        }
        closeConfirmed_ = true;
    }
    if (!shutDownDone_) {
        inCloseEvent_ = true;
        ShutDown();
        inCloseEvent_ = false;
    }
    // Nothing to wait for: the window goes now. Else it stays until the shutdown's queued
    // steps have run, and a second close meanwhile changes nothing.
    if (shutDownDone_) {
        event->accept();
    } else {
        event->ignore();
    }
}

void MainWindow::OpenStatusLink(int x) {
    const int w = frameGeometry().width();
    if (x > w - 160) {
        const std::string help = JoinPath(session_.programFolder(), kHelpFile);
        if (!IsFile(help)) {
            session_.Report(std::string("未找到说明文件：") + help);
            return;
        }
        Prompter::Current().OpenExternal(QUrl::fromLocalFile(ToQt(help)));
    } else {
        session_.runLog().Flush();
        Prompter::Current().OpenExternal(QUrl::fromLocalFile(ToQt(session_.runLogPath())));
    }
}

void MainWindow::CommitOpenEdit() {
    if (commitOpenEdit_) {
        commitOpenEdit_();
    }
}

void MainWindow::ApplyFontSize() {
    if (applyFontSize_) {
        applyFontSize_();
    }
}

void MainWindow::StartRead(SourceKind kind, const std::string& path, const std::string& name,
                           bool byTimer) {
    reads_->StartRead(kind, path, name, byTimer);
}

bool MainWindow::ReadBusy() const {
    return reads_->Busy();
}

void MainWindow::WhenReadsDone(std::function<void()> then) {
    reads_->WhenIdle(std::move(then));
}

void MainWindow::StartTimedOverwrite() {
    overwritePage_->StartTimedOverwrite();
}

bool MainWindow::OverwriteBusy() const {
    return overwritePage_->Busy();
}

void MainWindow::WhenOverwriteDone(std::function<void()> then) {
    overwritePage_->WhenOverwriteDone(std::move(then));
}

std::string MainWindow::DraftRoot() const {
    return readPage_->DraftRoot();
}

CatalogSwitches MainWindow::Switches() const {
    return readPage_->Switches();
}

EditPreferences MainWindow::EditingPreferences() const {
    EditPreferences preferences;
    preferences.singleClickEdit = preferencesPage_->SingleClickEdit();
    preferences.entryState = preferencesPage_->EntryState();
    preferences.unlimitedSplit = preferencesPage_->UnlimitedSplit();
    preferences.pinQuickButtons = preferencesPage_->PinQuickButtons();
    return preferences;
}

void MainWindow::ImportDroppedFile(const QString& path) {
    drops_->Drop(FromQt(path));
}

bool MainWindow::MayReplaceList(const std::string& name) {
    CommitOpenEdit();
    if (!session_.HasUnsavedEdits()) {
        return true;
    }
    return Prompter::Current().AskYesNo(this, ToQt("列表中有未保存的修改，读取“" + name +
                                                   "”会替换它们（可先保存或覆写）。现在读取吗？"));
}

void MainWindow::ShowTrackRange(const TrackRange& range) {
    trackSelector_->SetTrackRange(range.lower, range.upper, range.current);
    trackLabel_->setText(QStringLiteral("/") + QString::number(range.upper));
}

void MainWindow::OnReadStarted() {
    CommitOpenEdit();
    listView_->setEnabled(false);
}

void MainWindow::OnReadEnded(const ReadEnd& end) {
    if (end.kind == ReadEndKind::Replaced) {
        ShowTrackRange(end.range);
    }
    listView_->setEnabled(true);
    switch (end.kind) {
    case ReadEndKind::Replaced:
        savePage_->OnReadFinished(end.range);
        if (batchWindow_) {
            batchWindow_->RefreshPreview();
        }
        break;
    case ReadEndKind::Held:
        readPage_->HoldNewerVersion(end.path, end.name);
        break;
    case ReadEndKind::Failed:
    case ReadEndKind::Cancelled:
        break;
    }
    ShowListSource();
}

void MainWindow::ShowListSource() {
    const std::string shown = session_.list.RowCount() > 0 || session_.source.currentTrack > 0
                                  ? session_.MessageHead()
                                  : std::string("（空）");
    listSource_->setText(ToQt("列表：" + shown));
    listSource_->setToolTip(listSource_->text());
}

void MainWindow::OnTrackRequested(int track) {
    CommitOpenEdit();
    // A switch only shows another track (nothing is written): it says so.
    NullReportSink quiet;
    if (SwitchTrack(track, session_.source, session_.list, quiet)) {
        session_.Report(session_.MessageHead() + "  已切换到字幕轨" +
                        std::to_string(session_.source.currentTrack) + "，共" +
                        std::to_string(session_.list.RowCount()) + "行");
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == listView_->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData() && drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = drop->mimeData() ? drop->mimeData()->urls() : QList<QUrl>();
            drop->acceptProposedAction();
            for (const QUrl& url : urls) {
                ImportDroppedFile(url.toLocalFile());
            }
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonDblClick &&
               (watched == statusBar() || watched == statusMessage_ || watched == statusVersion_ ||
                watched == statusCredit_)) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint inWindow =
            static_cast<QWidget*>(watched)->mapTo(this, mouse->position().toPoint());
        OpenStatusLink(inWindow.x() + (frameGeometry().width() - width()) / 2);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace vorlane
