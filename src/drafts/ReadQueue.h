#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "core/TrackStore.h"

namespace vorlane {

// One request to read a source: what StartRead hands the worker (its own copies).
struct ReadRequest {
    SourceKind kind = SourceKind::Draft;
    std::string path;     // the timeline document or the dropped JSON file
    std::string name;     // CurrentDraftName for the messages of this read
    bool byTimer = false; // started by the read timer, not asked for by the user

    bool operator==(const ReadRequest&) const = default;
};

// Runs reads one at a time on a single worker thread, in the order they were requested.
// A request made while a read runs waits its turn; a request equal to one that is already
// waiting is dropped, since that waiting read will show the same source (the running read
// does not count: its file may have changed since it was opened). Thread-safe.
class ReadQueue {
public:
    using ReadFunction = std::function<void(const ReadRequest&)>;

    explicit ReadQueue(ReadFunction read);
    // Finishes the running read; waiting requests are dropped.
    ~ReadQueue();
    ReadQueue(const ReadQueue&) = delete;
    ReadQueue& operator=(const ReadQueue&) = delete;

    // Queues a read and returns at once. False when an equal request was already waiting.
    bool StartRead(ReadRequest request);

    // Blocks until no read runs and none waits.
    void WaitIdle();

    // True while a read runs or waits.
    bool Busy() const;

private:
    void Run();

    ReadFunction read_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<ReadRequest> waiting_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread worker_; // last: starts after the members it uses
};

} // namespace vorlane
