#include "settings/RunLog.h"

#include "core/DateTimeText.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "support/Gbk.h"
#include "support/System.h"

#include <array>
#include <chrono>
#include <iterator>
#include <optional>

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

namespace {

// The date and time a log line begins with, as numbers to compare (year first); nothing when
// the line does not begin with a date-time text.
std::optional<std::array<int, 6>> LineTime(std::string_view line) {
    static constexpr std::string_view kUnits[] = {"年", "月", "日", "时", "分", "秒"};
    std::array<int, 6> fields{};
    std::size_t at = 0;
    std::size_t unit = 0;
    while (unit < std::size(kUnits) && at < line.size()) {
        int value = 0;
        const std::size_t digits = at;
        while (at < line.size() && line[at] >= '0' && line[at] <= '9' && at - digits < 5) {
            value = value * 10 + (line[at] - '0');
            ++at;
        }
        if (at == digits) {
            break;
        }
        while (unit < std::size(kUnits) && !line.substr(at).starts_with(kUnits[unit])) {
            ++unit;
        }
        if (unit == std::size(kUnits)) {
            return std::nullopt;
        }
        fields[unit] = value;
        at += kUnits[unit].size();
        ++unit;
    }
    if (unit < 3) {
        return std::nullopt; // not even a date
    }
    return fields;
}

// True when the log holds lines newest first, as logs of earlier versions were written: its
// first line is later than its last.
bool HoldsNewestFirst(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    if (!bytes || bytes->empty()) {
        return false;
    }
    const std::string text = GbkToText(*bytes);
    const std::string_view all = text;
    const std::string_view first = all.substr(0, all.find(kLineEnd));
    std::string_view rest = all;
    if (rest.ends_with(kLineEnd)) {
        rest.remove_suffix(kLineEnd.size());
    }
    const std::size_t lastStart = rest.rfind(kLineEnd);
    const std::string_view last =
        lastStart == std::string_view::npos ? rest : rest.substr(lastStart + kLineEnd.size());
    const auto firstTime = LineTime(first);
    const auto lastTime = LineTime(last);
    return firstTime && lastTime && *firstTime > *lastTime;
}

} // namespace

std::string RunLog::OlderLogPath(std::string_view path) {
    std::string older(path);
    if (older.ends_with(".log")) {
        older.resize(older.size() - 4);
    }
    return older + ".old.log";
}

void RunLog::Rotate() const {
    const std::string older = OlderLogPath(path_);
    DeleteFileAt(older);
    MoveFileTo(path_, older);
}

bool RunLog::WriteBatch(const std::deque<std::string>& batch) {
    // The batch converted to GBK in one go and appended: the log is never read back or
    // rewritten on the way, whatever its size.
    std::string lines;
    for (const std::string& line : batch) {
        lines += line;
        lines += kLineEnd;
    }
    const std::string text = TextToGbk(lines);
    lines.clear();
    if (!orderChecked_) {
        // A log of an earlier version (newest line first) is kept as the older log, so one
        // file never holds both orders.
        orderChecked_ = true;
        if (HoldsNewestFirst(path_)) {
            Rotate();
        }
    }
    const std::uint64_t size = FileSize(path_).value_or(0);
    if (size > 0 && size + text.size() > maxBytes_) {
        Rotate(); // the current log becomes the older one, replacing the one before it
    }
    return AppendToFile(path_, text);
}

} // namespace vorlane
