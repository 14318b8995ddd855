#pragma once

// What the fuzz targets share: a failed check aborts (libFuzzer then keeps the input), and a
// scratch folder of its own per process, emptied for every input.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <unistd.h>

namespace vorlane::fuzz {

inline void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

// The input as text, split at the first occurrence of `separator`: {before, after}, or
// {"", input} when there is none.
inline std::pair<std::string_view, std::string_view> SplitAt(std::string_view input,
                                                             std::string_view separator) {
    const std::size_t at = input.find(separator);
    if (at == std::string_view::npos) {
        return {std::string_view(), input};
    }
    return {input.substr(0, at), input.substr(at + separator.size())};
}

// A folder under the system's temporary folder, made once per process, emptied by Fresh().
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vorlane-fuzz-XXXXXX").string();
        Check(::mkdtemp(pattern.data()) != nullptr, "scratch folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Fresh() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        std::filesystem::create_directories(path_);
        return path_;
    }

private:
    std::filesystem::path path_;
};

} // namespace vorlane::fuzz
