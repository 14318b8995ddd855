#pragma once

#include <QObject>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

#include "drafts/DraftReader.h"
#include "drafts/ReadQueue.h"

namespace vorlane {

class AppSession;

// How a read ended, for everyone who waits on it.
enum class ReadEndKind {
    Replaced,  // the read replaced the list (range says what is shown)
    Failed,    // the source could not be read (or the reader threw): the list is as it was
    Held,      // a read of the timer found unsaved edits: the newer version waits
    Cancelled, // the read was dropped before it ran (the window is closing)
};

// The end of one read: every read asked for ends with exactly one.
struct ReadEnd {
    ReadEndKind kind = ReadEndKind::Replaced;
    TrackRange range; // the shown track's range (Replaced only)
    SourceKind source = SourceKind::Draft;
    std::string path; // the document read
    std::string name; // its name as the messages give it
    bool byTimer = false;
};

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
    // is shown: the batch rules that apply after every read. Gives the number of texts they
    // changed, which the read announces.
    std::function<int(TrackStore&)> applyRulesAfterRead;

    // Reads not started yet end as cancelled, without reading (the window is closing).
    void CancelPending();

    // Reads one document on the worker (the draft reader; tests put in one that fails).
    using DocumentReader = std::function<DraftReadResult(
        const std::string& path, const std::string& head, ReportSink& reports)>;
    void SetDocumentReader(DocumentReader reader);

signals:
    // The read began: the list must be disabled until it ends.
    void readStarted();
    // The one end of every read, whatever its outcome: the list and the draft table are
    // enabled again and a batch moves on. Only a Replaced end changed the list.
    void readEnded(const vorlane::ReadEnd& end);

private:
    struct WorkerResult {
        DraftReadResult read;
        bool cancelled = false;
        int rows = 0;            // rows of all tracks read
        long long elapsedMs = 0; // the read on the worker
        std::string lastReport;  // the read's last outcome as reported
    };
    void RunOnWorker(const ReadRequest& request);
    void Finish(const ReadRequest& request, WorkerResult result);
    void Apply(const ReadRequest& request, WorkerResult result);
    void LogRead(const ReadEnd& end, const WorkerResult& result, int tracks);
    void RunWaitingSteps();

    AppSession& session_;
    DocumentReader reader_;
    std::unique_ptr<ReadQueue> queue_;
    int unapplied_ = 0; // reads asked for whose results the window has not taken in
    std::deque<std::function<void()>> waiting_; // steps queued by WhenIdle
    std::atomic<bool> cancelPending_{false};
};

} // namespace vorlane

Q_DECLARE_METATYPE(vorlane::TrackRange)
Q_DECLARE_METATYPE(vorlane::ReadEnd)
