#include "drafts/JsonStream.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

#include "core/JsNumber.h"
#include "support/Encoding.h"
#include "support/Files.h"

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

DraftFileStream::~DraftFileStream() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool DraftFileStream::Open(std::string_view path, std::uint64_t offset, std::size_t pieceSize) {
    std::uint64_t size = 0;
    const int fd = OpenFileForReading(path, size);
    if (fd < 0) {
        return false;
    }
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
    // A small document needs no more buffer than its size.
    constexpr std::uint64_t kSmallest = 64 * 1024;
    pieceSize_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(pieceSize, std::max<std::uint64_t>(size + 1, kSmallest)));
    buffer_ = std::make_unique_for_overwrite<char[]>(kLead + pieceSize_ + kTrail);
    Seek(offset);
    return true;
}

void DraftFileStream::Seek(std::uint64_t offset) {
    clean_ = true;
    failed_ = false;
    eof_ = false;
    tailSize_ = 0;
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
        failed_ = true;
    }
    // An empty piece at `offset`: the refill that follows makes it the first one read.
    begin_ = cur_ = end_ = buffer_.get() + kLead;
    offset_ = offset;
    Refill();
}

void DraftFileStream::EndHere() {
    eof_ = true;
    begin_ = buffer_.get() + kLead;
    std::memset(begin_, 0, kTrail);
    cur_ = begin_;
    end_ = begin_ + 1; // taking the terminator only ends here again
}

void DraftFileStream::Refill() {
    offset_ += static_cast<std::uint64_t>(end_ - begin_);
    if (eof_ || failed_ || !clean_) {
        offset_ -= static_cast<std::uint64_t>(end_ - begin_); // the terminator is no byte
        EndHere();
        return;
    }
    char* piece = buffer_.get() + kLead;
    ssize_t n = 0;
    do {
        n = ::read(fd_, piece, pieceSize_);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        failed_ = n < 0;
        clean_ = clean_ && tailSize_ == 0; // a sequence cut off by the end of the file
        EndHere();
        return;
    }
    const auto size = static_cast<std::size_t>(n);
    // The bytes checked now: the unfinished sequence of the last piece, then this piece but
    // for its own unfinished sequence, which waits for the next piece.
    char* checked = piece - tailSize_;
    std::memcpy(checked, tail_, tailSize_);
    const std::size_t span = tailSize_ + size;
    const std::size_t tail = UnfinishedTail(checked, span);
    const std::string_view bytes(checked, span - tail);
    if (!IsCleanUtf8(bytes)) {
        clean_ = false;
        EndHere();
        return;
    }
    std::memcpy(tail_, checked + span - tail, tail);
    tailSize_ = tail;
    std::memset(piece + size, 0, kTrail);
    begin_ = cur_ = piece;
    end_ = piece + size;
}

} // namespace vorlane
