#include "drafts/ui/ReadPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <utility>

#include "core/TimeText.h"
#include "drafts/DraftRoot.h"
#include "settings/IniDocument.h"
#include "settings/SettingsFile.h"
#include "support/Files.h"
#include "ui/AppSession.h"
#include "ui/Prompter.h"
#include "ui/QtText.h"
#include "ui/WindowCommands.h"

namespace vorlane {
namespace {

constexpr std::string_view kModeKey = "模式";
constexpr std::string_view kIntervalKey = "读取时隔";

QString LocalPathOf(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) {
        return {};
    }
    return mime->urls().constFirst().toLocalFile();
}

} // namespace

ReadPage::~ReadPage() = default; // a retry running finishes; its result is dropped

ReadPage::ReadPage(AppSession& session, WindowCommands& commands, QWidget* parent)
    : QWidget(parent), session_(session), commands_(commands),
      catalogRetry_(std::make_unique<JobRunner>()) {
    auto* rootGroup = new QGroupBox(QStringLiteral("草稿根目录："), this);
    rootGroup->setObjectName(QStringLiteral("分组框1"));
    rootPath_ = new QLineEdit(rootGroup);
    rootPath_->setObjectName(QStringLiteral("草稿路径"));
    // The drop target 拖放对象1 is the group around the box, so folders can be dropped while
    // the box is disabled by the lock.
    rootPath_->setAcceptDrops(false);
    rootGroup->setAcceptDrops(true);
    rootGroup->installEventFilter(this);
    rootGroup_ = rootGroup;
    rootLock_ = new QCheckBox(rootGroup);
    rootLock_->setObjectName(QStringLiteral("锁定根目录"));
    lockLabel_ = new QLabel(QStringLiteral("锁"), rootGroup);
    lockLabel_->setObjectName(QStringLiteral("标签1"));
    lockLabel_->installEventFilter(this);
    rootButton_ = new QPushButton(QStringLiteral("..."), rootGroup);
    rootButton_->setObjectName(QStringLiteral("路径设置1"));
    rootButton_->setFixedWidth(30);
    warning_ = new QLabel(ToQt(kUnlockWarning), rootGroup);
    warning_->setObjectName(QStringLiteral("提醒"));
    warning_->setStyleSheet(QStringLiteral("color: #c00000; background: #fff3f3;"));
    warning_->setVisible(false);

    auto* rootRow = new QGridLayout(rootGroup);
    rootRow->setContentsMargins(6, 4, 6, 4);
    rootRow->addWidget(rootPath_, 0, 0);
    rootRow->addWidget(warning_, 0, 0); // shown over the path box
    rootRow->addWidget(rootButton_, 0, 1);
    rootRow->addWidget(rootLock_, 0, 2);
    rootRow->addWidget(lockLabel_, 0, 3);
    rootRow->setColumnStretch(0, 1);

    auto* modeGroup = new QGroupBox(QStringLiteral("读取模式："), this);
    modeGroup->setObjectName(QStringLiteral("分组框2"));
    mode_ = new QComboBox(modeGroup);
    mode_->setObjectName(QStringLiteral("读取模式"));
    mode_->addItems({QStringLiteral("读取最新修改"), QStringLiteral("读取草稿文件")});
    interval_ = new QLineEdit(modeGroup);
    interval_->setObjectName(QStringLiteral("读取间隔"));
    interval_->setFixedWidth(40);
    auto* modeRow = new QHBoxLayout(modeGroup);
    modeRow->setContentsMargins(6, 4, 6, 4);
    modeRow->addWidget(mode_);
    modeRow->addWidget(new QLabel(QStringLiteral("时间间隔："), modeGroup));
    modeRow->addWidget(interval_);
    modeRow->addWidget(new QLabel(QStringLiteral("s/次"), modeGroup));

    readOld_ = new QCheckBox(QStringLiteral("读取旧版本工程(剪映1.4.1-2.4.5)"), this);
    readOld_->setObjectName(QStringLiteral("读取旧工程"));
    readNew_ = new QCheckBox(QStringLiteral("读取新版本工程"), this);
    readNew_->setObjectName(QStringLiteral("读取新工程"));
    filterEmpty_ = new QCheckBox(QStringLiteral("过滤无内容工程"), this);
    filterEmpty_->setObjectName(QStringLiteral("过滤工程"));
    readOld_->setChecked(true);
    readNew_->setChecked(true);

    auto* switches = new QHBoxLayout;
    switches->addWidget(readOld_);
    switches->addWidget(readNew_);
    switches->addWidget(filterEmpty_);
    switches->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addWidget(rootGroup, 1);
    top->addWidget(modeGroup);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addLayout(switches);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("时钟1"));
    connect(timer_, &QTimer::timeout, this, &ReadPage::Tick);

    connect(rootPath_, &QLineEdit::textChanged, this, [this, &session](const QString& text) {
        StoreDraftRootText(session.configPath(), rootLock_->isChecked(), FromQt(text));
        emit draftRootChanged();
        PollSoon();
    });
    connect(rootLock_, &QCheckBox::clicked, this, [this] { OnLockClicked(true); });
    connect(rootButton_, &QPushButton::clicked, this, &ReadPage::ChooseRootFolder);
    connect(mode_, qOverload<int>(&QComboBox::activated), this, [this, &session](int index) {
        ChooseReadMode();
        session.WriteSetting(kReadSection, kModeKey, std::to_string(index));
    });
    connect(interval_, &QLineEdit::textChanged, this, [this, &session](const QString& text) {
        scheduler_.SetInterval(FromQt(text));
        ApplyTimerPeriod();
        session.WriteSetting(kReadSection, kIntervalKey, FromQt(text));
    });
}

void ReadPage::RestoreDraftRoot(const IniDocument& ini) {
    const bool locked = IsTicked(ini.ReadValue(kReadSection, kRootLockKey, "真"));
    rootLock_->setChecked(locked);
    rootPath_->setEnabled(!locked);
    const std::string text =
        locked ? DefaultDraftRoot() : ini.ReadValue(kReadSection, "路径", DefaultDraftRoot());
    const QSignalBlocker quiet(rootPath_);
    rootPath_->setText(ToQt(text));
    // The change handler runs as for a typed change, storing the text under the lock's key.
    StoreDraftRootText(session_.configPath(), locked, text);
    // Nothing would ever be read, and the timer says nothing about a root it cannot list: the
    // first start (the default root where JianYing is not installed) says what to do.
    if (!IsFolder(text)) {
        session_.Report("草稿根目录不存在：" + text +
                        "。请取消勾选“锁”，输入、用“...”选择或拖入剪映草稿所在的"
                        " com.lveditor.draft 文件夹");
    }
}

void ReadPage::RestoreReadSettings(const IniDocument& ini) {
    const int mode = static_cast<int>(LeadingInteger(ini.ReadValue(kReadSection, kModeKey, "0")));
    mode_->setCurrentIndex(mode == 1 ? 1 : 0);
    const std::string interval = ini.ReadValue(kReadSection, kIntervalKey, "2");
    {
        const QSignalBlocker quiet(interval_);
        interval_->setText(ToQt(interval));
    }
    scheduler_.SetInterval(interval);
    session_.WriteSetting(kReadSection, kIntervalKey, interval);
    readNew_->setChecked(IsTicked(ini.ReadValue(kReadSection, "读取新工程", "真")));
    readOld_->setChecked(IsTicked(ini.ReadValue(kReadSection, "读取旧工程", "真")));
    filterEmpty_->setChecked(IsTicked(ini.ReadValue(kReadSection, "过滤工程", "假")));
}

void ReadPage::ChooseReadMode() {
    // Following the newest draft again is the user's request for a read, which replaces the
    // list: asked first, as F5 asks, while it holds unsaved edits. On No the mode still
    // changes, but the read it brings waits as a read of the timer does.
    bool asked = true;
    if (Mode() == ReadMode::LatestModified) {
        commands_.CommitOpenEdit();
        if (session_.HasUnsavedEdits()) {
            // Only for the name in the question: a catalog caught half-written is read again
            // at once rather than after a pause on the window thread.
            CatalogSwitches switches = Switches();
            switches.pauseBeforeRetry = [] {};
            const DraftCatalog catalog = ReadCatalog(DraftRoot(), switches);
            asked = commands_.MayReplaceList(catalog.empty() ? std::string("最新修改的草稿")
                                                             : catalog.front().name);
        }
    }
    ApplyReadMode();
    userAskedRead_ = asked;
    declinedRead_ = !asked;
}

void ReadPage::ApplyReadMode() {
    const ReadMode mode = Mode();
    scheduler_.ApplyMode(mode);
    // Putting a mode into effect at start is a request for a read: the first one replaces the
    // list, which holds nothing yet, and nothing waits any more.
    userAskedRead_ = true;
    ForgetNewerVersion();
    interval_->setEnabled(mode == ReadMode::LatestModified);
    ApplyTimerPeriod();
    emit readModeApplied(mode);
    PollSoon();
}

std::string ReadPage::DraftRoot() const {
    return FromQt(rootPath_->text());
}

CatalogSwitches ReadPage::Switches() const {
    CatalogSwitches switches;
    switches.readOld = readOld_->isChecked();
    switches.readNew = readNew_->isChecked();
    switches.filterEmpty = filterEmpty_->isChecked();
    return switches;
}

ReadMode ReadPage::Mode() const {
    return mode_->currentIndex() == 1 ? ReadMode::ChosenDraft : ReadMode::LatestModified;
}

void ReadPage::ApplyTimerPeriod() {
    const int period = scheduler_.Period();
    if (period <= 0) {
        timer_->stop(); // a Qt timer of 0 ms would fire continuously
    } else {
        timer_->start(period);
    }
}

void ReadPage::PollSoon() {
    if (pollQueued_) {
        return;
    }
    pollQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        pollQueued_ = false;
        // Only while the timer polls: not in the chosen-draft mode, nor once the window closes.
        if (timer_->isActive()) {
            Tick();
        }
    });
}

void ReadPage::Tick() {
    bool halfWritten = false;
    CatalogSwitches switches = Switches();
    switches.pauseBeforeRetry = [&halfWritten] { halfWritten = true; };
    const DraftCatalog catalog = ReadCatalog(DraftRoot(), switches);
    if (halfWritten) {
        RetryCatalogOffThread();
        return;
    }
    TakeCatalog(catalog);
}

void ReadPage::RetryCatalogOffThread() {
    if (retryRunning_) {
        return; // the one running answers for this tick as well
    }
    retryRunning_ = true;
    auto catalog = std::make_shared<DraftCatalog>();
    Job job;
    job.run = [catalog, root = DraftRoot(), switches = Switches()](JobControl&) {
        *catalog = ReadCatalog(root, switches);
    };
    job.finished = [this, catalog](JobEnd end, const std::string&) {
        retryRunning_ = false;
        // A timer stopped meanwhile (the window closing, reading switched off) takes no read
        // any more.
        if (end == JobEnd::Finished && timer_->isActive()) {
            TakeCatalog(*catalog);
        }
    };
    catalogRetry_->Start(std::move(job));
}

void ReadPage::TakeCatalog(const DraftCatalog& catalog) {
    const ReadTick tick = scheduler_.Tick(catalog);
    const AppSession& session = session_;
    if (tick.hasDraft && tick.startRead) {
        const bool asked = std::exchange(userAskedRead_, false);
        const bool declined = std::exchange(declinedRead_, false);
        if (!asked && session.HasUnsavedEdits()) {
            HoldNewerVersion(tick.document, tick.name, !declined);
            return;
        }
        // The source's name and document follow once the read has succeeded.
        commands_.StartRead(SourceKind::Draft, tick.document, tick.name, !asked);
        ForgetNewerVersion();
        return;
    }
    // Once the edits are saved, the version that waited is read as the timer would have.
    if (HasNewerVersion() && !session.HasUnsavedEdits() && !commands_.ReadBusy()) {
        commands_.StartRead(SourceKind::Draft, newerDocument_, newerName_, true);
        ForgetNewerVersion();
    }
}

void ReadPage::HoldNewerVersion(const std::string& document, const std::string& name,
                                bool changedInJianYing) {
    const bool announced = newerDocument_ == document;
    newerDocument_ = document;
    newerName_ = name;
    if (!announced) {
        session_.Report(std::string(SourcePrefixOf(SourceKind::Draft)) + name +
                        (changedInJianYing
                             ? "  已在剪映中更改，列表有未保存的修改，未读取(F5读取新版本)"
                             : "  是最新修改的草稿，列表有未保存的修改，未读取(F5读取)"));
    }
    emit newerVersionChanged(true);
}

void ReadPage::ReadNewerVersion() {
    if (!HasNewerVersion()) {
        return;
    }
    if (!commands_.MayReplaceList(newerName_)) {
        return;
    }
    commands_.StartRead(SourceKind::Draft, newerDocument_, newerName_, false);
    ForgetNewerVersion();
}

void ReadPage::ForgetNewerVersion() {
    if (newerDocument_.empty()) {
        return;
    }
    newerDocument_.clear();
    newerName_.clear();
    emit newerVersionChanged(false);
}

void ReadPage::OnLockClicked(bool byCheckBox) {
    const bool locked = rootLock_->isChecked();
    const RootLockChange change = ChangeRootLock(locked, byCheckBox, DefaultDraftRoot());
    AppSession& session = session_;
    if (change.setText) {
        rootPath_->setText(ToQt(change.text));
        StoreDraftRootText(session.configPath(), locked, change.text);
    }
    if (change.showWarning) {
        // The warning stands over the path box for two seconds while the window goes on; the
        // box becomes editable when it goes away.
        warningShowing_ = true;
        warning_->setVisible(true);
        warning_->raise();
        QTimer::singleShot(kUnlockWarningMs, this, [this] {
            warningShowing_ = false;
            warning_->setVisible(false);
            rootPath_->setEnabled(!rootLock_->isChecked());
        });
    } else if (!warningShowing_) {
        rootPath_->setEnabled(change.enabled);
    }
    if (locked) {
        rootPath_->setEnabled(false);
    }
    StoreDraftRootLock(session.configPath(), locked);
}

void ReadPage::ChooseRootFolder() {
    for (;;) {
        const QString folder =
            Prompter::Current().ChooseFolder(this, ToQt(kRootDialogTitle), rootPath_->text());
        if (folder.isEmpty()) {
            return;
        }
        if (AcceptsChosenRootFolder(FromQt(folder))) {
            rootPath_->setText(folder);
            return;
        }
        if (!Prompter::Current().AskYesNo(this, ToQt(kRootRefusedQuestion))) {
            return;
        }
    }
}

void ReadPage::DropRootFolder(const QString& path) {
    if (AcceptsDroppedRootFolder(FromQt(path))) {
        rootPath_->setText(path);
    }
}

bool ReadPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lockLabel_ && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        rootLock_->setChecked(!rootLock_->isChecked());
        OnLockClicked(false);
        return true;
    }
    // 拖放对象1: folders dropped on the path box, also while the root is locked.
    if (watched == rootGroup_) {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (!LocalPathOf(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            DropRootFolder(LocalPathOf(drop->mimeData()));
            drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorlane
