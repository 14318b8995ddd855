#include "settings/RunLog.h"

#include "core/DateTimeText.h"
#include "support/Files.h"
#include "support/Gbk.h"
#include "support/System.h"

#include <chrono>
#include <iterator>

namespace vorlane {
namespace {

// How long the writer waits after the first line of a burst for more to join the batch.
constexpr std::chrono::milliseconds kBatchDelay{250};
// How long it waits before trying a failed batch again when no new report comes.
constexpr std::chrono::milliseconds kRetryDelay{1000};

constexpr std::string_view kLineEnd = "\r\n";

} // namespace

RunLog::RunLog(std::string path, std::size_t maxBytes, std::size_t maxQueuedLines)
    : path_(std::move(path)), maxBytes_(maxBytes), maxQueuedLines_(maxQueuedLines),
      writer_([this] { WriteLoop(); }) {}

RunLog::~RunLog() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
}

void RunLog::Add(std::string_view message) {
    bool wake = false;
    {
        // The time is taken under the lock so that a line never carries an earlier time than
        // the line queued before it. A burst shares the text of its second.
        std::lock_guard lock(mutex_);
        const std::time_t now = std::time(nullptr);
        if (now != textTime_ || timeText_.empty()) {
            timeText_ = DateTimeText(sys::LocalTime(now));
            textTime_ = now;
        }
        wake = Enqueue(timeText_, message);
    }
    if (wake) {
        wake_.notify_one();
    }
}

void RunLog::Add(std::string_view message, const std::tm& when) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        wake = Enqueue(DateTimeText(when), message);
    }
    if (wake) {
        wake_.notify_one();
    }
}

bool RunLog::Enqueue(std::string_view timeText, std::string_view message) {
    // The writer sleeps only when it has seen every line queued so far; lines that join a
    // batch it is gathering or writing need no wake-up (one per line of a 40,000-segment read
    // would each cost it a context switch).
    const bool writerIdle = queued_ == attempted_;
    std::string line;
    line.reserve(timeText.size() + 3 + message.size());
    line.append(timeText).append("   ").append(message);
    pending_.push_back(std::move(line));
    ++queued_;
    DropOverflow();
    return writerIdle;
}

void RunLog::DropOverflow() {
    // Only a log that keeps failing lets the queue grow; a working one drains it every batch.
    while (failing_ && pending_.size() > maxQueuedLines_) {
        pending_.pop_front();
    }
}

void RunLog::Flush() {
    std::unique_lock lock(mutex_);
    const std::uint64_t target = queued_;
    if (attempted_ >= target) {
        return;
    }
    flushWanted_ = true;
    wake_.notify_one();
    done_.wait(lock, [&] { return attempted_ >= target; });
}

void RunLog::WriteLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        const auto hasWork = [&] { return stopping_ || flushWanted_ || queued_ > attempted_; };
        if (failing_) {
            wake_.wait_for(lock, kRetryDelay, hasWork);
        } else {
            wake_.wait(lock, hasWork);
        }
        if (pending_.empty()) {
            attempted_ = queued_;
            flushWanted_ = false;
            done_.notify_all();
            if (stopping_) {
                return;
            }
            continue;
        }
        if (!stopping_ && !flushWanted_) {
            wake_.wait_for(lock, kBatchDelay, [&] { return stopping_ || flushWanted_; });
        }
        flushWanted_ = false;
        std::deque<std::string> batch;
        batch.swap(pending_);
        const std::uint64_t upTo = queued_;

        lock.unlock();
        const bool written = WriteBatch(batch);
        lock.lock();

        failing_ = !written;
        if (!written) {
            // Back in front of anything queued meanwhile, so no line is lost or reordered.
            pending_.insert(pending_.begin(), std::make_move_iterator(batch.begin()),
                            std::make_move_iterator(batch.end()));
            DropOverflow();
        }
        attempted_ = upTo;
        done_.notify_all();
        if (stopping_ && !written) {
            return; // one last try at the end; the disk is failing
        }
    }
}

bool RunLog::WriteBatch(const std::deque<std::string>& batch) const {
    // The batch, newest line first, converted to GBK in one go: a read queues a line per
    // subtitle segment.
    std::string lines;
    for (auto line = batch.rbegin(); line != batch.rend(); ++line) {
        lines += *line;
        lines += kLineEnd;
    }
    std::string text = TextToGbk(lines);
    lines.clear();
    lines.shrink_to_fit();
    if (IsFile(path_)) {
        const auto old = ReadFileBytes(path_);
        if (!old) {
            return false; // rewriting it now would replace the old lines with the new ones only
        }
        text += *old;
    }
    if (text.size() > maxBytes_) {
        // Keep whole lines within the cap; the newest line stays even when it alone is larger.
        std::size_t end = maxBytes_ >= kLineEnd.size()
                              ? text.rfind(kLineEnd, maxBytes_ - kLineEnd.size())
                              : std::string::npos;
        if (end == std::string::npos) {
            end = text.find(kLineEnd);
        }
        text.resize(end + kLineEnd.size());
    }
    return WriteFileAtomic(path_, text);
}

} // namespace vorlane
