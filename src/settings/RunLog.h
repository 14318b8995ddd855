#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace vorlane {

// The run log "run.log": one GBK line per report (date-time text, three spaces, the message,
// CR LF), oldest first: new lines are appended, so a report never costs a rewrite of the file.
// Lines are queued and a background writer appends each burst in one write; Add never blocks on
// the disk. Past its size bound the log becomes "run.old.log" (replacing the one before) and a
// new one begins, so at most two bounds' worth is kept. A log that cannot be written is skipped
// silently and tried again with the next batch.
class RunLog {
public:
    // Past this size the log is moved aside as the older log and a new one begins.
    static constexpr std::size_t kDefaultMaxBytes = 4 * 1024 * 1024;
    // While the file keeps failing to be written, at most this many lines wait in memory; the
    // oldest go first.
    static constexpr std::size_t kDefaultMaxQueuedLines = 100000;

    explicit RunLog(std::string path, std::size_t maxBytes = kDefaultMaxBytes,
                    std::size_t maxQueuedLines = kDefaultMaxQueuedLines);
    // Writes what is still queued, then stops the writer.
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    // Queues the line for a report made now, or at the given local time.
    void Add(std::string_view message);
    void Add(std::string_view message, const std::tm& when);

    // Returns once every line queued before the call has been written (or the attempt to
    // write it has failed).
    void Flush();

    const std::string& path() const { return path_; }

    // Where the log goes once it is full: "run.old.log" beside "run.log".
    static std::string OlderLogPath(std::string_view path);

private:
    // Queues a line (with mutex_ held); true when the writer may be asleep and must be woken.
    bool Enqueue(std::string_view timeText, std::string_view message);
    void WriteLoop();
    bool WriteBatch(const std::deque<std::string>& batch);
    void Rotate() const;
    void DropOverflow();

    const std::string path_;
    const std::size_t maxBytes_;
    const std::size_t maxQueuedLines_;

    std::mutex mutex_;
    std::condition_variable wake_;    // the writer waits here for lines, a flush or the end
    std::condition_variable done_;    // Flush waits here for the writer's progress
    std::deque<std::string> pending_; // oldest first, UTF-8, without line end
    std::time_t textTime_ = 0;        // the second timeText_ was made for
    std::string timeText_;
    std::uint64_t queued_ = 0;    // lines ever queued
    std::uint64_t attempted_ = 0; // lines the writer has tried to write
    bool flushWanted_ = false;
    bool failing_ = false;
    bool orderChecked_ = false; // writer thread only
    bool stopping_ = false;
    std::thread writer_; // last member: starts once everything above exists
};

} // namespace vorlane
