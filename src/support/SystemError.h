#pragma once

#include <string>

namespace vorlane {

// Why a file or folder helper failed: the operating system's error number (errno on POSIX,
// GetLastError() on Windows; 0 for none) as the failing call left it.
struct SystemError {
    int code = 0;
    bool operator==(const SystemError&) const = default;
};

// The cause of the last failed call of a file or folder helper on this thread. The helpers set
// it where they fail; a call that succeeds leaves it as it was, so read it right after a
// failure.
SystemError LastSystemError();

// The helpers record a failure's cause with these: the platform's current error (errno or
// GetLastError()), or a given code.
void NoteSystemError();
void NoteSystemError(int code);

// Codes that mean the same on every platform, for the faults tests inject (FileFaults.h) and
// for tests.
SystemError NoSpaceError();
SystemError AccessDeniedError();
SystemError NotFoundError();

// A short cause for a report and the run log: "文件不存在", "没有权限", "磁盘已满",
// "文件被占用", or the system's own text for any other error; empty for no error.
std::string DescribeSystemError(const SystemError& error);

// The cause of the last failure on this thread, described; empty when none was recorded.
std::string LastSystemErrorText();

} // namespace vorlane
