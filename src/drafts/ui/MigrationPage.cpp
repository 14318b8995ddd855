/*
 * Runs draft migrations and imports from a tab whose path boxes and two of its ticks save
 * themselves to the settings as they change. The button and the start-up path share StartRun,
 * SetMoving, Begin and EndRun, but the button path first waits until no read or overwrite is busy.
 * The engine works in a background job on a copied MigrationRequest, and the job's finished
 * callback reports, ends the run and calls the continuation. running_ spans the whole run, the
 * wait included, while cancelled_ carries a cancel to the points where no job would notice it.
 * RestoreStartupMigration has to come before RunAtStartUp, which reads its tick.
 */
#include "drafts/ui/MigrationPage.h"

#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

#include "drafts/MigrationJournal.h"
#include "settings/IniDocument.h"
#include "settings/SettingsFile.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "ui/AppSession.h"
#include "ui/Prompter.h"
#include "ui/QtText.h"
#include "ui/WindowCommands.h"
#include "ui/WindowReporter.h"

namespace vorlane {
namespace {

// These strings are what the settings hold, so renaming one leaves the value a user has already
// stored unread.
constexpr std::string_view kSection = "迁移";
constexpr std::string_view kMigrateTargetKey = "迁移目标";
constexpr std::string_view kImportFolderKey = "导入路径";
constexpr std::string_view kImportTargetKey = "导入目标";
constexpr std::string_view kAtStartKey = "打开迁移";
constexpr std::string_view kSyncKey = "迁移同步";

// A box holding its placeholder shows it in grey; anything the user gave is black.
void ColourByPlaceholder(QLineEdit* box, std::string_view placeholder) {
    QPalette palette = box->palette();
    const bool isPlaceholder = box->text() == ToQt(placeholder);
    palette.setColor(QPalette::Text, isPlaceholder ? QColor(128, 128, 128) : QColor(0, 0, 0));
    box->setPalette(palette);
}

// What a box shows for a stored path: nothing where the path is its hint, which the box shows
// as a placeholder (typing then starts in an empty box instead of after the hint).
QString ShownPath(std::string_view path, std::string_view placeholder) {
    return path == placeholder ? QString() : ToQt(path);
}

// The one local path a drag carries, in the platform's own separators.
QString DroppedPath(const QMimeData* mime) {
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty()) {
        return {};
    }
    // The first URL decides, however many are dragged. toLocalFile gives an empty string for a URL
    // that is not a file, such as a web link, and eventFilter takes empty as "not ours".
    return QDir::toNativeSeparators(mime->urls().constFirst().toLocalFile());
}

} // namespace

MigrationPage::MigrationPage(AppSession& session, WindowCommands& commands, QWidget* parent)
    : QWidget(parent), session_(session), commands_(commands),
      jobs_(std::make_unique<JobRunner>()) {
    importFolder_ = MakePathBox("导入路径", kImportFolderKey, kImportFolderPlaceholder);
    importTarget_ = MakePathBox("导入目标", kImportTargetKey, kTargetPlaceholder);
    migrateTarget_ = MakePathBox("迁移目标", kMigrateTargetKey, kTargetPlaceholder);
    importFolderButton_ = new QPushButton(QStringLiteral("..."), this);
    importFolderButton_->setObjectName(QStringLiteral("路径设置3"));
    importFolderButton_->setFixedWidth(30);
    targetFolderButton_ = new QPushButton(QStringLiteral("..."), this);
    targetFolderButton_->setObjectName(QStringLiteral("路径设置4"));
    targetFolderButton_->setFixedWidth(30);
    run_ = new QPushButton(QStringLiteral("迁移"), this);
    run_->setObjectName(QStringLiteral("迁移"));
    run_->setFixedWidth(50);

    const auto makeBox = [this](const char* name, const char* caption) {
        auto* box = new QCheckBox(QString::fromUtf8(caption), this);
        box->setObjectName(QString::fromUtf8(name));
        return box;
    };
    importMode_ = makeBox("导入模式", "导入模式");
    copyOnly_ = makeBox("仅复制", "仅复制");
    alignPaths_ = makeBox("路径同化", "路径同化");
    migrateAtStart_ = makeBox("打开迁移", "每次打开软件时迁移");
    sync_ = makeBox("同步", "迁移并同步修改剪映(版本≥2.5.1)草稿路径");

    explanation_ = new QLabel(this);
    explanation_->setObjectName(QStringLiteral("说明标签"));
    auto* warning = new QLabel(QStringLiteral("注意：使用前，请先退出创作模式或关闭剪映。"), this);
    warning->setObjectName(QStringLiteral("注意标签"));
    warning->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto* paths = new QHBoxLayout;
    paths->setSpacing(2);
    paths->addWidget(importFolder_, 1);
    paths->addWidget(importFolderButton_);
    paths->addWidget(importTarget_, 1);
    paths->addWidget(migrateTarget_, 2);
    paths->addWidget(targetFolderButton_);
    paths->addSpacing(6);
    paths->addWidget(run_);
    auto* options = new QHBoxLayout;
    for (QCheckBox* box : {importMode_, copyOnly_, alignPaths_, migrateAtStart_, sync_}) {
        options->addWidget(box);
    }
    options->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addLayout(paths);
    layout->addLayout(options);
    auto* notes = new QHBoxLayout;
    notes->addWidget(explanation_);
    notes->addSpacing(12);
    notes->addWidget(warning);
    notes->addStretch(1);
    layout->addLayout(notes);
    layout->addStretch(1);

    // 拖放对象3 serves 导入路径 for good; 拖放对象4 follows the mode (SwitchImportMode).
    importFolder_->setAcceptDrops(true);
    // The filter sees drag events before the line edit does, which lets eventFilter replace the
    // box's text instead of having the dropped text inserted.
    for (QLineEdit* box : {importFolder_, importTarget_, migrateTarget_}) {
        box->installEventFilter(this);
    }

    // toggled also fires when code changes a tick, which is why the Restore methods block signals.
    // clicked fires for the user alone, and on both ticking and unticking, so the paths are
    // aligned either way.
    connect(importMode_, &QCheckBox::toggled, this, &MigrationPage::SwitchImportMode);
    connect(alignPaths_, &QCheckBox::clicked, this, &MigrationPage::AlignImportPaths);
    connect(migrateAtStart_, &QCheckBox::toggled, this,
            [this](bool ticked) { StoreTick(kAtStartKey, ticked); });
    connect(sync_, &QCheckBox::toggled, this, [this](bool ticked) { StoreTick(kSyncKey, ticked); });
    connect(importFolderButton_, &QPushButton::clicked, this, &MigrationPage::ChooseImportFolder);
    connect(targetFolderButton_, &QPushButton::clicked, this, &MigrationPage::ChooseTargetFolder);
    connect(run_, &QPushButton::clicked, this, [this] {
        // One button both starts and cancels. What it does depends on running_ at the moment of
        // the click, not on its caption.
        if (running_) {
            Cancel();
        } else {
            RunMigration();
        }
    });
    // Gives the unticked start state its captions, visible boxes and drop target. It needs the
    // widgets above to exist, and the captionChanged it emits reaches no one, as nothing can be
    // connected before the constructor returns.
    SwitchImportMode();
}

MigrationPage::~MigrationPage() {
    // A run still going (the window was torn down without its shutdown) stops before its next
    // draft; the one being moved is finished first.
    jobs_->CancelAll();
    jobs_->Stop();
}

QLineEdit* MigrationPage::MakePathBox(const char* name, std::string_view key,
                                      std::string_view placeholder) {
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromUtf8(name));
    // Drops start switched off. The constructor turns them on for the import folder, and
    // SwitchImportMode for the target box of the mode.
    box->setAcceptDrops(false);
    box->setPlaceholderText(ToQt(placeholder));
    // The lambda holds views, not copies, so the characters behind key and placeholder must
    // outlive the box. Pass constants, never a temporary string.
    connect(box, &QLineEdit::textChanged, this,
            [this, box, key, placeholder] { OnPathChanged(box, key, placeholder); });
    return box;
}

// Reached by typing, the folder buttons, drops and alignment through textChanged, and directly
// from RestoreFields. Clearing a box therefore stores the hint, which ShownPath turns back into an
// empty box at the next start.
void MigrationPage::OnPathChanged(QLineEdit* box, std::string_view key,
                                  std::string_view placeholder) {
    ColourByPlaceholder(box, placeholder);
    // An empty box is stored as its hint, as the config has always held it.
    const std::string text = FromQt(box->text());
    session_.WriteSetting(kSection, key, text.empty() ? std::string(placeholder) : text);
}

void MigrationPage::StoreTick(std::string_view key, bool ticked) {
    session_.WriteSetting(kSection, key, BoolText(ticked));
}

void MigrationPage::RestoreFields(const IniDocument& ini) {
    const struct {
        QLineEdit* box;
        std::string_view key;
        std::string_view placeholder;
    } fields[] = {
        {migrateTarget_, kMigrateTargetKey, kTargetPlaceholder},
        {importFolder_, kImportFolderKey, kImportFolderPlaceholder},
        {importTarget_, kImportTargetKey, kTargetPlaceholder},
    };
    for (const auto& field : fields) {
        {
            // setText emits nothing when the text stays the same, for example when an empty box is
            // restored to empty. Silencing it and calling OnPathChanged by hand gives exactly one
            // store and one colouring in both cases.
            const QSignalBlocker quiet(field.box);
            field.box->setText(ShownPath(ini.ReadValue(kSection, field.key, field.placeholder),
                                         field.placeholder));
        }
        // As a typed change would: the colour, and the text stored back.
        OnPathChanged(field.box, field.key, field.placeholder);
    }
}

void MigrationPage::RestoreStartupMigration(const IniDocument& ini) {
    const bool ticked = IsTicked(ini.ReadValue(kSection, kAtStartKey, "假"));
    {
        // Without the blocker a changed tick would be stored twice, once by the toggled handler
        // and once below. An unchanged tick fires no signal, so the explicit store is what writes
        // it back.
        const QSignalBlocker quiet(migrateAtStart_);
        migrateAtStart_->setChecked(ticked);
    }
    StoreTick(kAtStartKey, ticked);
}

// Works in two stages, the recovery job and then, from its finished callback, the migration.
// running_ stays true across both, so the button reads 取消 throughout and a cancel in the first
// stage prevents the second.
bool MigrationPage::RunAtStartUp(const std::string& draftRoot, std::function<void()> then) {
    // Usually nothing to do: no journal of a cut-off run, no migration at start.
    if (running_ || (!migrateAtStart_->isChecked() && !IsFile(MigrationJournalPath(draftRoot)))) {
        return false;
    }
    StartRun();
    // Said before the job is started, so the window can hold back reads and overwrites from the
    // first moment the recovery may touch a draft.
    SetMoving(true);
    Job recovery;
    // The job runs in the background, so it takes a copy of the root and the report sink and
    // touches no widget.
    recovery.run = [&reports = session_.reports(), draftRoot](JobControl&) {
        RecoverInterruptedMigration(draftRoot, reports);
    };
    recovery.finished = [this, then = std::move(then)](JobEnd end, const std::string& error) {
        // A failed recovery is reported but does not end the run: a ticked migration still
        // follows.
        if (end == JobEnd::Failed) {
            session_.Report("上次迁移的恢复出错(" + error + ")");
        }
        // The recovery is given no cancel hook, so a cancel pressed during it takes effect here.
        // EndRun precedes then(), so the continuation finds the page idle unless a queued step has
        // begun another run.
        if (!migrateAtStart_->isChecked() || cancelled_) {
            EndRun();
            then();
            return;
        }
        // Always the current root, whatever the boxes of import mode hold, and JianYing's
        // settings are left to the button.
        MigrationRequest request = CurrentRequest();
        // The request is a copy, so clearing these flags leaves the ticks on the page and their
        // stored values alone.
        request.importMode = false;
        request.copyOnly = false;
        request.sync = false;
        Begin(request, then);
    };
    jobs_->Start(std::move(recovery));
    return true;
}

void MigrationPage::RestoreSync(const IniDocument& ini) {
    const bool ticked = IsTicked(ini.ReadValue(kSection, kSyncKey, "假"));
    {
        const QSignalBlocker quiet(sync_);
        sync_->setChecked(ticked);
    }
    StoreTick(kSyncKey, ticked);
}

// A snapshot by value, so edits made during a run do not reach it. An empty box gives an empty
// string here, whereas the settings hold the hint for it.
MigrationRequest MigrationPage::CurrentRequest() const {
    MigrationRequest request;
    request.importMode = importMode_->isChecked();
    request.migrateTarget = FromQt(migrateTarget_->text());
    request.importFolder = FromQt(importFolder_->text());
    request.importTarget = FromQt(importTarget_->text());
    request.copyOnly = copyOnly_->isChecked();
    request.alignPaths = alignPaths_->isChecked();
    request.sync = sync_->isChecked();
    request.draftRoot = commands_.DraftRoot();
    request.sourcePrefix = session_.source.sourcePrefix;
    return request;
}

void MigrationPage::RunMigration() {
    if (running_) {
        return;
    }
    // Marks the run before the wait, so the button already offers 取消 and a second call returns at
    // the check above.
    StartRun();
    // No draft moves while a read or an overwrite of it is still in flight: the run begins
    // once they are done, and the ones asked for meanwhile wait for it.
    WhenDraftsIdle([this] {
        // While waiting there is no job for CancelAll to stop, so the flag set by Cancel is
        // checked before one is made.
        if (cancelled_) {
            EndRun();
            return;
        }
        SetMoving(true);
        // The boxes are read now, after the wait, so edits made while waiting still count.
        Begin(CurrentRequest(), {});
    });
}

// Looks at both conditions again after each wait, since one may have become busy while the other
// finished. For instance, reads end, an overwrite is found busy, it ends, and a third look calls
// start.
void MigrationPage::WhenDraftsIdle(std::function<void()> start) {
    if (commands_.ReadBusy()) {
        commands_.WhenReadsDone([this, start] { WhenDraftsIdle(start); });
    } else if (commands_.OverwriteBusy()) {
        commands_.WhenOverwriteDone([this, start] { WhenDraftsIdle(start); });
    } else {
        start();
    }
}

void MigrationPage::Begin(const MigrationRequest& request, std::function<void()> then) {
    // Shared by the two callbacks: the background job fills it, and finished reads it once the job
    // is over.
    auto summary = std::make_shared<MigrationSummary>();
    Job job;
    job.run = [&reports = session_.reports(), request, summary](JobControl& control) {
        MigrationControl hooks;
        // Copying wins over the mode, so an import with 仅复制 ticked reads "复制 2/5：name" for the
        // second of five drafts.
        const char* verb = request.copyOnly ? "复制" : request.importMode ? "导入" : "迁移";
        hooks.progress = [&control, verb](int number, int count, const std::string& name) {
            control.Progress(std::string(verb) + " " + std::to_string(number) + "/" +
                             std::to_string(count) + "：" + name);
        };
        // Hands the engine a way to ask whether CancelAll has been called.
        hooks.cancelled = [&control] { return control.CancelRequested(); };
        *summary = vorlane::RunMigration(request, reports, {}, hooks);
    };
    job.progress = [this](const std::string& text) { session_.windowReporter().ShowOnly(text); };
    job.finished = [this, request, summary, then = std::move(then)](JobEnd end,
                                                                    const std::string& error) {
        // Set before EndRun, so queued steps and the continuation can read LastSummary. If the
        // engine never returned a result, this is a default summary, not the one of the previous
        // run.
        last_ = *summary;
        if (end == JobEnd::Failed) {
            session_.Report(std::string(request.importMode ? "导入" : "迁移") + "出错(" + error +
                            ")，详见运行日志");
        } else {
            // A cancelled run comes this way too, so what it did before stopping is still summed
            // up. With inputMissing the boxes stay as they are and no summary is reported.
            if (request.importMode && request.alignPaths && !summary->inputMissing) {
                // The engine aligned the paths it used; the boxes show them, as a click would.
                AlignImportPaths();
            }
            if (!summary->inputMissing) {
                // The status bar keeps only the last line: the run ends with what it did to all
                // drafts (each one's line is in the run log).
                session_.Report(
                    MigrationSummaryText(request.importMode, request.copyOnly, *summary));
            }
        }
        EndRun();
        if (then) {
            then();
        }
    };
    jobs_->Start(std::move(job));
}

void MigrationPage::Cancel() {
    // Copies running_ rather than setting true, so a call while idle leaves no cancel behind. The
    // flag covers the wait and the recovery, CancelAll the job itself.
    cancelled_ = running_;
    jobs_->CancelAll();
}

// When idle, `then` runs inside this call. Otherwise it is queued, and EndRun calls the steps in
// the order they came.
void MigrationPage::WhenStopped(std::function<void()> then) {
    if (!running_) {
        then();
        return;
    }
    afterRun_.push_back(std::move(then));
}

void MigrationPage::StartRun() {
    running_ = true;
    cancelled_ = false;
    ShowRunning(true);
}

void MigrationPage::SetMoving(bool moving) {
    // Signals changes only. A run cancelled while still waiting never said true, so the false from
    // EndRun stays silent.
    if (moving_ != moving) {
        moving_ = moving;
        emit movingChanged(moving);
    }
}

void MigrationPage::EndRun() {
    running_ = false;
    cancelled_ = false;
    ShowRunning(false);
    SetMoving(false);
    // A step may start a new run. The loop then stops, and the remaining steps wait for the end of
    // that run.
    while (!running_ && !afterRun_.empty()) {
        // Taken out of the queue before it is called, because the step may itself add to the queue
        // or end a run, which empties it from within.
        std::function<void()> step = std::move(afterRun_.front());
        afterRun_.pop_front();
        step();
    }
}

void MigrationPage::ShowRunning(bool running) {
    // The button cancels the run; the mode, which names the run in the messages, stays.
    if (running) {
        run_->setText(QStringLiteral("取消"));
    } else {
        // Rebuilds the caption 迁移 or 导入 from the tick, so the caption before the run need not be
        // remembered.
        SwitchImportMode();
    }
    // Locked during a run because SwitchImportMode would overwrite the caption 取消 while the button
    // still cancels.
    importMode_->setEnabled(!running);
}

void MigrationPage::SwitchImportMode() {
    // Reads the tick instead of taking a parameter, so the constructor and ShowRunning can call it
    // just to refresh the page.
    const bool import = importMode_->isChecked();
    QLineEdit* target = import ? importTarget_ : migrateTarget_;
    QLineEdit* other = import ? migrateTarget_ : importTarget_;
    other->setAcceptDrops(false);
    target->setAcceptDrops(true);

    // The element type is spelled out because the list mixes pointers to different widget classes,
    // from which none could be deduced. 仅复制 and 同步 are missing here as both modes show them.
    for (QWidget* control : std::initializer_list<QWidget*>{importFolder_, importTarget_,
                                                            importFolderButton_, alignPaths_}) {
        control->setVisible(import);
    }
    migrateTarget_->setVisible(!import);
    migrateAtStart_->setVisible(!import);

    sync_->setText(import ? QStringLiteral("导入并同步修改剪映(版本≥2.5.1)草稿路径")
                          : QStringLiteral("迁移并同步修改剪映(版本≥2.5.1)草稿路径"));
    explanation_->setText(
        import ? QStringLiteral("将导入路径内工程导入至目标路径中，同会链接。")
               : QStringLiteral("转移目前所有工程并链接路径（无需担心剪映无法打开）"));
    const QString caption = import ? QStringLiteral("导入") : QStringLiteral("迁移");
    run_->setText(caption);
    // The window captions the page's tab the same way.
    emit captionChanged(caption);
}

void MigrationPage::AlignImportPaths() {
    // The qualifier is needed because the member of the same name hides the free function. Both
    // results are computed before either box changes, so the first setText cannot affect the
    // second.
    const ImportPaths aligned =
        vorlane::AlignImportPaths(FromQt(importFolder_->text()), FromQt(importTarget_->text()));
    importTarget_->setText(ShownPath(aligned.importTarget, kTargetPlaceholder));
    importFolder_->setText(ShownPath(aligned.importFolder, kImportFolderPlaceholder));
}

void MigrationPage::ChooseImportFolder() {
    const QString folder = Prompter::Current().ChooseFolder(
        this, QStringLiteral("请选择导入工程文件夹"), importFolder_->text());
    // An empty answer empties the box, and the change handler then stores the hint.
    importFolder_->setText(QDir::toNativeSeparators(folder));
}

void MigrationPage::ChooseTargetFolder() {
    const bool import = importMode_->isChecked();
    // Asked once, before the dialog opens, so the answer goes to the box whose text the dialog
    // started from.
    QLineEdit* box = TargetDropBox();
    const QString folder = Prompter::Current().ChooseFolder(
        this,
        import ? QStringLiteral("请选择导入目标文件夹") : QStringLiteral("请选择迁移目标文件夹"),
        box->text());
    box->setText(QDir::toNativeSeparators(folder));
}

QLineEdit* MigrationPage::TargetDropBox() const {
    return importMode_->isChecked() ? importTarget_ : migrateTarget_;
}

bool MigrationPage::eventFilter(QObject* watched, QEvent* event) {
    // 拖放对象3 on 导入路径 and 拖放对象4 on the target box of the mode: each takes the folder
    // of the dropped path. Everything else of a drag is the box's own (text drags included).
    auto* box = qobject_cast<QLineEdit*>(watched);
    // Compared at the time of the event, so the filter follows the mode without being installed
    // anew.
    const bool dropTarget = box && (box == importFolder_ || box == TargetDropBox());
    if (dropTarget && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove)) {
        // Drag-enter and drag-move events both derive from QDropEvent, so one cast serves both.
        // They have to be accepted here, or Qt delivers no drop.
        auto* drag = static_cast<QDropEvent*>(event);
        if (!DroppedPath(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (dropTarget && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = DroppedPath(drop->mimeData());
        if (!path.isEmpty()) {
            // Replaces the whole text, and the resulting change stores the path. Returning true
            // keeps the box from also inserting the dropped text.
            box->setText(ToQt(FolderOfDrop(FromQt(path))));
            drop->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorlane
