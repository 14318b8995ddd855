/*
 * Keeps one error number per thread and turns such numbers into short texts for people.
 * NoteSystemError stores a code, which LastSystemError and LastSystemErrorText read back; reading
 * does not clear it, so an old cause stays until the next one is noted. The Windows and POSIX
 * branches each supply their own codes and their own DescribeSystemError, with the same wording
 * for the common causes.
 */
#include "support/SystemError.h"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vorlane {
namespace {

thread_local SystemError t_lastError;

} // namespace

SystemError LastSystemError() {
    return t_lastError;
}

// Call this before any other system call, which could overwrite the number read here.
void NoteSystemError() {
#if defined(_WIN32)
    t_lastError.code = static_cast<int>(::GetLastError());
#else
    t_lastError.code = errno;
#endif
}

void NoteSystemError(int code) {
    t_lastError.code = code;
}

#if defined(_WIN32)

SystemError NoSpaceError() {
    return {ERROR_DISK_FULL};
}

SystemError AccessDeniedError() {
    return {ERROR_ACCESS_DENIED};
}

SystemError NotFoundError() {
    return {ERROR_FILE_NOT_FOUND};
}

std::string DescribeSystemError(const SystemError& error) {
    switch (error.code) {
    case 0:
        return {};
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return "文件不存在";
    case ERROR_ACCESS_DENIED:
        return "没有权限";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "磁盘已满";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return "文件被占用";
    default:
        break;
    }
    wchar_t* text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and stores its address in
    // `text`, hence the cast here and the LocalFree below. FORMAT_MESSAGE_IGNORE_INSERTS leaves
    // placeholders such as %1 alone, since no arguments are passed.
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error.code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out;
    if (length > 0 && text != nullptr) {
        // UTF-16 to UTF-8 by the system itself, without the message's closing line break.
        const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr,
                                                0, nullptr, nullptr);
        out.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
        if (bytes > 0) {
            ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), bytes,
                                  nullptr, nullptr);
        }
        while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' ||
                                out.back() == '.')) {
            out.pop_back();
        }
    }
    ::LocalFree(text);
    return out.empty() ? "错误 " + std::to_string(error.code) : out;
}

#else

SystemError NoSpaceError() {
    return {ENOSPC};
}

SystemError AccessDeniedError() {
    return {EACCES};
}

SystemError NotFoundError() {
    return {ENOENT};
}

std::string DescribeSystemError(const SystemError& error) {
    // Related causes share one text: a used-up quota (EDQUOT) reads as a full disk, a read-only
    // file system (EROFS) as missing permission.
    switch (error.code) {
    case 0:
        return {};
    case ENOENT:
    case ENOTDIR:
        return "文件不存在";
    case EACCES:
    case EPERM:
    case EROFS:
        return "没有权限";
    case ENOSPC:
    case EDQUOT:
        return "磁盘已满";
    case EBUSY:
    case ETXTBSY:
        return "文件被占用";
    default:
        break;
    }
    char buffer[256] = {};
    // The GNU strerror_r may return a static text instead of filling the buffer.
#if defined(__GLIBC__) && defined(_GNU_SOURCE)
    const char* text = ::strerror_r(error.code, buffer, sizeof buffer);
    return text ? std::string(text) : std::string("错误 ") + std::to_string(error.code);
#else
    // This form of strerror_r returns a status and writes the text into the buffer; on a nonzero
    // status the bare number stands in for the text.
    if (::strerror_r(error.code, buffer, sizeof buffer) != 0) {
        return "错误 " + std::to_string(error.code);
    }
    return buffer;
#endif
}

#endif

std::string LastSystemErrorText() {
    return DescribeSystemError(t_lastError);
}

} // namespace vorlane
