/*
 * Runs queued jobs one after another on a worker thread and posts their progress and ends to the
 * runner's own thread. Start appends an entry under the mutex and wakes Work, which takes the
 * front one and runs it with the mutex released. A cancel is a flag in a state object shared by
 * the entry, the running job and its posted progress calls. Each accepted job raises undelivered_
 * until its end is delivered, and idle steps run only while that count is zero.
 */
#include "ui/JobRunner.h"

#include <exception>
#include <new>

namespace vorlane {

struct JobControl::State {
    int id = 0;
    std::atomic<bool> cancel{false};
    bool sawCancel = false; // worker only
    JobRunner* runner = nullptr;
    std::function<void(const std::string&)> progress;
};

bool JobControl::CancelRequested() {
    // Only a job that asks can see the cancel: one that never asks and returns normally still ends
    // as Finished.
    if (state_->cancel.load()) {
        state_->sawCancel = true;
    }
    return state_->sawCancel;
}

void JobControl::Progress(std::string text) {
    if (!state_->progress) {
        return;
    }
    // The queued call holds its own reference to the state, so the progress function outlives the
    // entry, which the worker drops when RunOne returns.
    QMetaObject::invokeMethod(
        state_->runner, [state = state_, text = std::move(text)] { state->progress(text); },
        Qt::QueuedConnection);
}

JobRunner::JobRunner(QObject* parent) : QObject(parent), worker_([this] { Work(); }) {}

JobRunner::~JobRunner() {
    Stop();
}

void JobRunner::Stop() {
    // After an explicit Stop the destructor calls this again; the thread is then already joined
    // and nothing is left to do.
    if (!worker_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiting_.clear();
        if (running_) {
            running_->cancel = true;
        }
    }
    wake_.notify_all();
    // Joined with the mutex released, because Work must take it again after its job before it can
    // see stopping_.
    worker_.join();
}

int JobRunner::Start(Job job) {
    Entry entry;
    int id = 0;
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return 0;
        }
        if (!job.key.empty()) {
            for (const Entry& waiting : waiting_) {
                // Only waiting jobs count: a key may be queued again while its job runs, or when
                // the waiting one was cancelled.
                if (waiting.job.key == job.key && !waiting.state->cancel) {
                    return 0;
                }
            }
        }
        id = nextId_++;
        entry.id = id;
        entry.state = std::make_shared<JobControl::State>();
        entry.state->id = entry.id;
        entry.state->runner = this;
        // Copied into the state before the move below takes the job's contents.
        entry.state->progress = job.progress;
        entry.job = std::move(job);
        waiting_.push_back(std::move(entry));
        ++undelivered_;
    }
    wake_.notify_one();
    return id;
}

void JobRunner::Cancel(int id) {
    std::lock_guard lock(mutex_);
    if (running_ && running_->id == id) {
        running_->cancel = true;
    }
    for (Entry& waiting : waiting_) {
        if (waiting.id == id) {
            // The entry stays in the queue, so its turn still comes and its end is delivered as
            // Cancelled.
            waiting.state->cancel = true;
        }
    }
}

void JobRunner::CancelAll() {
    std::lock_guard lock(mutex_);
    if (running_) {
        running_->cancel = true;
    }
    for (Entry& waiting : waiting_) {
        waiting.state->cancel = true;
    }
}

void JobRunner::SetHeld(bool held) {
    {
        std::lock_guard lock(mutex_);
        held_ = held;
    }
    wake_.notify_all();
}

void JobRunner::WhenIdle(std::function<void()> then) {
    idleSteps_.push_back(std::move(then));
    RunWaitingSteps();
}

void JobRunner::RunWaitingSteps() {
    while (undelivered_ == 0 && !idleSteps_.empty()) {
        // Taken out of the queue before the call, since a step may call WhenIdle and enter this
        // loop again.
        std::function<void()> step = std::move(idleSteps_.front());
        idleSteps_.pop_front();
        step();
    }
}

void JobRunner::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        // A cancelled job ends at once, held or not: nothing of it runs.
        wake_.wait(lock, [this] {
            return stopping_ ||
                   (!waiting_.empty() && (!held_ || waiting_.front().state->cancel.load()));
        });
        if (stopping_) {
            break;
        }
        Entry entry = std::move(waiting_.front());
        waiting_.pop_front();
        // Set under the same lock as the removal from waiting_, so Cancel finds the job in one
        // place or the other.
        running_ = entry.state;
        lock.unlock();
        RunOne(std::move(entry));
        lock.lock();
        running_.reset();
    }
}

void JobRunner::RunOne(Entry entry) {
    JobEnd end = JobEnd::Finished;
    std::string error;
    JobControl control(entry.state);
    if (entry.state->cancel) {
        end = JobEnd::Cancelled;
    } else {
        try {
            entry.job.run(control);
        } catch (const std::bad_alloc&) {
            end = JobEnd::Failed;
            error = "内存不足";
        } catch (const std::exception& e) {
            end = JobEnd::Failed;
            error = e.what();
        } catch (...) {
            end = JobEnd::Failed;
            error = "未知错误";
        }
        // A thrown error wins: a job that saw the cancel and then threw ends as Failed.
        if (end == JobEnd::Finished && entry.state->sawCancel) {
            end = JobEnd::Cancelled;
        }
    }
    // Posted after every progress step of the job, so it is delivered after them.
    Deliver([finished = std::move(entry.job.finished), end, error] {
        if (finished) {
            finished(end, error);
        }
    });
}

void JobRunner::Deliver(const std::function<void()>& step) {
    QMetaObject::invokeMethod(
        this,
        [this, step] {
            // Lowered before the step, so the end of the last job already finds the runner idle.
            // If that end starts a new job, the count goes 1, 0, 1 and the idle steps keep
            // waiting.
            --undelivered_;
            step();
            RunWaitingSteps();
        },
        Qt::QueuedConnection);
}

} // namespace vorlane
