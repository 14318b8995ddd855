#include "drafts/ui/ReadController.h"

#include <QElapsedTimer>

#include <algorithm>
#include <mutex>

#include <exception>
#include <new>

#include "editing/EditHistory.h"
#include "settings/RunLog.h"
#include "ui/AppSession.h"
#include "ui/QtText.h"
#include "ui/WindowReporter.h"

namespace vorlane {

ReadController::ReadController(AppSession& session, QObject* parent)
    : QObject(parent), session_(session), reader_(ReadDraftFile),
      jobs_(std::make_unique<JobRunner>()) {
    qRegisterMetaType<vorlane::TrackRange>();
    qRegisterMetaType<vorlane::ReadEnd>();
}

ReadController::~ReadController() {
    jobs_.reset(); // finishes the running read; its posted results die with the runner
}

void ReadController::SetDocumentReader(DocumentReader reader) {
    // Reads already queued keep the reader they were asked with.
    reader_ = reader ? std::move(reader) : DocumentReader(ReadDraftFile);
}

void ReadController::StartRead(SourceKind kind, const std::string& path, const std::string& name,
                               bool byTimer) {
    const ReadRequest request{kind, path, name, byTimer};
    auto result = std::make_shared<WorkerResult>();
    Job job;
    // The running read does not count as equal: its file may have changed since it was opened.
    job.key = std::to_string(static_cast<int>(kind)) + (byTimer ? "t" : "u") + path + '\n' + name;
    job.run = [this, request, result, reader = reader_](JobControl& control) {
        RunOnWorker(request, reader, *result, control);
    };
    job.progress = [this](const std::string&) { emit readStarted(); };
    job.finished = [this, request, result](JobEnd end, const std::string&) {
        result->cancelled = result->cancelled || end == JobEnd::Cancelled;
        Apply(request, std::move(*result));
    };
    jobs_->Start(std::move(job));
}

bool ReadController::Busy() const {
    return jobs_->Busy();
}

void ReadController::SetHeld(bool held) {
    jobs_->SetHeld(held);
}

void ReadController::WhenIdle(std::function<void()> then) {
    jobs_->WhenIdle(std::move(then));
}

void ReadController::CancelPending() {
    cancelPending_ = true;
    jobs_->CancelAll(); // the running read still ends as it would
}

namespace {

// The reports of one read: shown in the status bar as they come, none logged (the read logs
// one line of its own when it ends); the last outcome is kept for that line.
class ReadReports final : public ReportSink {
public:
    explicit ReadReports(WindowReporter& window) : window_(window) {}

    void Report(const std::string& message) override {
        window_.ShowOnly(message);
        std::lock_guard lock(mutex_);
        last_ = message;
    }
    void ReportProgress(const std::string& message) override { window_.ReportProgress(message); }

    std::string Last() const {
        std::lock_guard lock(mutex_);
        return last_;
    }

private:
    WindowReporter& window_;
    mutable std::mutex mutex_;
    std::string last_;
};

int RowsOf(const TrackStore& store) {
    int rows = 0;
    for (const TrackSnapshot& snapshot : store.All()) {
        if (!snapshot.empty()) {
            rows += 1 + static_cast<int>(std::count(snapshot.begin(), snapshot.end(), '\n'));
        }
    }
    return rows;
}

} // namespace

void ReadController::RunOnWorker(const ReadRequest& request, const DocumentReader& reader,
                                 WorkerResult& result, JobControl& control) {
    if (cancelPending_) {
        result.cancelled = true;
        return;
    }
    const std::string head = SourcePrefixOf(request.kind) + request.name;
    control.Progress({}); // the read began: the window disables the list
    ReadReports reports(session_.windowReporter());
    QElapsedTimer clock;
    clock.start();
    // Whatever the read does, its end is posted: the window re-enables the list and a close
    // waiting for the read goes on.
    try {
        reports.Report(head + "  读取中");
        result.read = reader(request.path, head, reports);
    } catch (const std::bad_alloc&) {
        result.read = DraftReadResult{ReadOutcome::Unreadable, {}};
        reports.Report(head + "  读取失败(内存不足)，列表未改变");
    } catch (const std::exception& e) {
        result.read = DraftReadResult{ReadOutcome::Unreadable, {}};
        reports.Report(head + "  读取失败(" + e.what() + ")，列表未改变");
    } catch (...) {
        result.read = DraftReadResult{ReadOutcome::Unreadable, {}};
        reports.Report(head + "  读取失败，列表未改变");
    }
    result.elapsedMs = clock.elapsed();
    result.rows = RowsOf(result.read.store);
    result.lastReport = reports.Last();
    if (ReadFailed(result.read.outcome)) {
        // The failure itself is the read's one line in the log.
        session_.runLog().Add(result.lastReport);
    }
}

void ReadController::Apply(const ReadRequest& request, WorkerResult result) {
    ReadEnd end;
    end.source = request.kind;
    end.path = request.path;
    end.name = request.name;
    end.byTimer = request.byTimer;
    const std::string head = SourcePrefixOf(request.kind) + request.name;
    if (result.cancelled) {
        end.kind = ReadEndKind::Cancelled;
        session_.runLog().Add(head + "  读取已取消（程序正在关闭）");
        emit readEnded(end);
        return;
    }
    // A failed read keeps the list with its tracks, names and history: it is all the user has.
    if (ReadFailed(result.read.outcome)) {
        end.kind = ReadEndKind::Failed;
        // The message speaks of the draft that failed; it says which one the list still shows.
        if (session_.source.currentTrack > 0 || session_.list.RowCount() > 0) {
            session_.windowReporter().ShowOnly(result.lastReport + "；列表仍是" +
                                               session_.MessageHead());
        }
        emit readEnded(end);
        return;
    }
    // Edits may have been made since the timer asked (an open edit is committed when a read
    // starts): the newer version waits for the user's word.
    if (request.byTimer && session_.HasUnsavedEdits()) {
        end.kind = ReadEndKind::Held;
        session_.runLog().Add(head + "  已读取，列表有未保存的修改，未替换");
        emit readEnded(end);
        return;
    }
    SourceState& source = session_.source;
    source.sourcePrefix = SourcePrefixOf(request.kind);
    source.currentDraftName = request.name;
    if (request.kind == SourceKind::Draft) {
        source.currentDraftFile = request.path;
        session_.listDraftFile = request.path;
        session_.listDraftName = request.name;
    } else {
        session_.listDraftFile.clear();
        session_.listDraftName.clear();
    }
    const int tracks = result.read.store.Count();
    int changed = 0;
    if (result.read.outcome == ReadOutcome::Tracks && applyRulesAfterRead) {
        changed = applyRulesAfterRead(result.read.store);
    }
    end.range = ApplyReadResult(std::move(result.read), source, session_.list);
    session_.history().Clear();
    session_.MarkAllSaved();
    end.kind = ReadEndKind::Replaced;
    if (tracks == 0) {
        session_.runLog().Add(result.lastReport); // "无字幕工程" is this read's outcome
    } else {
        LogRead(end, result, tracks);
    }
    if (changed > 0) {
        session_.Report(head + "  已按批量修改规则修改" + std::to_string(changed) + "处");
    }
    emit readEnded(end);
}

void ReadController::LogRead(const ReadEnd& end, const WorkerResult& result, int tracks) {
    const std::string head = SourcePrefixOf(end.source) + end.name;
    session_.Report(head + "  读取成功：" + std::to_string(tracks) + "条字幕轨，共" +
                    std::to_string(result.rows) + "行，用时" + std::to_string(result.elapsedMs) +
                    "毫秒");
}

} // namespace vorlane
