#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace vorlane {

// A whole file read into one writable, zero-terminated buffer, for parsing large documents in
// place. Unlike a std::string it is not zero-filled before the read, and large buffers ask the
// system for huge pages: a 100 MB draft costs a fraction of the page faults. Sixteen zero bytes
// follow the terminator, so vectorised scanning never reads outside the allocation.
class FileBuffer {
public:
    // The file's bytes; nothing when it cannot be read.
    static std::optional<FileBuffer> Read(std::string_view path);

    char* data() { return data_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {data_.get(), size_}; }

private:
    struct Free {
        void operator()(char* p) const;
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
};

} // namespace vorlane
