#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vorlane {

// How a job ended.
enum class JobEnd {
    Finished,  // it ran to its end
    Failed,    // it threw: the error says what
    Cancelled, // it was cancelled before it began, or it saw the cancel and stopped early
};

// What a running job sees of its runner: whether it was asked to stop, and a way to tell the
// window how far it got.
class JobControl {
public:
    // True once the job was cancelled. A job asks only where stopping leaves everything whole;
    // a job that saw true ends as Cancelled.
    bool CancelRequested();
    // A milestone reached: handed to the job's progress step on the window thread, in order,
    // before its end.
    void Progress(std::string text);

private:
    friend class JobRunner;
    struct State;
    explicit JobControl(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// One piece of long work: `run` on the runner's worker thread, everything else on the window
// thread.
struct Job {
    std::function<void(JobControl&)> run;
    std::function<void(const std::string&)> progress;
    // The job's end, after every progress step it made. Not called for jobs still waiting
    // when the runner goes.
    std::function<void(JobEnd end, const std::string& error)> finished;
    // A job whose key equals that of a job still waiting is dropped (empty: never dropped).
    std::string key;
};

// Runs jobs on one worker thread of its own, one at a time, in the order they were started,
// and hands their progress and ends to the window thread as queued calls, so nothing a job
// does reaches a widget from its thread. The window never waits for a job: it queues what
// follows with WhenIdle. Lanes of work that may overlap (reads, draft writes, migrations)
// each have a runner.
class JobRunner final : public QObject {
    Q_OBJECT

public:
    explicit JobRunner(QObject* parent = nullptr);
    ~JobRunner() override;

    // Drops the jobs still waiting and blocks until the running one returns (its end is not
    // delivered any more); no job starts after. For the window's teardown, once its shutdown
    // let every job it cares about end.
    void Stop();

    // Queues a job and returns at once (window thread only); its id, or 0 when an equal key
    // already waits or the runner was stopped.
    int Start(Job job);
    // Asks the job to stop: a waiting one never runs, a running one sees CancelRequested.
    void Cancel(int id);
    void CancelAll();

    // While held, no job begins (the one running goes on): a migration holds the reads and
    // the writes of drafts it moves.
    void SetHeld(bool held);

    // True from a job's start until its end has been delivered.
    bool Busy() const { return undelivered_ > 0; }

    // Runs `then` on the window thread once every job started so far has ended: at once when
    // none is busy, else from the event loop right after the last end is delivered. Steps run
    // in the order they were queued; a step that starts a job holds back the steps after it.
    void WhenIdle(std::function<void()> then);

private:
    struct Entry {
        int id = 0;
        Job job;
        std::shared_ptr<JobControl::State> state;
    };
    void Work();
    void RunOne(Entry entry);
    void Deliver(const std::function<void()>& step);
    void RunWaitingSteps();

    int nextId_ = 1;
    int undelivered_ = 0; // window thread
    std::deque<std::function<void()>> idleSteps_;
    std::shared_ptr<JobControl::State> running_; // guarded by mutex_

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Entry> waiting_;
    bool held_ = false;
    bool stopping_ = false;
    std::thread worker_; // last: starts once everything above exists
};

} // namespace vorlane
