/*
 * Checks that system errors turn into short Chinese texts, that a failed atomic write leaves its
 * cause to be read afterwards, and that differing spellings of a path reduce to one.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "support/FileFaults.h"
#include "support/Files.h"
#include "support/SystemError.h"

namespace vorlane {
namespace {

using test::TempDir;
using test::WriteAll;

TEST(SystemError, CommonCausesHaveShortChineseWords) {
    EXPECT_EQ(DescribeSystemError(NotFoundError()), "文件不存在");
    EXPECT_EQ(DescribeSystemError(AccessDeniedError()), "没有权限");
    EXPECT_EQ(DescribeSystemError(NoSpaceError()), "磁盘已满");
    EXPECT_EQ(DescribeSystemError(SystemError{}), "");
}

TEST(SystemError, AFailedWriteLeavesItsCause) {
    test::TempDir dir;
    // Cleared first, so the text read below comes from this write and not an earlier failure.
    NoteSystemError(0);
    EXPECT_FALSE(WriteFileAtomic(dir.path() + "/missing folder/a.srt", "x"));
    EXPECT_EQ(LastSystemErrorText(), "文件不存在");

    NoteSystemError(0);
    FileFaults faults;
    // The folder exists this time, so the failure comes from the injected fault.
    faults.FailNthWrite(1);
    EXPECT_FALSE(WriteFileAtomic(dir.path() + "/a.srt", "x", &faults));
    EXPECT_EQ(LastSystemErrorText(), "磁盘已满");
}

TEST(CanonicalPath, OnePathForEveryWayOfNamingAFile) {
    test::TempDir dir;
    test::WriteAll(dir.path() + "/draft.json", "{}");
    const std::string canonical = CanonicalPath(dir.path() + "/draft.json");
    // No "sub" folder is ever created, so "sub/.." must cancel out even when the folder is
    // missing.
    EXPECT_EQ(CanonicalPath(dir.path() + "/./sub/../draft.json"), canonical);
    EXPECT_EQ(CanonicalPath(dir.path() + "//draft.json"), canonical);
    // A name that does not exist yet is still made absolute and clean.
    EXPECT_EQ(CanonicalPath(dir.path() + "/new/../later.json"),
              JoinPath(ParentPath(canonical), "later.json"));
    // An empty path stays empty instead of becoming the current folder.
    EXPECT_EQ(CanonicalPath(""), "");
}

} // namespace
} // namespace vorlane
