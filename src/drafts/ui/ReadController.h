#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "drafts/DraftReader.h"
#include "drafts/ReadQueue.h"

namespace vorlane {

class AppSession;

// Runs reads of drafts and dropped JSON files on one worker thread, one at a time and in the
// order they were asked for, and hands every change of the window's state to the window
// thread in the order the read makes it: the start (list cleared, prefix set), the reports,
// then the finished tracks.
class ReadController final : public QObject {
    Q_OBJECT

public:
    explicit ReadController(AppSession& session, QObject* parent = nullptr);
    ~ReadController() override;

    // Queues a read and returns at once. The caller has set CurrentDraftName (and, for a
    // draft, CurrentDraftFile); the request carries its own copies.
    void StartRead(SourceKind kind, const std::string& path, const std::string& name);

    // True while a read runs or waits.
    bool Busy() const;

    // Blocks until every queued read is done and applied (used at shutdown and by tests; the
    // window's events keep being handled meanwhile).
    void WaitIdle();

    // Runs on the window thread after the tracks are in the store and before the first track
    // is shown: the batch rules that apply after every read.
    std::function<void(TrackStore&)> applyRulesAfterRead;

signals:
    // The read began: the list is empty and must be disabled.
    void readStarted();
    // The read ended and its first track is shown (range.current 0 when it had none).
    void readFinished(const vorlane::TrackRange& range);

private:
    void RunOnWorker(const ReadRequest& request);
    void Finish(DraftReadResult result);

    AppSession& session_;
    std::unique_ptr<ReadQueue> queue_;
    int unapplied_ = 0; // reads finished on the worker whose results the window has not taken
};

} // namespace vorlane

Q_DECLARE_METATYPE(vorlane::TrackRange)
