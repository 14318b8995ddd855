#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "support/Encoding.h"
#include "support/FileBuffer.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "support/System.h"
#include "support/SystemError.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vorlane {
namespace {

using test::TempDir;

// Bytes a text-mode file on Windows would change: CRLF pairs, a lone CR, 0x1A (which ends a
// text-mode read) and a zero byte, at the start, inside and at the end.
std::string AwkwardBytes() {
    std::string bytes = "\x1A{\r\n  \"text\": \"a\r\nb\",\r\n\x1A\x1A";
    bytes += std::string(1, '\0') + "\r\r\n\n\r";
    for (int i = 0; i < 3000; ++i) {
        bytes += "\r\n\x1A";
        bytes += static_cast<char>(i % 256);
    }
    return bytes + "}\r\n\x1A";
}

TEST(BinaryFiles, EveryByteIsReadAndWrittenAsItIs) {
    TempDir dir;
    const std::string bytes = AwkwardBytes();
    const std::string path = JoinPath(dir.path(), "draft_content.json");
    ASSERT_TRUE(WriteFileAtomic(path, bytes));
    EXPECT_EQ(test::ReadAll(path), bytes);
    EXPECT_EQ(FileSize(path), bytes.size());
    EXPECT_EQ(ReadFileBytes(path), bytes);

    auto buffer = FileBuffer::Read(path);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->view(), bytes);

    // A read that starts after a 0x1A and goes on in small pieces sees the rest whole.
    std::uint64_t size = 0;
    const int fd = OpenFileForReading(path, size);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(size, bytes.size());
    ASSERT_TRUE(sys::SeekTo(fd, 1));
    std::string rest;
    char piece[7];
    for (long long n; (n = sys::ReadSome(fd, piece, sizeof piece)) > 0;) {
        rest.append(piece, static_cast<std::size_t>(n));
    }
    sys::CloseFile(fd);
    EXPECT_EQ(rest, bytes.substr(1));

    // Written in pieces that cut the CRLF pairs apart.
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    for (std::size_t at = 0; at < bytes.size(); at += 5) {
        ASSERT_TRUE(writer.Append(std::string_view(bytes).substr(at, 5)));
    }
    ASSERT_TRUE(writer.Commit());
    EXPECT_EQ(ReadFileBytes(path), bytes);
}

// Every helper that takes a path, given names in Chinese (and a space) at every level.
TEST(ChineseNames, EveryPathHelperTakesThem) {
    TempDir dir;
    const std::string root = JoinPath(dir.path(), "剪映 草稿");
    const std::string folder = JoinPath(root, "第一集");
    ASSERT_TRUE(CreateFolderPath(folder));
    EXPECT_TRUE(IsFolder(folder));

    const std::string file = JoinPath(folder, "草稿 内容.json");
    ASSERT_TRUE(WriteFileAtomic(file, "{\"字幕\":1}"));
    EXPECT_TRUE(IsFile(file));
    EXPECT_TRUE(CanReadFile(file));
    EXPECT_EQ(FileSize(file), std::string("{\"字幕\":1}").size());
    EXPECT_EQ(ReadFileBytes(file), "{\"字幕\":1}");
    EXPECT_TRUE(FileBuffer::Read(file));
    const auto identity = IdentityOf(file);
    ASSERT_TRUE(identity);

    const std::vector<FolderEntry> subfolders = ListSubfolders(root);
    ASSERT_EQ(subfolders.size(), 1u);
    EXPECT_EQ(subfolders[0].name, "第一集");
    const std::vector<FolderEntry> files = ListFiles(folder, "*.json");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, "草稿 内容.json");

    const std::string copy = JoinPath(folder, "副本.json");
    EXPECT_TRUE(CopyFileTo(file, copy));
    EXPECT_EQ(ReadFileBytes(copy), "{\"字幕\":1}");
    const std::string link = JoinPath(folder, "第二个名字.json");
    if (LinkFile(file, link)) { // file systems without hard links refuse, which is allowed
        EXPECT_TRUE(SameEntry(file, link));
        EXPECT_TRUE(DeleteFileAt(link));
    }
    EXPECT_FALSE(SameEntry(file, copy));
    const std::string moved = JoinPath(root, "移走.json");
    EXPECT_TRUE(MoveFileTo(copy, moved));
    EXPECT_FALSE(IsFile(copy));
    EXPECT_TRUE(IsFile(moved));

    EXPECT_EQ(CanonicalPath(JoinPath(JoinPath(folder, ".."), "移走.json")), CanonicalPath(moved));
    EXPECT_TRUE(SameEntry(JoinPath(JoinPath(folder, ".."), "第一集"), folder));

    const std::string copiedTree = JoinPath(dir.path(), "复制的 草稿");
    EXPECT_EQ(CopyFolderTree(root, copiedTree), TreeResult::Done);
    EXPECT_EQ(ReadFileBytes(JoinPath(JoinPath(copiedTree, "第一集"), "草稿 内容.json")),
              "{\"字幕\":1}");
    const std::string movedTree = JoinPath(dir.path(), "移动的 草稿");
    EXPECT_EQ(MoveFolderTree(copiedTree, movedTree), TreeResult::Done);
    EXPECT_FALSE(IsFolder(copiedTree));
    EXPECT_TRUE(DeleteFolderTree(movedTree));
    EXPECT_FALSE(IsFolder(movedTree));
    EXPECT_TRUE(DeleteFileAt(moved));
    EXPECT_FALSE(IsFile(moved));
}

TEST(Moves, ReplaceTakesTheTargetsPlaceAndNoReplaceLeavesItAlone) {
    TempDir dir;
    const std::string a = JoinPath(dir.path(), "甲.json");
    const std::string b = JoinPath(dir.path(), "乙.json");
    const std::string sub = JoinPath(dir.path(), "子");
    ASSERT_TRUE(WriteFileAtomic(a, "new\r\n"));
    ASSERT_TRUE(WriteFileAtomic(b, "old\r\n"));
    ASSERT_TRUE(CreateFolderPath(sub));

    // A file target and a folder target are both refused, and nothing changes.
    EXPECT_EQ(sys::MoveNoReplace(a, b, false), sys::MoveResult::TargetExists);
    EXPECT_EQ(sys::MoveNoReplace(a, sub, false), sys::MoveResult::TargetExists);
    EXPECT_FALSE(MoveFileTo(a, b));
    EXPECT_EQ(ReadFileBytes(a), "new\r\n");
    EXPECT_EQ(ReadFileBytes(b), "old\r\n");
    EXPECT_FALSE(LinkFile(a, b));
    EXPECT_EQ(ReadFileBytes(b), "old\r\n");

    // A free name is taken.
    const std::string c = JoinPath(dir.path(), "丙.json");
    EXPECT_EQ(sys::MoveNoReplace(a, c, false), sys::MoveResult::Done);
    EXPECT_FALSE(IsFile(a));
    EXPECT_EQ(ReadFileBytes(c), "new\r\n");

    // The replacing rename puts the new bytes in the old name's place in one step.
    EXPECT_TRUE(sys::RenameOver(c, b));
    EXPECT_FALSE(IsFile(c));
    EXPECT_EQ(ReadFileBytes(b), "new\r\n");
    // The atomic write replaces an existing file and leaves no temporary file behind.
    ASSERT_TRUE(WriteFileAtomic(b, "third"));
    EXPECT_EQ(ReadFileBytes(b), "third");
    EXPECT_EQ(test::ReadTree(dir.path()).size(), 2u); // 乙.json and 子
}

// JianYing may hold its draft open while Vorlane replaces it, and Vorlane reads drafts while
// JianYing saves them: a reader that allows deleting keeps its old file and the name takes the
// new one. One that does not (only on Windows) keeps the file as it is, and the cause says so.
TEST(Moves, ReplaceSucceedsUnderAReaderThatAllowsItAndNamesTheHolderOtherwise) {
    TempDir dir;
    const std::string draft = JoinPath(dir.path(), "草稿.json");
    ASSERT_TRUE(WriteFileAtomic(draft, "old\r\n"));
    const int reader = sys::OpenForReading(draft);
    ASSERT_GE(reader, 0);
    EXPECT_TRUE(WriteFileAtomic(draft, "new\r\n")) << LastSystemErrorText();
    EXPECT_EQ(ReadFileBytes(draft), "new\r\n");
    char held[16] = {};
    EXPECT_EQ(sys::ReadSome(reader, held, sizeof held), 5);
    EXPECT_EQ(std::string(held), "old\r\n");
    EXPECT_TRUE(WriteFileAtomic(draft, "third")); // again, the reader still there
    EXPECT_TRUE(sys::CloseFile(reader));
    EXPECT_EQ(test::ReadTree(dir.path()),
              (std::map<std::string, std::string>{{"草稿.json", "third"}}));

#if defined(_WIN32)
    const std::u16string wide = TextToWide(draft);
    const HANDLE exclusive =
        ::CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), GENERIC_READ, FILE_SHARE_READ,
                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFileAtomic(draft, "lost"));
    EXPECT_EQ(LastSystemErrorText(), "文件被占用");
    ::CloseHandle(exclusive);
    EXPECT_EQ(test::ReadTree(dir.path()),
              (std::map<std::string, std::string>{{"草稿.json", "third"}}));
#endif
}

// The session's end or Ctrl+C reaches the program's function on a thread other than the one
// that was interrupted, where it may do more than a signal handler could.
TEST(QuitRequests, ReachTheProgramOnAThreadOfItsOwn) {
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    std::thread::id caller;
    ASSERT_TRUE(sys::WatchQuitRequests([&] {
        const std::lock_guard lock(mutex);
        ++calls;
        caller = std::this_thread::get_id();
        changed.notify_all();
    }));
#if defined(_WIN32)
    if (!::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        sys::StopWatchingQuitRequests();
        GTEST_SKIP() << "no console to send Ctrl+C through (a process started without one)";
    }
#else
    ASSERT_EQ(std::raise(SIGTERM), 0);
#endif
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return calls == 1; }));
    EXPECT_NE(caller, std::this_thread::get_id());
    lock.unlock();
    sys::StopWatchingQuitRequests();
}

TEST(FolderLock, OneHolderAtATime) {
    TempDir dir;
    {
        const sys::FolderLock first(dir.path());
        EXPECT_TRUE(first.held());
        const sys::FolderLock second(dir.path());
        EXPECT_FALSE(second.held());
    }
    const sys::FolderLock again(dir.path());
    EXPECT_TRUE(again.held());
}

TEST(Processes, ALiveProcessIsNeverTakenForGone) {
    EXPECT_FALSE(sys::ProcessIsGone(sys::CurrentProcessId()));
    EXPECT_FALSE(sys::ProcessIsGone(0));
    EXPECT_FALSE(sys::ExecutablePath().empty());
    EXPECT_TRUE(IsFile(sys::ExecutablePath()));
}

} // namespace
} // namespace vorlane
