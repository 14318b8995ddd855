/*
 * Runs a queue of jobs on one thread: callers push texts or parts under mutex_, and Run pops them
 * one at a time and appends the result to the file outside the lock. One condition variable,
 * changed_, serves several kinds of waiters, so changes are announced with notify_all. Buffers
 * circulate: a written text's storage goes to spare_ and returns to a later Write.
 */
#include "support/BackgroundWriter.h"

#include <algorithm>
#include <utility>

namespace vorlane {

BackgroundWriter::BackgroundWriter(AtomicFileWriter& file, std::size_t pieceSize,
                                   std::function<void()> first)
    : file_(file), pieceSize_(pieceSize), first_(std::move(first)), thread_([this] { Run(); }) {}

BackgroundWriter::~BackgroundWriter() {
    {
        std::lock_guard lock(mutex_);
        // Only queued jobs are dropped; one already running completes before join returns. The
        // emptied queue is also what lets Run leave, since it returns only when jobs_ is empty.
        DropQueued();
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void BackgroundWriter::Write(std::string& text) {
    if (text.empty()) {
        return;
    }
    std::unique_lock lock(mutex_);
    // The limit is tested before the text is added, so one text may take the queue past it, and an
    // oversized text can't wait for ever.
    changed_.wait(lock, [&] { return queuedBytes_ <= kMostQueued; });
    queuedBytes_ += text.size();
    Job& job = jobs_.emplace_back();
    job.text.swap(text);
    if (!spare_.empty()) {
        text.swap(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    changed_.notify_all();
}

void BackgroundWriter::Make(Part part) {
    {
        std::lock_guard lock(mutex_);
        jobs_.emplace_back().part = std::move(part);
    }
    changed_.notify_all();
}

void BackgroundWriter::Flush(std::string& out) {
    if (out.size() >= pieceSize_) {
        file_.Append(out); // a failure shows when the file is committed
        out.clear();
    }
}

void BackgroundWriter::Quiet() {
    std::unique_lock lock(mutex_);
    DropQueued();
    changed_.wait(lock, [&] { return !busy_; });
}

void BackgroundWriter::Restart() {
    Quiet();
    std::lock_guard lock(mutex_);
    file_.Rewind(); // a part that failed before stays failed: Finish tells it
}

void BackgroundWriter::Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_.empty() && !busy_; });
    if (failure_) {
        // The exchange clears failure_, so a failure is thrown once and later jobs are written
        // again.
        std::rethrow_exception(std::exchange(failure_, nullptr));
    }
}

void BackgroundWriter::Run() {
    std::exception_ptr firstFailure;
    try {
        first_();
    } catch (...) {
        firstFailure = std::current_exception();
    }
    {
        std::lock_guard lock(mutex_);
        failure_ = firstFailure;
        busy_ = false;
    }
    changed_.notify_all();
    std::string made;
    for (;;) {
        Job job;
        bool failed = false;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !jobs_.empty(); });
            if (jobs_.empty()) {
                return;
            }
            job = std::move(jobs_.front());
            jobs_.pop_front();
            busy_ = true;
            failed = failure_ != nullptr;
        }
        try {
            if (failed) {
                // After a failure nothing more is written: the file fails as a whole.
            } else if (job.part) {
                made.clear();
                job.part(made);
                // Only what the part left since its last Flush; earlier pieces are already in the
                // file.
                file_.Append(made);
            } else {
                file_.Append(job.text);
            }
        } catch (...) {
            std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            DropQueued();
        }
        {
            std::lock_guard lock(mutex_);
            // If the job threw, DropQueued has already zeroed the count, and a plain subtraction
            // would wrap round.
            queuedBytes_ -= std::min(queuedBytes_, job.text.size());
            Recycle(job.text);
            busy_ = false;
        }
        changed_.notify_all();
    }
}

void BackgroundWriter::DropQueued() {
    for (Job& job : jobs_) {
        Recycle(job.text);
    }
    jobs_.clear();
    queuedBytes_ = 0;
}

void BackgroundWriter::Recycle(std::string& text) {
    if (text.capacity() >= pieceSize_ && spare_.size() < 4) {
        text.clear();
        spare_.push_back(std::move(text));
    }
}

} // namespace vorlane
