#include "support/FileBuffer.h"

#include <algorithm>

#include "support/Files.h"
#include "support/System.h"

namespace vorlane {
namespace {

constexpr std::size_t kPadding = 16; // zero bytes after the terminator

char* Allocate(std::size_t bytes) {
    return sys::AllocateLarge(bytes);
}

} // namespace

void FileBuffer::Free::operator()(char* p) const {
    sys::FreeLarge(p);
}

std::optional<FileBuffer> FileBuffer::Read(std::string_view path) {
    std::uint64_t size = 0;
    const int fd = OpenFileForReading(path, size);
    if (fd < 0) {
        return std::nullopt;
    }
    // The size is a hint: a file that grows meanwhile is read to its end.
    std::size_t capacity = static_cast<std::size_t>(size) + 1 + kPadding;
    FileBuffer buffer;
    buffer.data_.reset(Allocate(capacity));
    std::size_t used = 0;
    for (;;) {
        if (buffer.data_ == nullptr) {
            sys::CloseFile(fd);
            return std::nullopt;
        }
        char* into = buffer.data_.get() + used;
        std::size_t room = capacity - 1 - kPadding - used;
        char probe[4096];
        if (room == 0) {
            // Full at the size the file had: read on into a small probe, growing only when the
            // file has more (it grew since it was measured).
            into = probe;
            room = sizeof probe;
        }
        const long long n = sys::ReadSome(fd, into, room);
        if (n < 0) {
            sys::CloseFile(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        if (into == probe) {
            const std::size_t bigger = capacity * 2 + sizeof probe;
            char* grown = Allocate(bigger);
            if (grown != nullptr) {
                std::copy(buffer.data_.get(), buffer.data_.get() + used, grown);
                std::copy(probe, probe + n, grown + used);
            }
            buffer.data_.reset(grown);
            capacity = bigger;
        }
        used += static_cast<std::size_t>(n);
    }
    sys::CloseFile(fd);
    std::fill(buffer.data_.get() + used, buffer.data_.get() + used + 1 + kPadding, '\0');
    buffer.size_ = used;
    return buffer;
}

} // namespace vorlane
