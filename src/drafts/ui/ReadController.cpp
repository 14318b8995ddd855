#include "drafts/ui/ReadController.h"

#include <QCoreApplication>
#include <QThread>

#include "editing/EditHistory.h"
#include "gui/AppSession.h"

namespace vorlane {

ReadController::ReadController(AppSession& session, QObject* parent)
    : QObject(parent), session_(session),
      queue_(std::make_unique<ReadQueue>([this](const ReadRequest& r) { RunOnWorker(r); })) {
    qRegisterMetaType<vorlane::TrackRange>();
}

ReadController::~ReadController() {
    queue_.reset(); // finishes the running read; its posted results die with this object
}

void ReadController::StartRead(SourceKind kind, const std::string& path, const std::string& name) {
    ++unapplied_;
    if (!queue_->StartRead({kind, path, name})) {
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

void ReadController::RunOnWorker(const ReadRequest& request) {
    const std::string prefix = SourcePrefixOf(request.kind);
    const std::string head = prefix + request.name;
    QMetaObject::invokeMethod(
        this,
        [this, prefix] {
            session_.source.sourcePrefix = prefix;
            session_.list.Clear();
            emit readStarted();
        },
        Qt::QueuedConnection);
    session_.reports().Report(head + "  读取中");
    auto result =
        std::make_shared<DraftReadResult>(ReadDraftFile(request.path, head, session_.reports()));
    QMetaObject::invokeMethod(
        this, [this, result] { Finish(std::move(*result)); }, Qt::QueuedConnection);
}

void ReadController::Finish(DraftReadResult result) {
    --unapplied_;
    if (result.outcome == ReadOutcome::Tracks && applyRulesAfterRead) {
        applyRulesAfterRead(result.store);
    }
    const TrackRange range = ApplyReadResult(std::move(result), session_.source, session_.list);
    session_.history().Clear();
    emit readFinished(range);
}

} // namespace vorlane
