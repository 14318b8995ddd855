#include "drafts/JsonStream.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/JsNumber.h"
#include "support/Encoding.h"
#include "support/Files.h"
#include "support/System.h"

namespace vorlane {
namespace {

// How many bytes at the end of `bytes` begin a UTF-8 sequence that goes on past them (0 to 3).
std::size_t UnfinishedTail(const char* bytes, std::size_t size) {
    for (std::size_t k = 1; k <= 3 && k <= size; ++k) {
        const auto b = static_cast<unsigned char>(bytes[size - k]);
        if ((b & 0xC0) == 0x80) {
            continue; // a continuation byte: its lead is further back
        }
        const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > k ? k : 0;
    }
    return 0; // the check itself judges a run of continuation bytes
}

} // namespace

bool NestsDeeperThan(std::string_view text, std::size_t depth) {
    std::size_t open = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i; // the escaped character never ends the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '{':
        case '[':
            if (++open > depth) {
                return true;
            }
            break;
        case '}':
        case ']':
            open -= open > 0 ? 1 : 0;
            break;
        default:
            break;
        }
    }
    return false;
}

bool NumberLiteralValue(std::string_view literal, double& value) {
    const bool negative = !literal.empty() && literal.front() == '-';
    if (negative) {
        literal.remove_prefix(1);
    }
    const double magnitude = DecimalValue(literal);
    if (std::isinf(magnitude)) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

bool InDoubleRange(std::string_view literal) {
    if (literal.size() < 300) {
        // A loop rather than find_first_of, which calls memchr per character: numbers are a
        // third of a draft's values.
        bool exponent = false;
        for (const char c : literal) {
            exponent |= (c | 0x20) == 'e';
        }
        if (!exponent) {
            return true;
        }
    }
    double ignored = 0;
    return NumberLiteralValue(literal, ignored);
}

// Reads the next piece into the slot the parser is not at, while the parser is at the other.
class DraftFileStream::Reader {
public:
    explicit Reader(DraftFileStream& stream) : stream_(stream), thread_([this] { Run(); }) {}

    ~Reader() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Starts reading the next piece into this slot.
    void Request(Slot& slot) {
        {
            std::lock_guard lock(mutex_);
            slot_ = &slot;
        }
        changed_.notify_all();
    }

    // Waits until no piece is being read (the one requested is then in its slot).
    void Wait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return slot_ == nullptr; });
    }

private:
    void Run() {
        for (;;) {
            Slot* slot = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [&] { return stop_ || slot_ != nullptr; });
                if (stop_) {
                    return;
                }
                slot = slot_;
            }
            stream_.ReadPiece(*slot);
            {
                std::lock_guard lock(mutex_);
                slot_ = nullptr;
            }
            changed_.notify_all();
        }
    }

    DraftFileStream& stream_;
    std::mutex mutex_;
    std::condition_variable changed_;
    Slot* slot_ = nullptr; // being read
    bool stop_ = false;
    std::thread thread_; // last: starts once everything above is ready
};

DraftFileStream::DraftFileStream() = default;

DraftFileStream::~DraftFileStream() {
    reader_.reset(); // before the file it reads goes
    if (fd_ >= 0) {
        sys::CloseFile(fd_);
    }
}

bool DraftFileStream::Open(std::string_view path, std::uint64_t offset, std::size_t pieceSize,
                           bool readAhead) {
    std::uint64_t size = 0;
    const int fd = OpenFileForReading(path, size);
    if (fd < 0) {
        return false;
    }
    reader_.reset();
    if (fd_ >= 0) {
        sys::CloseFile(fd_);
    }
    fd_ = fd;
    // A small document needs no more buffer than its size.
    constexpr std::uint64_t kSmallest = 64 * 1024;
    pieceSize_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(pieceSize, std::max<std::uint64_t>(size + 1, kSmallest)));
    slots_[0].buffer = std::make_unique_for_overwrite<char[]>(kLead + pieceSize_ + kTrail);
    slots_[1].buffer.reset();
    if (readAhead && size > 2 * pieceSize_) {
        slots_[1].buffer = std::make_unique_for_overwrite<char[]>(kLead + pieceSize_ + kTrail);
        reader_ = std::make_unique<Reader>(*this);
    }
    StartReading(offset);
    return true;
}

void DraftFileStream::Seek(std::uint64_t offset) {
    StartReading(offset);
}

void DraftFileStream::StartReading(std::uint64_t offset) {
    if (reader_) {
        reader_->Wait(); // from here on the reader is idle until asked again
    }
    clean_ = true;
    failed_ = false;
    eof_ = false;
    tailSize_ = 0;
    readingDone_ = false;
    if (!sys::SeekTo(fd_, offset)) {
        failed_ = true;
        readingDone_ = true;
    }
    // An empty piece at `offset`: the refill that follows makes it the first one read.
    current_ = reader_ ? 1 : 0;
    begin_ = cur_ = end_ = slots_[current_].buffer.get() + kLead;
    offset_ = offset;
    if (reader_) {
        reader_->Request(slots_[0]);
    }
    Refill();
}

void DraftFileStream::EndHere() {
    eof_ = true;
    begin_ = slots_[current_].buffer.get() + kLead;
    std::memset(begin_, 0, kTrail);
    cur_ = begin_;
    end_ = begin_ + 1; // taking the terminator only ends here again
}

void DraftFileStream::ReadPiece(Slot& slot) {
    slot.size = 0;
    slot.clean = true;
    slot.failed = false;
    slot.last = true;
    if (readingDone_) {
        return;
    }
    char* piece = slot.buffer.get() + kLead;
    const long long n = sys::ReadSome(fd_, piece, pieceSize_);
    if (n <= 0) {
        slot.failed = n < 0;
        slot.clean = tailSize_ == 0; // a sequence cut off by the end of the file
        readingDone_ = true;
        return;
    }
    const auto size = static_cast<std::size_t>(n);
    // The bytes checked now: the unfinished sequence of the last piece, then this piece but
    // for its own unfinished sequence, which waits for the next piece.
    char* checked = piece - tailSize_;
    std::memcpy(checked, tail_, tailSize_);
    const std::size_t span = tailSize_ + size;
    const std::size_t tail = UnfinishedTail(checked, span);
    if (!IsCleanUtf8(std::string_view(checked, span - tail))) {
        slot.clean = false;
        readingDone_ = true;
        return;
    }
    std::memcpy(tail_, checked + span - tail, tail);
    tailSize_ = tail;
    std::memset(piece + size, 0, kTrail);
    slot.size = size;
    slot.last = false;
}

void DraftFileStream::Refill() {
    offset_ += static_cast<std::uint64_t>(end_ - begin_);
    if (eof_ || failed_ || !clean_) {
        offset_ -= static_cast<std::uint64_t>(end_ - begin_); // the terminator is no byte
        EndHere();
        return;
    }
    if (reader_) {
        // The next piece was asked for when this one was taken; the slot just parsed takes
        // the one after it.
        reader_->Wait();
        current_ ^= 1;
        if (!slots_[current_].last) {
            reader_->Request(slots_[current_ ^ 1]);
        }
    } else {
        ReadPiece(slots_[current_]);
    }
    const Slot& slot = slots_[current_];
    failed_ = failed_ || slot.failed;
    clean_ = clean_ && slot.clean;
    if (slot.last) {
        EndHere();
        return;
    }
    begin_ = cur_ = slot.buffer.get() + kLead;
    end_ = begin_ + slot.size;
}

} // namespace vorlane
