#include "support/FileBuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

#include "support/Files.h"

namespace vorlane {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPadding = 16; // zero bytes after the terminator

char* Allocate(std::size_t bytes) {
    if (bytes < kHugePage) {
        return static_cast<char*>(std::malloc(bytes));
    }
    const std::size_t rounded = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    auto* p = static_cast<char*>(std::aligned_alloc(kHugePage, rounded));
    if (p != nullptr) {
        ::madvise(p, rounded, MADV_HUGEPAGE); // a hint; ignored where unsupported
    }
    return p;
}

} // namespace

void FileBuffer::Free::operator()(char* p) const {
    std::free(p);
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
            ::close(fd);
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
        const ssize_t n = ::read(fd, into, room);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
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
    ::close(fd);
    std::fill(buffer.data_.get() + used, buffer.data_.get() + used + 1 + kPadding, '\0');
    buffer.size_ = used;
    return buffer;
}

} // namespace vorlane
