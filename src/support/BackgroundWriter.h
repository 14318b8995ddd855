#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/Files.h"

namespace vorlane {

// Writes a file being made (an AtomicFileWriter's temporary file) on a thread of its own, in
// order: pieces of finished text handed over, and parts the thread makes itself. Meanwhile the
// caller goes on with its work, so on two cores the making of a long text and its writing
// overlap. The caller's thread touches the file only while this thread is idle (Finish,
// Restart).
class BackgroundWriter {
public:
    using Part = std::function<void(std::string&)>;

    // `first` runs on the writer's thread before anything else, and always runs.
    BackgroundWriter(AtomicFileWriter& file, std::size_t pieceSize, std::function<void()> first);
    ~BackgroundWriter();

    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Queues what `text` holds, leaving it empty (with a spare buffer's room). Waits while
    // much is queued already, so memory stays bounded.
    void Write(std::string& text);

    // Queues a part, made on this writer's thread when its turn comes.
    void Make(Part part);

    // For parts being made: hands on what they wrote once it makes a piece.
    void Flush(std::string& out);

    // Drops everything queued and waits until nothing is being made or written.
    void Quiet();

    // Drops everything queued and empties the file, which is written again from its start.
    void Restart();

    // Waits until everything queued is written. What went wrong making a part (memory running
    // out) comes out here, as it would have where the part was asked for.
    void Finish();

private:
    static constexpr std::size_t kMostQueued = std::size_t{32} << 20;

    struct Job {
        std::string text;
        Part part;
    };

    void Run();
    // With the lock held.
    void DropQueued();
    void Recycle(std::string& text);

    AtomicFileWriter& file_;
    const std::size_t pieceSize_;
    std::function<void()> first_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    std::vector<std::string> spare_;
    std::size_t queuedBytes_ = 0;
    bool busy_ = true; // from the start, while `first` runs
    bool stop_ = false;
    std::exception_ptr failure_;
    std::thread thread_; // last: starts once everything above is ready
};

} // namespace vorlane
