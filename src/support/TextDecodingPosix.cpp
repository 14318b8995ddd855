// Charset conversion through iconv (glibc's, or GNU libiconv where the C library has none).
#if !defined(_WIN32)

#include "support/TextDecoding.h"

#include <cerrno>
#include <iconv.h>

namespace vorlane {

std::optional<std::string> CharsetToUtf8(std::string_view bytes, const std::string& charset) {
    if (charset.empty()) {
        return std::nullopt;
    }
    iconv_t cd = iconv_open("UTF-8", charset.c_str());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out;
    out.resize(bytes.size() * 4 + 16);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outAt = out.data();
    std::size_t outLeft = out.size();
    bool ok = true;
    while (inLeft > 0) {
        // Any failure but a full output buffer means bytes the charset does not define (or
        // a sequence cut off at the end): the whole conversion fails, nothing is replaced.
        if (iconv(cd, &in, &inLeft, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
            if (errno != E2BIG) {
                ok = false;
                break;
            }
            const std::size_t used = static_cast<std::size_t>(outAt - out.data());
            out.resize(out.size() * 2);
            outAt = out.data() + used;
            outLeft = out.size() - used;
        }
    }
    if (ok && iconv(cd, nullptr, nullptr, &outAt, &outLeft) == static_cast<std::size_t>(-1)) {
        ok = false;
    }
    iconv_close(cd);
    if (!ok) {
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(outAt - out.data()));
    return out;
}

} // namespace vorlane

#endif
