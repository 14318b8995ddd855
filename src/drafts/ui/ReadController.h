#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

#include "core/TrackStore.h"
#include "drafts/DraftReader.h"
#include "ui/JobRunner.h"

namespace vorlane {

// One request to read a source: what StartRead hands the worker (its own copies).
struct ReadRequest {
    SourceKind kind = SourceKind::Draft;
    std::string path;     // the timeline document or the dropped JSON file
    std::string name;     // CurrentDraftName for the messages of this read
    bool byTimer = false; // started by the read timer, not asked for by the user
};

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

// Runs reads of drafts and dropped JSON files as jobs of one runner, one at a time and in the
// order they were asked for (a read equal to one still waiting is dropped: that one will show
// the same source), and hands every change of the window's state to the window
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

    // While held, queued reads wait and none begins (the running one goes on): nothing reads a
    // draft a migration is moving.
    void SetHeld(bool held);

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
    void RunOnWorker(const ReadRequest& request, const DocumentReader& reader, WorkerResult& result,
                     JobControl& control);
    void Apply(const ReadRequest& request, WorkerResult result);
    void LogRead(const ReadEnd& end, const WorkerResult& result, int tracks);

    AppSession& session_;
    DocumentReader reader_;
    std::atomic<bool> cancelPending_{false};
    std::unique_ptr<JobRunner> jobs_; // last: its worker stops before the members it uses go
};

} // namespace vorlane

Q_DECLARE_METATYPE(vorlane::TrackRange)
Q_DECLARE_METATYPE(vorlane::ReadEnd)
