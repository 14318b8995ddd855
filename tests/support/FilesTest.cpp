#include "support/Files.h"
#include "support/FileBuffer.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vorlane {
namespace {

TEST(ExtensionOf, TakesTheLastDotOfTheLastComponent) {
    struct Case {
        const char* path;
        const char* extension;
    };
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
    EXPECT_EQ(NativePath("C:\\a\\b/c"), "C:/a/b/c");
    EXPECT_EQ(BaseName("x/y\\z.srt"), "z.srt");
    EXPECT_EQ(BaseNameWithoutExtension("x/y\\z.final.srt"), "z.final");
    EXPECT_EQ(ParentPath("x/y\\z.srt"), "x/y");
    EXPECT_EQ(JoinPath("a/", "b"), "a/b");
    EXPECT_EQ(JoinPath("a", "b"), "a/b");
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
    EXPECT_FALSE(CopyFileTo(dir / "a", dir / "b", true));
    EXPECT_EQ(test::ReadAll(dir / "b"), "old");
    EXPECT_TRUE(CopyFileTo(dir / "a", dir / "b"));
    EXPECT_EQ(test::ReadAll(dir / "b"), "new");
    EXPECT_FALSE(CopyFileTo(dir / "missing", dir / "c"));
    EXPECT_FALSE(IsFile(dir / "c"));
}

TEST(Files, AtomicWriteKeepsTheOldFileWhenTheFolderIsReadOnly) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root ignores folder permissions";
    }
    test::TempDir dir;
    const std::string sub = dir / "ro";
    test::WriteAll(sub + "/f", "old");
    ::chmod(sub.c_str(), 0555);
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
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string out;
    test::RunCommand("ls -A '" + dir.path() + "'", &out);
    EXPECT_EQ(out, "f\n");
    EXPECT_FALSE(WriteFileAtomic(dir / "missing-folder/f", "x"));
    EXPECT_FALSE(WriteFileAtomic(dir.path(), "x"));
}

TEST(Files, AFileWrittenInPiecesReplacesTheTargetOnlyOnCommit) {
    test::TempDir dir;
    const std::string path = dir / "f";
    test::WriteAll(path, "old");
    const auto listing = [&] {
        std::string out;
        test::RunCommand("ls -A '" + dir.path() + "'", &out);
        return out;
    };
    {
        AtomicFileWriter file;
        ASSERT_TRUE(file.Open(path));
        EXPECT_TRUE(file.Append("ne"));
        EXPECT_TRUE(file.Append("w"));
        EXPECT_EQ(test::ReadAll(path), "old"); // not before the commit
        // Opening again starts afresh: the first temporary file goes.
        ASSERT_TRUE(file.Open(path));
        EXPECT_TRUE(file.Append("new"));
        ASSERT_TRUE(file.Commit());
        EXPECT_FALSE(file.Commit());
    }
    EXPECT_EQ(test::ReadAll(path), "new");
    EXPECT_EQ(listing(), "f\n");
    {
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
    SetProgramFolderForTesting("");
    EXPECT_EQ(ProgramFolder(), real);
}

} // namespace
} // namespace vorlane

namespace vorlane {
namespace {

TEST(FileBuffer, HoldsTheWholeFileZeroTerminated) {
    test::TempDir dir;
    const std::string bytes("a\0b\xFF"
                            "c",
                            5);
    test::WriteAll(dir / "f", bytes);
    auto buffer = FileBuffer::Read(dir / "f");
    ASSERT_TRUE(buffer.has_value());
    EXPECT_EQ(buffer->view(), bytes);
    EXPECT_EQ(buffer->data()[buffer->size()], '\0');

    test::WriteAll(dir / "empty", "");
    auto empty = FileBuffer::Read(dir / "empty");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size(), 0u);
    EXPECT_EQ(empty->data()[0], '\0');

    // Large enough for the huge-page path.
    const std::string large(3u << 20, 'x');
    test::WriteAll(dir / "large", large);
    auto big = FileBuffer::Read(dir / "large");
    ASSERT_TRUE(big.has_value());
    EXPECT_EQ(big->view(), large);

    EXPECT_FALSE(FileBuffer::Read(dir / "missing").has_value());
    EXPECT_FALSE(FileBuffer::Read(dir.path()).has_value());
    EXPECT_FALSE(FileBuffer::Read("").has_value());
}

} // namespace
} // namespace vorlane
