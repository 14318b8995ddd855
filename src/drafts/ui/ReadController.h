#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <memory>

#include "drafts/DraftReader.h"
#include "drafts/ReadQueue.h"

namespace vorlane {

class AppSession;

// Runs reads of drafts and dropped JSON files on one worker thread, one at a time and in the
// order they were asked for, and hands every change of the window's state to the window
// thread in the order the read makes it: the start (list disabled), the reports, then the
// finished tracks. The list shown is replaced only by a read that succeeded, and a read the
// timer started never replaces a list holding unsaved edits.
class ReadController final : public QObject {
    Q_OBJECT

public:
    explicit ReadController(AppSession& session, QObject* parent = nullptr);
    ~ReadController() override;

    // Queues a read and returns at once. The request carries its own copies of the path and
    // the name; the source's name and document follow only when the read succeeds.
    void StartRead(SourceKind kind, const std::string& path, const std::string& name,
                   bool byTimer = false);

    // True while a read runs or waits.
    bool Busy() const;

    // Blocks until every queued read is done and applied, handling the window's events
    // meanwhile (for tests; the window itself queues its next step with WhenIdle).
    void WaitIdle();

    // Runs `then` on the window thread once every read asked for so far is applied: at once
    // when none is, else right after the last one's result is taken in, from the event loop
    // itself, never from inside a wait. Steps run in the order they were queued; a step that
    // starts a read holds back the steps after it until that read is applied too.
    void WhenIdle(std::function<void()> then);

    // Runs on the window thread after the tracks are in the store and before the first track
    // is shown: the batch rules that apply after every read.
    std::function<void(TrackStore&)> applyRulesAfterRead;

    // Reads one document on the worker (the draft reader; tests put in one that fails).
    using DocumentReader = std::function<DraftReadResult(
        const std::string& path, const std::string& head, ReportSink& reports)>;
    void SetDocumentReader(DocumentReader reader);

signals:
    // The read began: the list must be disabled until it ends.
    void readStarted();
    // The read replaced the list and its first track is shown (range.current 0 when it had
    // none).
    void readFinished(const vorlane::TrackRange& range);
    // The read ended without touching the list (it failed, or it was held back): the list,
    // its tracks and its history are as they were.
    void readKept();
    // A read of the timer found a newer version of a draft while the list held unsaved edits;
    // it was not taken in.
    void timerReadHeld(const QString& path, const QString& name);

private:
    void RunOnWorker(const ReadRequest& request);
    void Finish(const ReadRequest& request, DraftReadResult result);
    void Apply(const ReadRequest& request, DraftReadResult result);
    void RunWaitingSteps();

    AppSession& session_;
    DocumentReader reader_;
    std::unique_ptr<ReadQueue> queue_;
    int unapplied_ = 0; // reads asked for whose results the window has not taken in
    std::deque<std::function<void()>> waiting_; // steps queued by WhenIdle
};

} // namespace vorlane

Q_DECLARE_METATYPE(vorlane::TrackRange)
