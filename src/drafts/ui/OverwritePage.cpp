#include "drafts/ui/OverwritePage.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "drafts/Backup.h"
#include "drafts/Overwrite.h"
#include "drafts/ui/OverwriteButton.h"
#include "support/Files.h"
#include "ui/AppSession.h"
#include "ui/Prompter.h"
#include "ui/QtText.h"
#include "ui/WindowCommands.h"

namespace vorlane {
namespace {

// How long the button 覆写/取消 takes no click after it changed what it does.
constexpr int kButtonSettleMs = 400;

} // namespace

OverwritePage::OverwritePage(AppSession& session, WindowCommands& commands, QWidget* parent)
    : QWidget(parent), session_(session), commands_(commands),
      writes_(std::make_unique<JobRunner>()), refreshes_(std::make_unique<JobRunner>()) {

    // The name box is editable only so that a double click on its text reaches us (a plain
    // drop-down opens its list on the first press); its text cannot be typed over.
    names_ = new QComboBox(this);
    names_->setObjectName(QStringLiteral("需覆写草稿名"));
    names_->setEditable(true);
    names_->lineEdit()->setReadOnly(true);
    names_->setInsertPolicy(QComboBox::NoInsert);
    names_->installEventFilter(this);
    names_->lineEdit()->installEventFilter(this);
    paths_ = new QComboBox(this);
    paths_->setObjectName(QStringLiteral("需覆写草稿路径"));
    paths_->setFixedWidth(22);
    ShowTargets(vorlane::RefreshDraftList({}, {}, {}, false));

    overwrite_ = new QPushButton(QStringLiteral("覆写"), this);
    overwrite_->setObjectName(QStringLiteral("覆写"));
    restore_ = new QPushButton(QStringLiteral("恢复"), this);
    restore_->setObjectName(QStringLiteral("恢复"));
    auto* about =
        new QLabel(QStringLiteral("覆写：将列表中字幕写入剪辑草稿中，同时会将首个字幕的样式 "
                                  "(无字幕则默认系统样式) 应用到全部。"),
                   this);
    about->setWordWrap(false); // one line at the smallest window width keeps the tab low
    auto* warning = new QLabel(
        QStringLiteral("注意：使用前，请先在剪映中退出  上面所选中草稿的  创作模式。"), this);
    warning->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto* row = new QHBoxLayout;
    row->addWidget(names_, 1);
    row->addWidget(paths_);
    row->addWidget(overwrite_);
    row->addWidget(restore_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(2);
    layout->addLayout(row);
    layout->addWidget(about);
    layout->addWidget(warning);
    layout->addStretch(1);

    // Only the user's choices count: the boxes change by program on every refresh.
    connect(names_, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index == 0) {
            RefreshDraftList(false);
        } else {
            paths_->setCurrentIndex(index);
        }
    });
    connect(paths_, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { names_->setCurrentIndex(index); });
    connect(overwrite_, &QPushButton::clicked, this, &OverwritePage::Overwrite);
    buttonSettling_ = new QTimer(this);
    buttonSettling_->setSingleShot(true);
    buttonSettling_->setInterval(kButtonSettleMs);
    connect(buttonSettling_, &QTimer::timeout, this, &OverwritePage::ShowOverwriting);
    connect(restore_, &QPushButton::clicked, this, &OverwritePage::Restore);
}

OverwritePage::~OverwritePage() {
    StopWorkers();
}

void OverwritePage::OnTabShown() {
    RefreshDraftList(true);
}

void OverwritePage::RefreshDraftList(bool reselect) {
    const std::string root = commands_.DraftRoot();
    const CatalogSwitches switches = commands_.Switches();
    const SourceState& source = session_.source;
    const std::string name = source.currentDraftName;
    const std::string file = source.currentDraftFile;
    auto targets = std::make_shared<OverwriteTargetList>();
    Job job;
    job.run = [targets, root, switches, name, file, reselect](JobControl&) {
        *targets = vorlane::RefreshDraftList(ReadCatalog(root, switches), name, file, reselect);
    };
    job.finished = [this, targets](JobEnd end, const std::string&) {
        if (end == JobEnd::Finished) {
            ShowTargets(*targets);
        }
    };
    refreshes_->Start(std::move(job));
}

void OverwritePage::ClearTargets() {
    names_->clear();
    paths_->clear();
}

void OverwritePage::ShowTargets(const OverwriteTargetList& targets) {
    ClearTargets();
    for (std::size_t i = 0; i < targets.names.size(); ++i) {
        names_->addItem(ToQt(targets.names[i]));
        paths_->addItem(ToQt(i < targets.paths.size() ? targets.paths[i] : std::string()));
    }
    names_->setCurrentIndex(targets.selected);
    paths_->setCurrentIndex(targets.selected);
}

void OverwritePage::Overwrite() {
    if (Overwriting()) {
        CancelOverwrites();
        return;
    }
    commands_.CommitOpenEdit();
    AppSession& session = session_;
    const int index = names_->currentIndex();
    const std::string name = FromQt(names_->itemText(index));
    const std::string path = FromQt(paths_->itemText(index));
    const OverwriteButtonAction action = CheckOverwriteButton(
        session.list.RowCount(), index, name, path, session.source.sourcePrefix, session.reports());
    if (action != OverwriteButtonAction::Start) {
        return;
    }
    if (!SameDocument(path, session.listDraftFile) &&
        !Prompter::Current().AskYesNo(this, ToQt(TargetDiffersQuestion(session, name)))) {
        return;
    }
    StartOverwrite(name, path);
}

std::string OverwritePage::TargetDiffersQuestion(const AppSession& session,
                                                 const std::string& target) {
    const std::string from = session.listDraftFile.empty()
                                 ? "文件“" + session.source.currentDraftName + "”（不是草稿）"
                                 : "草稿“" + session.listDraftName + "”";
    return "列表中的字幕读取自" + from + "，所选覆写目标是另一个草稿“" + target +
           "”。\n确定把列表写入草稿“" + target + "”吗？";
}

bool OverwritePage::SameDocument(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) {
        return false;
    }
    return NormalPath(a) == NormalPath(b);
}

void OverwritePage::StartOverwrite(const std::string& name, const std::string& path) {
    AppSession& session = session_;
    SourceState& source = session.source;
    source.store.Set(source.currentTrack, session.list.RenderSnapshot());
    // The worker writes from its own copy: the user may edit, read or switch tracks meanwhile.
    // Once written, the edits up to this copy count as saved; later ones stay unsaved.
    struct Run {
        int id = 0;
        bool began = false;
        bool written = false;
    };
    auto run = std::make_shared<Run>();
    Job job;
    job.run = [&session, name, path, run, store = source.store,
               prefix = source.sourcePrefix](JobControl& control) {
        run->began = true;
        OverwriteOptions options;
        options.cancelled = [&control] { return control.CancelRequested(); };
        run->written =
            OverwriteDraft(name, path, store, session.programFolder(), session.reports(),
                           session.restoreRecord, prefix, options) == OverwriteOutcome::Written;
    };
    job.finished = [this, &session, run, head = source.sourcePrefix + name,
                    revision = session.EditRevision()](JobEnd end, const std::string&) {
        std::erase(overwriteJobs_, run->id);
        ShowOverwriting();
        if (run->written) {
            session.MarkSaved(revision);
        } else if (end == JobEnd::Cancelled && !run->began) {
            // Cancelled while it waited: the overwrite never said so itself.
            session.Report(head + std::string(kOverwriteCancelled));
        }
    };
    run->id = writes_->Start(std::move(job));
    if (run->id != 0) {
        overwriteJobs_.push_back(run->id);
        ShowOverwriting();
    }
}

void OverwritePage::CancelOverwrites() {
    for (const int id : overwriteJobs_) {
        writes_->Cancel(id);
    }
    cancelling_ = Overwriting();
    ShowOverwriting();
}

void OverwritePage::ShowOverwriting() {
    // A rewrite under way sees the cancel only at its end (up to a second or two for the
    // largest drafts): meanwhile the button says it was heard and takes no second click.
    cancelling_ = cancelling_ && Overwriting();
    const QString text = !Overwriting() ? QStringLiteral("覆写")
                         : cancelling_  ? QStringLiteral("取消中")
                                        : QStringLiteral("取消");
    // A click meant for what the button said a moment ago (取消 just as the overwrite ended, the
    // second click of a double click on 覆写) must not do the opposite.
    if (text != overwrite_->text()) {
        overwrite_->setText(text);
        buttonSettling_->start();
    }
    overwrite_->setEnabled(!cancelling_ && !buttonSettling_->isActive());
}

void OverwritePage::StartTimedOverwrite() {
    AppSession& session = session_;
    // An empty list has nothing to write; rebuilding the draft from it would only strip its
    // subtitles' animations. Only the draft the rows were read from is written: never the
    // drop-down's other choice, nothing when they came from a file.
    if (session.list.RowCount() == 0 || session.listDraftFile.empty()) {
        return;
    }
    StartOverwrite(session.listDraftName, session.listDraftFile);
}

void OverwritePage::Restore() {
    AppSession& session = session_;
    // The draft chosen beside the button, as 覆写 would write it: the history is on disk, so
    // this holds after a restart and whichever draft was overwritten last.
    const int index = names_->currentIndex();
    const std::string name = index > 0 ? FromQt(names_->itemText(index)) : std::string();
    const std::string path = index > 0 ? FromQt(paths_->itemText(index)) : std::string();
    if (path.empty()) {
        session.Report("恢复失败(请先选择要恢复的草稿)！");
        return;
    }
    // Queued behind any overwrite still running, so it puts back what that overwrite saved.
    Job job;
    job.run = [&session, target = RestoreRecord::Target{name, path}](JobControl&) {
        RestoreDraft(target, session.programFolder(), session.reports());
    };
    writes_->Start(std::move(job));
}

void OverwritePage::WhenOverwriteDone(std::function<void()> then) {
    writes_->WhenIdle(std::move(then));
}

void OverwritePage::SetHeld(bool held) {
    writes_->SetHeld(held);
}

void OverwritePage::StopWorkers() {
    writes_->Stop();
    refreshes_->Stop();
}

bool OverwritePage::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == names_ || watched == names_->lineEdit()) &&
        event->type() == QEvent::MouseButtonDblClick) {
        // Both boxes empty at once, so the user sees the list is being read again.
        ClearTargets();
        RefreshDraftList(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace vorlane
