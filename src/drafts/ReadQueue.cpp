/*
 * One mutex guards the deque and both flags. StartRead pushes under it and signals wake_; Run pops
 * the front, gives up the lock for the read itself, then retakes it to clear running_. WaitIdle
 * sleeps on idle_, signalled once nothing is left waiting.
 */
#include "drafts/ReadQueue.h"

#include <algorithm>

namespace vorlane {

ReadQueue::ReadQueue(ReadFunction read) : read_(std::move(read)), worker_([this] { Run(); }) {}

ReadQueue::~ReadQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // Run leaves on stopping_ without draining the deque, and WaitIdle's condition needs it
        // empty.
        waiting_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

bool ReadQueue::StartRead(ReadRequest request) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || std::find(waiting_.begin(), waiting_.end(), request) != waiting_.end()) {
            return false;
        }
        waiting_.push_back(std::move(request));
    }
    wake_.notify_one();
    return true;
}

void ReadQueue::WaitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !running_ && waiting_.empty(); });
}

bool ReadQueue::Busy() const {
    std::lock_guard lock(mutex_);
    return running_ || !waiting_.empty();
}

void ReadQueue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) {
            break;
        }
        ReadRequest request = std::move(waiting_.front());
        waiting_.pop_front();
        // Set before the lock is released, so Busy and WaitIdle never take the popped request for
        // finished work.
        running_ = true;
        lock.unlock();
        try {
            read_(request);
        } catch (...) {
            // A read reports its own outcome; one that throws must not end the reading
            // thread, or every later request would wait forever.
        }
        lock.lock();
        running_ = false;
        if (waiting_.empty()) {
            idle_.notify_all();
        }
    }
    running_ = false;
    idle_.notify_all();
}

} // namespace vorlane
