#include "support/SystemError.h"

#include <cerrno>
#include <cstring>

namespace vorlane {
namespace {

thread_local SystemError t_lastError;

} // namespace

SystemError LastSystemError() {
    return t_lastError;
}

void NoteSystemError() {
    t_lastError.code = errno;
}

void NoteSystemError(int code) {
    t_lastError.code = code;
}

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
    if (::strerror_r(error.code, buffer, sizeof buffer) != 0) {
        return "错误 " + std::to_string(error.code);
    }
    return buffer;
#endif
}

std::string LastSystemErrorText() {
    return DescribeSystemError(t_lastError);
}

} // namespace vorlane
