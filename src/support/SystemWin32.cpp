// The system layer on Windows. Paths arrive as UTF-8 and become UTF-16 here, at the Win32
// calls; files are opened through CreateFileW (sharing reads, writes and deletes, so a draft
// being read can still be replaced) and handed on as binary C runtime descriptors.
#if defined(_WIN32)

#include "support/System.h"

// windows.h first: the shell's headers need its types.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include <mutex>
#include <vector>

#include "support/Encoding.h"
#include "support/SystemError.h"

namespace vorlane::sys {
namespace {

std::wstring Wide(std::string_view path) {
    std::wstring out;
    const std::u16string units = TextToWide(path);
    out.reserve(units.size());
    for (const char16_t u : units) {
        out.push_back(u == u'/' ? L'\\' : static_cast<wchar_t>(u));
    }
    return out;
}

std::string Narrow(const wchar_t* text, std::size_t length) {
    std::u16string units(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) {
        units[i] = static_cast<char16_t>(text[i]);
    }
    return WideToText(units);
}

std::string Narrow(const std::wstring& text) {
    return Narrow(text.data(), text.size());
}

// 100 ns steps since 1601 to nanoseconds since 1970.
constexpr std::int64_t kEpochSteps = 116444736000000000LL;

std::int64_t Nanoseconds(const FILETIME& t) {
    const std::int64_t steps = (static_cast<std::int64_t>(t.dwHighDateTime) << 32) |
                               static_cast<std::int64_t>(t.dwLowDateTime);
    return (steps - kEpochSteps) * 100;
}

FILETIME FileTimeOf(std::int64_t ns) {
    const std::uint64_t steps = static_cast<std::uint64_t>(ns / 100 + kEpochSteps);
    FILETIME t;
    t.dwLowDateTime = static_cast<DWORD>(steps & 0xFFFFFFFFu);
    t.dwHighDateTime = static_cast<DWORD>(steps >> 32);
    return t;
}

HANDLE HandleOf(int fd) {
    return reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
}

EntryStatus FromInformation(const BY_HANDLE_FILE_INFORMATION& info, bool isLink) {
    EntryStatus status;
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    status.kind = isLink ? EntryKind::Link : folder ? EntryKind::Folder : EntryKind::File;
    status.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    status.modifiedNs = Nanoseconds(info.ftLastWriteTime);
    status.accessedNs = Nanoseconds(info.ftLastAccessTime);
    const bool readOnly = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
    status.mode = folder ? 0777u : readOnly ? 0444u : 0666u;
    status.device = info.dwVolumeSerialNumber;
    status.node = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return status;
}

// Opens an entry only to ask about it (folders too; a link itself when not followed).
HANDLE OpenForQuery(const std::wstring& path, bool followLinks) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
    if (!followLinks) {
        flags |= FILE_FLAG_OPEN_REPARSE_POINT;
    }
    return ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
}

// Makes a descriptor of a handle; closes the handle when that fails.
int DescriptorOf(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) {
        NoteSystemError();
        return -1;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        NoteSystemError(ERROR_TOO_MANY_OPEN_FILES);
        ::CloseHandle(handle);
    }
    return fd;
}

bool SetReadOnly(const std::wstring& path, bool readOnly) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        NoteSystemError();
        return false;
    }
    const DWORD wanted = readOnly ? (attributes | FILE_ATTRIBUTE_READONLY)
                                  : (attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    if (wanted != attributes && !::SetFileAttributesW(path.c_str(), wanted)) {
        NoteSystemError();
        return false;
    }
    return true;
}

MoveResult MoveFailure() {
    NoteSystemError();
    switch (::GetLastError()) {
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIR_NOT_EMPTY:
        return MoveResult::TargetExists;
    case ERROR_NOT_SAME_DEVICE:
        return MoveResult::OtherVolume;
    default:
        return MoveResult::Failed;
    }
}

} // namespace

std::optional<EntryStatus> StatusOf(std::string_view path, bool followLinks) {
    if (path.empty()) {
        return std::nullopt;
    }
    const std::wstring wide = Wide(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!::GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
        return std::nullopt; // a question, not a failure: the cause of an earlier one stays
    }
    const bool isLink = !followLinks && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // The file's identity needs an open handle; an entry that cannot be opened (locked
    // exclusively) is still described by its attributes.
    const HANDLE handle = OpenForQuery(wide, followLinks);
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle != INVALID_HANDLE_VALUE) {
        const bool ok = ::GetFileInformationByHandle(handle, &info);
        ::CloseHandle(handle);
        if (ok) {
            return FromInformation(info, isLink);
        }
    }
    info.dwFileAttributes = data.dwFileAttributes;
    info.ftLastWriteTime = data.ftLastWriteTime;
    info.ftLastAccessTime = data.ftLastAccessTime;
    info.nFileSizeHigh = data.nFileSizeHigh;
    info.nFileSizeLow = data.nFileSizeLow;
    return FromInformation(info, isLink);
}

std::optional<EntryStatus> StatusOfOpen(int fd) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(HandleOf(fd), &info)) {
        NoteSystemError();
        return std::nullopt;
    }
    return FromInformation(info, false);
}

int OpenForReading(std::string_view path) {
    const std::wstring wide = Wide(path);
    // A folder opens only with backup semantics, which a reader never asks for: it fails here
    // as on POSIX it fails to read.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return DescriptorOf(handle, _O_RDONLY);
}

int CreateNewFile(std::string_view path, unsigned mode) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = (mode & 0200) != 0 ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, CREATE_NEW, attributes, nullptr);
    return DescriptorOf(handle, _O_RDWR);
}

int OpenForAppending(std::string_view path, unsigned) {
    const std::wstring wide = Wide(path);
    const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_APPEND_DATA,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return DescriptorOf(handle, _O_WRONLY | _O_APPEND);
}

long long ReadSome(int fd, char* into, std::size_t size) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::ReadFile(HandleOf(fd), into, ask, &got, nullptr)) {
        if (::GetLastError() == ERROR_HANDLE_EOF || ::GetLastError() == ERROR_BROKEN_PIPE) {
            return 0;
        }
        NoteSystemError();
        return -1;
    }
    return got;
}

long long WriteSome(int fd, const char* bytes, std::size_t size) {
    DWORD put = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!::WriteFile(HandleOf(fd), bytes, ask, &put, nullptr)) {
        NoteSystemError();
        return -1;
    }
    return put;
}

bool SeekTo(int fd, std::uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    if (!::SetFilePointerEx(HandleOf(fd), to, nullptr, FILE_BEGIN)) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool EmptyOpenFile(int fd) {
    if (!SeekTo(fd, 0)) {
        return false;
    }
    if (!::SetEndOfFile(HandleOf(fd))) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool CloseFile(int fd) {
    if (::_close(fd) != 0) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool SyncFile(int fd) {
    if (!::FlushFileBuffers(HandleOf(fd))) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool SyncExistingFile(std::string_view path) {
    const std::wstring wide = Wide(path);
    // FlushFileBuffers needs a handle that may write, though nothing is written.
    const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        NoteSystemError();
        return false;
    }
    const bool synced = ::FlushFileBuffers(handle) != 0;
    if (!synced) {
        NoteSystemError();
    }
    ::CloseHandle(handle);
    return synced;
}

void StartWriteback(int fd, std::uint64_t, std::uint64_t, bool durable) {
    if (durable) {
        ::FlushFileBuffers(HandleOf(fd));
    }
}

bool SetOpenFileMode(int, unsigned) {
    // The read-only attribute is given when the file is made (CreateNewFile): an open handle
    // cannot change it without a second handle, and a writable file needs nothing.
    return true;
}

bool SetOpenFileTimes(int fd, const EntryStatus& times) {
    const FILETIME accessed = FileTimeOf(times.accessedNs);
    const FILETIME modified = FileTimeOf(times.modifiedNs);
    return ::SetFileTime(HandleOf(fd), nullptr, &accessed, &modified) != 0;
}

void SyncFolder(std::string_view) {}

namespace {

std::wstring FullPathOf(const std::wstring& path);

// What SetFileInformationByHandle takes for a rename that frees the target's name at once even
// while another process has that file open (Windows 10 1809 and later, on NTFS); older headers
// lack the names.
constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Renames over a target that others hold open with delete sharing, the way POSIX does: their
// handles keep the old file, the name takes the new one, in one step. False (cause noted)
// where the system or the file system has no such rename.
bool RenameOverOpenTarget(const std::wstring& source, const std::wstring& target) {
    const HANDLE handle = ::CreateFileW(source.c_str(), DELETE | SYNCHRONIZE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        NoteSystemError();
        return false;
    }
    const std::wstring full = FullPathOf(target);
    std::vector<unsigned char> buffer(sizeof(FILE_RENAME_INFO) + full.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = kRenameReplaceIfExists | kRenamePosixSemantics;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
    std::copy(full.begin(), full.end(), info->FileName);
    const bool renamed = ::SetFileInformationByHandle(handle, kFileRenameInfoEx, info,
                                                      static_cast<DWORD>(buffer.size())) != 0;
    if (!renamed) {
        NoteSystemError();
    }
    ::CloseHandle(handle);
    return renamed;
}

// The name the old file takes while the new one moves in: not a temporary file's name, so no
// later run's sweep deletes it should the process stop between the two renames.
std::wstring AsideNameOf(const std::wstring& target) {
    return target + L".vorlane-replaced-" + std::to_wstring(::GetCurrentProcessId());
}

} // namespace

bool RenameOver(std::string_view from, std::string_view to) {
    const std::wstring source = Wide(from);
    const std::wstring target = Wide(to);
    if (::MoveFileExW(source.c_str(), target.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return true;
    }
    const DWORD error = ::GetLastError();
    NoteSystemError(static_cast<int>(error));
    // A plain rename cannot replace a file another process has open, even one that allows
    // deleting it (JianYing reading its draft, or a second Vorlane): that is the only failure
    // tried again.
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) {
        return false;
    }
    const auto status = StatusOf(to, false);
    if (!status || status->kind != EntryKind::File || (status->mode & 0200) == 0) {
        NoteSystemError(static_cast<int>(error));
        return false;
    }
    if (RenameOverOpenTarget(source, target)) {
        return true;
    }
    // Where that rename is missing, the old file steps aside first (which a reader that allows
    // deleting permits) and the new one takes the free name; the old one goes when its last
    // reader closes it. Should the new one not move in, the old one moves back.
    const std::wstring aside = AsideNameOf(target);
    if (!::MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
        // A reader that does not allow deleting holds it: a sharing violation, "in use".
        NoteSystemError();
        return false;
    }
    if (!::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD moveError = ::GetLastError();
        ::MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        NoteSystemError(static_cast<int>(moveError));
        return false;
    }
    ::DeleteFileW(aside.c_str());
    return true;
}

MoveResult MoveNoReplace(std::string_view from, std::string_view to, bool) {
    const std::wstring source = Wide(from);
    const std::wstring target = Wide(to);
    // Without MOVEFILE_REPLACE_EXISTING the move refuses any target, and without
    // MOVEFILE_COPY_ALLOWED it refuses another volume.
    if (!::MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return MoveFailure();
    }
    return MoveResult::Done;
}

MoveResult MoveOntoEmptyFolder(std::string_view from, std::string_view to) {
    const std::wstring target = Wide(to);
    // A rename cannot replace a folder here: the empty one goes first (which fails when it
    // filled up meanwhile), then the move refuses whatever took its place.
    if (!::RemoveDirectoryW(target.c_str())) {
        return MoveFailure();
    }
    const MoveResult moved = MoveNoReplace(from, to, true);
    if (moved != MoveResult::Done) {
        ::CreateDirectoryW(target.c_str(), nullptr);
    }
    return moved;
}

bool HardLink(std::string_view existing, std::string_view newName) {
    const std::wstring source = Wide(existing);
    const std::wstring target = Wide(newName);
    if (!::CreateHardLinkW(target.c_str(), source.c_str(), nullptr)) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool RemoveFile(std::string_view path, bool* missing) {
    if (missing != nullptr) {
        *missing = false;
    }
    const std::wstring wide = Wide(path);
    if (::DeleteFileW(wide.c_str())) {
        return true;
    }
    NoteSystemError();
    if (missing != nullptr) {
        const DWORD error = ::GetLastError();
        *missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    return false;
}

bool RemoveFolder(std::string_view path) {
    const std::wstring wide = Wide(path);
    if (!::RemoveDirectoryW(wide.c_str())) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool MakeFolder(std::string_view path, unsigned) {
    const std::wstring wide = Wide(path);
    if (!::CreateDirectoryW(wide.c_str(), nullptr)) {
        NoteSystemError();
        return false;
    }
    return true;
}

bool SetMode(std::string_view path, unsigned mode) {
    const std::wstring wide = Wide(path);
    const DWORD attributes = ::GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return true; // the read-only attribute of a folder does not guard its entries
    }
    return SetReadOnly(wide, (mode & 0200) == 0);
}

std::optional<std::string> ReadLink(std::string_view) {
    return std::nullopt;
}

bool MakeLink(std::string_view, std::string_view) {
    NoteSystemError(ERROR_NOT_SUPPORTED);
    return false;
}

bool CanWriteInto(std::string_view folder) {
    const auto status = StatusOf(folder);
    return status && status->kind == EntryKind::Folder;
}

bool CanChangeFolder(std::string_view folder) {
    return CanWriteInto(folder);
}

bool ListFolder(std::string_view folder, std::vector<std::string>& names) {
    names.clear();
    std::wstring pattern = Wide(folder.empty() ? std::string_view(".") : folder);
    if (!pattern.empty() && pattern.back() != L'\\') {
        pattern += L'\\';
    }
    pattern += L'*';
    WIN32_FIND_DATAW found;
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) {
            return true; // an empty volume root lists nothing, not even "."
        }
        NoteSystemError();
        return false;
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            names.push_back(Narrow(name));
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return true;
}

bool SameEntry(std::string_view a, std::string_view b) {
    const auto first = StatusOf(a);
    const auto second = StatusOf(b);
    return first && second && (first->device != 0 || first->node != 0) &&
           first->device == second->device && first->node == second->node;
}

namespace {

std::wstring FullPathOf(const std::wstring& path) {
    const DWORD needed = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) {
        return path;
    }
    std::wstring full(needed, L'\0');
    const DWORD got = ::GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    full.resize(got < needed ? got : 0);
    return full.empty() ? path : full;
}

// The name the file system gives an existing entry (its own letter case, links resolved).
std::optional<std::wstring> FinalPathOf(const std::wstring& path) {
    const HANDLE handle = OpenForQuery(path, true);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    std::wstring final(MAX_PATH, L'\0');
    DWORD got = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (got >= final.size()) {
        final.resize(got + 1);
        got = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                          FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    }
    ::CloseHandle(handle);
    if (got == 0 || got >= final.size()) {
        return std::nullopt;
    }
    final.resize(got);
    if (final.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        final = L"\\\\" + final.substr(8);
    } else if (final.rfind(L"\\\\?\\", 0) == 0) {
        final = final.substr(4);
    }
    return final;
}

} // namespace

std::string CanonicalForm(std::string_view path) {
    if (path.empty()) {
        return {};
    }
    std::wstring full = FullPathOf(Wide(path));
    // The longest leading part that exists takes the file system's own spelling; the rest is
    // kept as the full path gives it.
    std::wstring head = full;
    std::wstring tail;
    while (!head.empty()) {
        if (const auto final = FinalPathOf(head)) {
            full = tail.empty() ? *final : *final + L"\\" + tail;
            break;
        }
        const std::size_t slash = head.find_last_of(L'\\');
        if (slash == std::wstring::npos || slash < 3) {
            break;
        }
        tail = tail.empty() ? head.substr(slash + 1) : head.substr(slash + 1) + L"\\" + tail;
        head.resize(slash);
    }
    if (full.size() >= 2 && full[1] == L':' && full[0] >= L'a' && full[0] <= L'z') {
        full[0] = static_cast<wchar_t>(full[0] - L'a' + L'A');
    }
    while (full.size() > 3 && full.back() == L'\\') {
        full.pop_back();
    }
    return Narrow(full);
}

std::string WorkingFolder() {
    const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(needed, L'\0');
    const DWORD got = ::GetCurrentDirectoryW(needed, folder.data());
    folder.resize(got < needed ? got : 0);
    return folder.empty() ? std::string(".") : Narrow(folder);
}

long CurrentProcessId() {
    return static_cast<long>(::GetCurrentProcessId());
}

bool ProcessIsGone(long pid) {
    if (pid <= 0) {
        return false;
    }
    const HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE,
                                         static_cast<DWORD>(pid));
    if (process == nullptr) {
        // No such process; a refused one (another user's) runs.
        return ::GetLastError() == ERROR_INVALID_PARAMETER;
    }
    // A process that ended but whose handle another holds still opens.
    const bool ended = ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    ::CloseHandle(process);
    return ended;
}

std::string ExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD got =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (got == 0) {
            return {};
        }
        if (got < path.size()) {
            path.resize(got);
            return Narrow(path);
        }
        path.resize(path.size() * 2);
    }
}

std::string HomeFolder() {
    PWSTR folder = nullptr;
    std::string out;
    if (::SHGetKnownFolderPath(FOLDERID_Profile, 0, nullptr, &folder) == S_OK && folder) {
        out = Narrow(folder, ::wcslen(folder));
    }
    ::CoTaskMemFree(folder);
    return out;
}

std::string LocalAppDataFolder() {
    PWSTR folder = nullptr;
    std::string out;
    if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder) == S_OK && folder) {
        out = Narrow(folder, ::wcslen(folder));
    }
    ::CoTaskMemFree(folder);
    return out;
}

std::tm LocalTime(std::time_t when) {
    std::tm local{};
    ::localtime_s(&local, &when);
    return local;
}

std::string MakeTemporaryFolder(std::string_view prefix) {
    wchar_t base[MAX_PATH + 1];
    const DWORD got = ::GetTempPathW(MAX_PATH + 1, base);
    if (got == 0 || got > MAX_PATH) {
        NoteSystemError();
        return {};
    }
    const std::string folder = Narrow(base, got);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = folder + std::string(prefix) +
                                 std::to_string(::GetCurrentProcessId()) + "-" +
                                 std::to_string(::GetTickCount64() % 1000000 + attempt);
        if (::CreateDirectoryW(Wide(path).c_str(), nullptr)) {
            return path;
        }
        if (::GetLastError() != ERROR_ALREADY_EXISTS) {
            NoteSystemError();
            return {};
        }
    }
    return {};
}

char* AllocateLarge(std::size_t bytes) {
    return static_cast<char*>(std::malloc(bytes));
}

void FreeLarge(char* p) {
    std::free(p);
}

FolderLock::FolderLock(std::string_view folder) {
    // A folder cannot be locked itself: a hidden file inside it carries the lock, deleted again
    // when the last holder closes it.
    std::wstring path = Wide(folder);
    if (!path.empty() && path.back() != L'\\') {
        path += L'\\';
    }
    path += L".vorlane-lock";
    const HANDLE handle =
        ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        // A lock file another holder has just released is still being deleted.
        held_ = ::GetLastError() != ERROR_ACCESS_DENIED || !CanWriteInto(folder);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(handle);
    OVERLAPPED at{};
    if (!::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        held_ = ::GetLastError() != ERROR_LOCK_VIOLATION;
    }
}

FolderLock::~FolderLock() {
    if (handle_ != -1) {
        ::CloseHandle(reinterpret_cast<HANDLE>(handle_)); // lets the lock go
    }
}

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (wide == nullptr) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        out.push_back(Narrow(wide[i], ::wcslen(wide[i])));
    }
    ::LocalFree(wide);
    return out;
}

void SetStdoutBinary() {
    std::fflush(stdout);
    std::fflush(stderr);
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

namespace {

std::mutex g_quitMutex;
std::function<void()> g_onQuit;
// Set once the program no longer wants the notices: a console's close may then end it.
HANDLE g_quitDone = nullptr;

BOOL WINAPI OnConsoleEvent(DWORD event) {
    {
        const std::lock_guard lock(g_quitMutex);
        if (!g_onQuit) {
            return FALSE; // the default: the process ends
        }
        g_onQuit();
    }
    // Windows runs this on a thread of its own and ends the process when a close, log-off or
    // shut-down handler returns: it waits for the program's own shutdown (the system ends the
    // wait after a few seconds).
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        ::WaitForSingleObject(g_quitDone, INFINITE);
    }
    return TRUE;
}

} // namespace

bool WatchQuitRequests(std::function<void()> onQuit) {
    const std::lock_guard lock(g_quitMutex);
    g_onQuit = std::move(onQuit);
    if (g_quitDone != nullptr) {
        ::ResetEvent(g_quitDone);
        return true;
    }
    g_quitDone = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_quitDone == nullptr || !::SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) {
        NoteSystemError();
        g_onQuit = nullptr;
        return false;
    }
    return true;
}

void StopWatchingQuitRequests() {
    const std::lock_guard lock(g_quitMutex);
    g_onQuit = nullptr;
    if (g_quitDone != nullptr) {
        ::SetEvent(g_quitDone);
    }
}

} // namespace vorlane::sys

#endif
