#include "drafts/ui/ReadController.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>
#include <new>

#include "editing/EditHistory.h"
#include "ui/AppSession.h"
#include "ui/QtText.h"

namespace vorlane {

ReadController::ReadController(AppSession& session, QObject* parent)
    : QObject(parent), session_(session), reader_(ReadDraftFile),
      queue_(std::make_unique<ReadQueue>([this](const ReadRequest& r) { RunOnWorker(r); })) {
    qRegisterMetaType<vorlane::TrackRange>();
}

ReadController::~ReadController() {
    queue_.reset(); // finishes the running read; its posted results die with this object
}

void ReadController::SetDocumentReader(DocumentReader reader) {
    queue_->WaitIdle(); // the worker reads reader_ without a lock
    reader_ = reader ? std::move(reader) : DocumentReader(ReadDraftFile);
}

void ReadController::StartRead(SourceKind kind, const std::string& path, const std::string& name,
                               bool byTimer) {
    ++unapplied_;
    if (!queue_->StartRead({kind, path, name, byTimer})) {
        --unapplied_; // the same read already waits
    }
}

bool ReadController::Busy() const {
    return unapplied_ > 0 || queue_->Busy();
}

void ReadController::WaitIdle() {
    while (Busy()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

void ReadController::WhenIdle(std::function<void()> then) {
    waiting_.push_back(std::move(then));
    RunWaitingSteps();
}

void ReadController::RunWaitingSteps() {
    // Idle is every read asked for taken in: the worker's queue may still be winding down
    // after it posted the last result.
    while (unapplied_ == 0 && !waiting_.empty()) {
        std::function<void()> step = std::move(waiting_.front());
        waiting_.pop_front();
        step();
    }
}

void ReadController::RunOnWorker(const ReadRequest& request) {
    const std::string head = SourcePrefixOf(request.kind) + request.name;
    QMetaObject::invokeMethod(
        this, [this] { emit readStarted(); }, Qt::QueuedConnection);
    auto result = std::make_shared<DraftReadResult>();
    // Whatever the read does, its finish is posted: the window re-enables the list and a
    // close waiting for the read goes on.
    try {
        session_.reports().Report(head + "  读取中");
        *result = reader_(request.path, head, session_.reports());
    } catch (const std::bad_alloc&) {
        *result = DraftReadResult{ReadOutcome::Unreadable, {}};
        session_.reports().Report(head + "  读取失败(内存不足)，列表未改变");
    } catch (const std::exception& e) {
        *result = DraftReadResult{ReadOutcome::Unreadable, {}};
        session_.reports().Report(head + "  读取失败(" + e.what() + ")，列表未改变");
    } catch (...) {
        *result = DraftReadResult{ReadOutcome::Unreadable, {}};
        session_.reports().Report(head + "  读取失败，列表未改变");
    }
    QMetaObject::invokeMethod(
        this, [this, request, result] { Finish(request, std::move(*result)); },
        Qt::QueuedConnection);
}

void ReadController::Finish(const ReadRequest& request, DraftReadResult result) {
    Apply(request, std::move(result));
    RunWaitingSteps();
}

void ReadController::Apply(const ReadRequest& request, DraftReadResult result) {
    --unapplied_;
    // A failed read keeps the list with its tracks, names and history: it is all the user has.
    if (ReadFailed(result.outcome)) {
        emit readKept();
        return;
    }
    // Edits may have been made since the timer asked (an open edit is committed when a read
    // starts): the newer version waits for the user's word.
    if (request.byTimer && session_.HasUnsavedEdits()) {
        emit readKept();
        emit timerReadHeld(ToQt(request.path), ToQt(request.name));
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
    if (result.outcome == ReadOutcome::Tracks && applyRulesAfterRead) {
        applyRulesAfterRead(result.store);
    }
    const TrackRange range = ApplyReadResult(std::move(result), source, session_.list);
    session_.history().Clear();
    session_.MarkAllSaved();
    emit readFinished(range);
}

} // namespace vorlane
