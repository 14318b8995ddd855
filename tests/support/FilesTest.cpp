#include "support/Files.h"
#include "support/FileBuffer.h"
#include "support/FileFaults.h"
#include "support/System.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>
#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <filesystem>

namespace vorlane {
namespace {

TEST(ExtensionOf, TakesTheLastDotOfTheLastComponent) {
    struct Case {
        const char* path;
        const char* extension;
    };
    // Both kinds of slash end a component, so the dot in `a.b\c` belongs to a folder and does not
    // count. A name that starts with its only dot is all extension, a space after the dot means
    // there is none, and upper case is kept.
    const Case cases[] = {
        {"clip.final.mp4", ".mp4"},
        {".locked", ".locked"},
        {"a.b\\c", ""},
        {"a.b/c", ""},
        {"my file.x y", ""},
        {"noext", ""},
        {"C:\\d\\x.SRT", ".SRT"},
        {"draft_content.json", ".json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
    }
}

TEST(Paths, AcceptBothSeparators) {
    // The platform's separator throughout: "/" on POSIX, "\\" on Windows.
    const std::string sep(PathSeparator());
    // Slashes of both kinds are converted on every platform, so the expected text is built from
    // `sep` and not written out.
    EXPECT_EQ(NativePath("C:\\a\\b/c"), "C:" + sep + "a" + sep + "b" + sep + "c");
    EXPECT_EQ(BaseName("x/y\\z.srt"), "z.srt");
    EXPECT_EQ(BaseNameWithoutExtension("x/y\\z.final.srt"), "z.final");
    EXPECT_EQ(ParentPath("x/y\\z.srt"), "x/y");
    // A separator already at the end is kept as it is and not doubled; only a missing one is
    // added, in the platform's form.
    EXPECT_EQ(JoinPath("a/", "b"), "a/b");
    EXPECT_EQ(JoinPath("a", "b"), "a" + sep + "b");
}

TEST(Files, IsFileAndIsFolderTellEntriesApart) {
    test::TempDir dir;
    test::WriteAll(dir / "f.txt", "x");
    EXPECT_TRUE(IsFile(dir / "f.txt"));
    EXPECT_FALSE(IsFile(dir.path()));
    EXPECT_TRUE(IsFolder(dir.path()));
    EXPECT_FALSE(IsFolder(dir / "f.txt"));
    EXPECT_FALSE(IsFile(dir / "missing"));
    EXPECT_FALSE(IsFile(""));
}

TEST(Files, CopyReplacesAnExistingTargetUnlessAskedNotTo) {
    test::TempDir dir;
    test::WriteAll(dir / "a", "new");
    test::WriteAll(dir / "b", "old");
    // The third argument makes an existing target an error. Without it, as in the next copy, the
    // target is replaced.
    EXPECT_FALSE(CopyFileTo(dir / "a", dir / "b", true));
    EXPECT_EQ(test::ReadAll(dir / "b"), "old");
    EXPECT_TRUE(CopyFileTo(dir / "a", dir / "b"));
    EXPECT_EQ(test::ReadAll(dir / "b"), "new");
    EXPECT_FALSE(CopyFileTo(dir / "missing", dir / "c"));
    // A failed copy must not leave an empty target behind.
    EXPECT_FALSE(IsFile(dir / "c"));
}

#if defined(_WIN32)
// A read-only folder does not stop writes on Windows, and modes are only "read-only" there; a
// reaped child's process id needs fork. These tests are POSIX's.
TEST(Files, PosixModesAndProcesses) {
    GTEST_SKIP() << "folder permissions, file modes and fork are POSIX's";
}
#else
TEST(Files, AtomicWriteKeepsTheOldFileWhenTheFolderIsReadOnly) {
    // Root may write into a folder of mode 0555, so the write would succeed and the test would
    // prove nothing.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores folder permissions";
    }
    test::TempDir dir;
    const std::string sub = dir / "ro";
    test::WriteAll(sub + "/f", "old");
    ::chmod(sub.c_str(), 0555);
    // The target itself is writable; the write fails because no temporary file can be created
    // beside it. The folder's mode is restored right afterwards so that the temporary folder can
    // be cleaned up.
    EXPECT_FALSE(WriteFileAtomic(sub + "/f", "new"));
    ::chmod(sub.c_str(), 0755);
    EXPECT_EQ(test::ReadAll(sub + "/f"), "old");
}

TEST(Files, AtomicWriteLeavesNoTemporaryFilesAndKeepsPermissions) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::WriteAll(path, "old");
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(WriteFileAtomic(path, "new"));
    EXPECT_EQ(test::ReadAll(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The committed file is a new one put in the old one's place, so the mode has to be carried
    // over. Otherwise a private 0600 file could become readable to others under the default mode.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string out;
    // The -A option lists hidden names too, which matters because the temporaries start with a
    // dot.
    test::RunCommand("ls -A '" + dir.path() + "'", &out);
    EXPECT_EQ(out, "f\n");
    EXPECT_FALSE(WriteFileAtomic(dir / "missing-folder/f", "x"));
    EXPECT_FALSE(WriteFileAtomic(dir.path(), "x"));
}

// A process id that was in use and no longer is: a child that has exited and been reaped.
long DeadProcessId() {
    // The child leaves through _exit() so that it runs none of the test program's exit handlers
    // and does not flush its copied buffers. Waiting for it is essential: until it is reaped, an
    // ended child still holds its process id and would pass for a live one.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(Files, TemporaryFilesOfKilledWritersAreRemovedAndNoOtherFile) {
    test::TempDir dir;
    const std::string dead = std::to_string(DeadProcessId());
    const std::string self = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    };
    // A name is removed only if it fits `.<name>.vorlane-<process id>-<number>.tmp` in full and
    // that process no longer exists. Each false entry breaks one part of this rule, or names a
    // live process; process 1 runs for as long as the system does.
    const Case cases[] = {
        {".draft_content.json.vorlane-" + dead + "-123.tmp", true},
        {".config.ini.vorlane-" + dead + "-0.tmp", true},
        {".draft_content.json.vorlane-" + self + "-1.tmp", false}, // this process writes it
        {".draft_content.json.vorlane-1-5.tmp", false},            // a live process's
        {".draft_content.json.vorlane-123456.tmp", false},         // no process named
        {"draft_content.json.vorlane-" + dead + "-1.tmp", false},  // not hidden
        {".draft_content.json.vorlane-" + dead + "-1.tmp.bak", false},
        {".draft_content.json.vorlane-" + dead + "-x.tmp", false},
        {"draft_content.json", false},
    };
    for (const Case& c : cases) {
        test::WriteAll(dir / c.name, "x");
    }
    // A folder with a fitting name must survive, and the count of 2 below shows that it is not
    // counted either.
    std::filesystem::create_directory(dir / (".d.vorlane-" + dead + "-1.tmp"));
    EXPECT_EQ(RemoveDeadTemporaries(dir.path()), 2);
    for (const Case& c : cases) {
        EXPECT_EQ(IsFile(dir / c.name), !c.removed) << c.name;
    }
    EXPECT_TRUE(IsFolder(dir / (".d.vorlane-" + dead + "-1.tmp")));

    // The next atomic write into the folder removes what a killed writer left there, and its
    // own temporary file names this process.
    test::WriteAll(dir / cases[0].name, "x");
    AtomicFileWriter file;
    ASSERT_TRUE(file.Open(dir / "draft_content.json"));
    EXPECT_FALSE(IsFile(dir / cases[0].name));
    int ours = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ours += TemporaryFileOwner(entry.path().filename().string()) == ::getpid() ? 1 : 0;
    }
    EXPECT_EQ(ours, 2); // the one planted under this process's number and the writer's own
    file.Abandon();
}
#endif

TEST(Files, AFileWrittenInPiecesReplacesTheTargetOnlyOnCommit) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::WriteAll(path, "old");
    // The folder's names, sorted, one a line.
    const auto listing = [&] {
        // A folder listing comes in no fixed order, so the names are sorted before they are
        // compared.
        std::vector<std::string> names;
        sys::ListFolder(dir.path(), names);
        std::sort(names.begin(), names.end());
        std::string out;
        for (const std::string& name : names) {
            out += name + "\n";
        }
        return out;
    };
    {
        // The block ends the writer's life before the folder is listed, so the listing also covers
        // what its destructor leaves behind.
        AtomicFileWriter file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_TRUE(file.Append("ne"));
        EXPECT_TRUE(file.Append("w"));
        EXPECT_EQ(test::ReadAll(path), "old"); // not before the commit
        // Opening again starts afresh: the first temporary file goes.
        ASSERT_TRUE(file.Open(path));
        EXPECT_TRUE(file.Append("new"));
        ASSERT_TRUE(file.Commit());
        // The first commit finished the write, so a second one has nothing to put in place and
        // fails.
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(test::ReadAll(path), "new");
    EXPECT_EQ(listing(), "f\n");
    {
        // The destructor has to discard the temporary file and leave the target as it was.
        AtomicFileWriter file; // dropped without a commit
        ASSERT_TRUE(file.Open(path));
        file.Append("lost");
    }
    EXPECT_EQ(test::ReadAll(path), "new");
    EXPECT_EQ(listing(), "f\n");

    AtomicFileWriter none;
    EXPECT_FALSE(none.Append("x"));
    EXPECT_FALSE(none.Commit());
    EXPECT_FALSE(none.Open(dir / "missing-folder/f"));
    EXPECT_FALSE(none.Open(dir.path()));
}

// A rewrite that starts again empties its temporary file: a longer text written before leaves
// no tail, a failed write before is forgotten, and a rewind that fails fails the commit.
TEST(Files, ARewoundFileIsWrittenAgainFromItsStart) {
    test::TempDir dir;
    const std::string path = dir / "f";
    struct Case {
        const char* name;
        int failingWrite; // counted from the Append before the rewind; 0: none
        bool committed;
    };
    const Case cases[] = {
        {"nothing fails", 0, true},
        {"the write before fails", 1, true},
        {"the rewind fails", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteAll(path, "old");
        FileFaults faults;
        AtomicFileWriter file(&faults);
        ASSERT_TRUE(file.Open(path));
        faults.FailNthWrite(c.failingWrite);
        EXPECT_EQ(file.Append("a longer text"), c.failingWrite != 1);
        file.Rewind();
        file.Append("new");
        EXPECT_EQ(file.Commit(), c.committed);
        EXPECT_EQ(test::ReadAll(path), c.committed ? "new" : "old");
    }
}

// Faults meet only the calls they are handed to: a write without them, on this thread or
// another, is neither counted nor failed, even in the turn that fails.
TEST(Files, FaultsMeetOnlyTheWritesTheyAreHandedTo) {
    test::TempDir dir;
    FileFaults faults;
    faults.FailNthWrite(1);
    EXPECT_TRUE(WriteFileAtomic(dir / "here", "x"));
    std::thread other([&] { EXPECT_TRUE(WriteFileAtomic(dir / "there", "x")); });
    other.join();
    EXPECT_EQ(faults.WritesCounted(), 0);
    EXPECT_FALSE(WriteFileAtomic(dir / "faulted", "x", &faults));
    EXPECT_EQ(faults.WritesCounted(), 1);
    EXPECT_FALSE(IsFile(dir / "faulted"));
    EXPECT_EQ(test::ReadAll(dir / "here"), "x");
    EXPECT_EQ(test::ReadAll(dir / "there"), "x");
}

TEST(Files, DeleteFileAtRemovesAFile) {
    test::TempDir dir;
    test::WriteAll(dir / "f", "x");
    EXPECT_TRUE(DeleteFileAt(dir / "f"));
    EXPECT_FALSE(IsFile(dir / "f"));
}

TEST(Files, ProgramFolderCanBeRedirectedForTests) {
    const std::string real = ProgramFolder();
    EXPECT_TRUE(IsFolder(real));
    SetProgramFolderForTesting("/tmp/x");
    EXPECT_EQ(ProgramFolder(), "/tmp/x");
    // The empty path ends the redirection. Without this call, tests that run later in the same
    // process would still get `/tmp/x`.
    SetProgramFolderForTesting("");
    EXPECT_EQ(ProgramFolder(), real);
}

} // namespace
} // namespace vorlane

namespace vorlane {
namespace {

TEST(FileBuffer, HoldsTheWholeFileZeroTerminated) {
    test::TempDir dir;
    // The length is given because the text holds a zero byte, where a plain C string would end.
    // The literal is split after `\xFF` because the `c` is a hex digit and would be read as part
    // of the escape.
    const std::string bytes("a\0b\xFF"
                            "c",
                            5);
    test::WriteAll(dir / "f", bytes);
    auto buffer = FileBuffer::Read(dir / "f");
    ASSERT_TRUE(buffer.has_value());
    EXPECT_EQ(buffer->view(), bytes);
    // The terminating zero lies just past the content and is not part of size(), so zero bytes
    // inside the file remain distinguishable from the end.
    EXPECT_EQ(buffer->data()[buffer->size()], '\0');

    test::WriteAll(dir / "empty", "");
    auto empty = FileBuffer::Read(dir / "empty");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size(), 0u);
    // An empty file still gives readable data: one zero byte at position 0.
    EXPECT_EQ(empty->data()[0], '\0');

    // Large enough for the huge-page path.
    const std::string large(3u << 20, 'x');
    test::WriteAll(dir / "large", large);
    auto big = FileBuffer::Read(dir / "large");
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->view(), large);

    // Failure is an empty optional, which keeps a file that cannot be read apart from one that is
    // merely empty.
    EXPECT_FALSE(FileBuffer::Read(dir / "missing").has_value());
    EXPECT_FALSE(FileBuffer::Read(dir.path()).has_value());
    EXPECT_FALSE(FileBuffer::Read("").has_value());
}

} // namespace
} // namespace vorlane
