/*
 * Runs the folder functions against real files in a temporary folder made for each test: listing,
 * wildcards, creating, deleting, and moving, copying or undoing the move of whole trees. The tree
 * tests build one small tree, take a snapshot of it, make the call and compare snapshots of source
 * and target. The FolderMove fixture owns a set of faults that a test configures and passes by
 * pointer, so the copying path and its failures can be run on a single disk. A call given no
 * faults runs plainly.
 */
#include "support/Folders.h"
#include "TestSupport.h"
#include "support/FileFaults.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "support/System.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;

using Tree = std::map<std::string, std::string>;

// Sorted because a folder lists its entries in no fixed order. Duplicates stay, so a file listed
// twice shows up twice.
std::vector<std::string> Names(const std::vector<FolderEntry>& entries) {
    std::vector<std::string> names;
    for (const auto& e : entries) {
        names.push_back(e.name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A small draft-shaped tree: plain files, a nested sub-folder and an empty one.
void MakeDraftTree(const std::string& folder) {
    test::WriteAll(folder + "/draft_content.json", "{\"tracks\":[]}");
    test::WriteAll(folder + "/draft_meta_info.json", "{}");
    // Other tests depend on this entry: fault predicates match the endings "voice.m4a" and
    // "audio", and the 3000 equal bytes let a 1000-byte file stand for a copy cut off part-way.
    test::WriteAll(folder + "/Resources/audio/voice.m4a", std::string(3000, 'v'));
    test::WriteAll(folder + "/.backup/1.bak", "old");
    // Holds no file, so a copy that went by files alone would lose it.
    fs::create_directories(folder + "/adjust_mask");
}

using Predicate = FileFaults::PathTest;

const Predicate kAlways = [](const std::string&) { return true; };

class FolderMove : public ::testing::Test {
protected:
    // The test's faults, set anew for the calls it hands them to.
    FileFaults* Faults(bool crossDevice, Predicate failCopy = {}, Predicate failCreate = {},
                       Predicate failRename = {}) {
        // All four settings are overwritten, so a predicate left out is empty again and nothing
        // carries over from an earlier step. The pointer is the same each time: a later call also
        // changes what an earlier pointer refers to.
        faults_.crossDevice = crossDevice;
        faults_.failCopy = std::move(failCopy);
        faults_.failCreate = std::move(failCreate);
        faults_.failRename = std::move(failRename);
        return &faults_;
    }

    test::TempDir dir;

private:
    FileFaults faults_;
};

TEST(Folders, ListingsGiveNamesWithTheirPathsOneLevelDeep) {
    test::TempDir dir;
    for (const char* name : {"a.json", "b.txt", "noext", ".hidden", "字幕.SRT"}) {
        test::WriteAll(dir / name, "x");
    }
    // One level down, so inner.json must not turn up under "*" or "*.json" below.
    test::WriteAll(dir / "Sub/inner.json", "x");
    fs::create_directories(dir / "Empty");

    const auto folders = ListSubfolders(dir.path());
    EXPECT_EQ(Names(folders), (std::vector<std::string>{"Empty", "Sub"}));
    for (const auto& e : folders) {
        EXPECT_EQ(e.fullPath, JoinPath(dir.path(), e.name));
    }

    struct Case {
        const char* patterns;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"*", {".hidden", "a.json", "b.txt", "noext", "字幕.SRT"}},
        {"*.*", {".hidden", "a.json", "b.txt", "noext", "字幕.SRT"}}, // as Windows lists it
        {"*.json", {"a.json"}},
        {"*.JSON", {"a.json"}},
        {"??.srt", {"字幕.SRT"}},
        {"?.txt|*.json", {"a.json", "b.txt"}},
        {"a*|*.json", {"a.json", "a.json"}}, // one match per pattern
        {"*.mp4", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        const auto files = ListFiles(dir.path(), c.patterns);
        EXPECT_EQ(Names(files), c.names) << c.patterns;
        for (const auto& e : files) {
            EXPECT_EQ(e.fullPath, JoinPath(dir.path(), e.name));
        }
    }
    // A missing folder gives the same empty list as an empty one, so a caller cannot tell the two
    // apart by the result.
    EXPECT_TRUE(ListFiles(dir / "missing", "*").empty());
    EXPECT_TRUE(ListSubfolders(dir / "missing").empty());
    EXPECT_TRUE(ListSubfolders(dir / "Empty").empty());
}

TEST(Folders, WildcardsMatchWholeNamesByCharacter) {
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"abc", "a*c", true},       {"abc", "a?c", true},   {"ac", "a?c", false},
        {"abc", "*b", false},       {"a.b.c", "*.c", true}, {"", "*", true},
        {"x", "", false},           {"ABC", "abc", true},   {"毕业旅行", "毕业??", true},
        {"毕业旅行", "毕?", false}, {"aaab", "*a*b", true}, {"draft", "d*f*t", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesWildcard(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    }
}

TEST(Folders, CreateFolderPathMakesEveryMissingLevel) {
    test::TempDir dir;
    // Three levels are missing and both separators are mixed in one path.
    EXPECT_TRUE(CreateFolderPath(dir.path() + "\\x/y\\z"));
    EXPECT_TRUE(IsFolder(dir / "x/y/z"));
    EXPECT_TRUE(CreateFolderPath(dir / "x/y/z")); // already there
    test::WriteAll(dir / "file", "x");
    // A plain file stands where a folder is needed, so the path cannot be made.
    EXPECT_FALSE(CreateFolderPath(dir / "file/sub"));
    EXPECT_FALSE(IsFolder(dir / "file/sub"));
    // A bare name without any separator is refused.
    EXPECT_FALSE(CreateFolderPath("q"));
}

TEST(Folders, FolderOfDropIsTheFolderOrTheFileFolder) {
    test::TempDir dir;
    test::WriteAll(dir / "clips/a.mp4", "x");
    EXPECT_EQ(FolderOfDrop(dir / "clips"), dir / "clips");
    EXPECT_EQ(FolderOfDrop(dir / "clips/a.mp4"), dir / "clips");
    // "D:" loses its separator, but "/" keeps it, since cutting it would leave the empty text that
    // means no folder was named.
    EXPECT_EQ(FolderOfDrop("D:\\x.txt"), "D:");
    EXPECT_EQ(FolderOfDrop("/x.txt"), "/");
    EXPECT_EQ(FolderOfDrop("x.txt"), "");
}

TEST(Folders, DeleteFolderTreeClearsWriteProtectionAndNeverFollowsLinks) {
    test::TempDir dir;
    MakeDraftTree(dir / "d");
    test::WriteAll(dir / "outside/keep.txt", "keep");
#if !defined(_WIN32) // making links needs a privilege on Windows
    // The link sits inside the tree and points out of it. Deletion has to remove the link itself;
    // following it would take keep.txt, which is checked below.
    ASSERT_TRUE(sys::MakeLink(dir / "outside", dir / "d/link"));
#endif
    // The two modes block different systems: Windows refuses to delete a read-only file, while
    // POSIX refuses to remove entries from a folder without write permission, here voice.m4a from
    // audio.
    sys::SetMode(dir / "d/draft_content.json", 0444);
    sys::SetMode(dir / "d/Resources/audio", 0555);
    EXPECT_TRUE(DeleteFolderTree(dir / "d"));
    EXPECT_FALSE(fs::exists(dir / "d"));
    EXPECT_EQ(test::ReadAll(dir / "outside/keep.txt"), "keep");
    EXPECT_FALSE(DeleteFolderTree(dir / "d"));
}

TEST_F(FolderMove, MoveFileToNeverReplacesAndCopiesAcrossFileSystems) {
    test::WriteAll(dir / "a.txt", "A");
    test::WriteAll(dir / "b.txt", "B");
    EXPECT_FALSE(MoveFileTo(dir / "a.txt", dir / "b.txt"));
    EXPECT_EQ(test::ReadAll(dir / "a.txt"), "A");
    EXPECT_EQ(test::ReadAll(dir / "b.txt"), "B");
    EXPECT_FALSE(MoveFileTo(dir / "missing", dir / "c.txt"));

    EXPECT_TRUE(MoveFileTo(dir / "a.txt", dir / "c.txt"));
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_EQ(test::ReadAll(dir / "c.txt"), "A");

    // Both paths are on one disk; the crossDevice fault makes the move take its copying path,
    // which must still end with the source gone.
    EXPECT_TRUE(MoveFileTo(dir / "c.txt", dir / "d.txt", Faults(true)));
    EXPECT_FALSE(fs::exists(dir / "c.txt"));
    EXPECT_EQ(test::ReadAll(dir / "d.txt"), "A");

    // With each copy failing, the source may not be deleted and no partial target may stay.
    EXPECT_FALSE(MoveFileTo(dir / "d.txt", dir / "e.txt", Faults(true, kAlways)));
    EXPECT_EQ(test::ReadAll(dir / "d.txt"), "A");
    EXPECT_FALSE(fs::exists(dir / "e.txt"));
}

TEST_F(FolderMove, WholeTreesMoveByRenameOrByCheckedCopy) {
    for (const bool crossDevice : {false, true}) {
        SCOPED_TRACE(crossDevice ? "copy" : "rename");
        FileFaults* const faults = Faults(crossDevice);
        const std::string source = dir / "source";
        const std::string target = dir / "target";
        MakeDraftTree(source);
        // These modes are hard on the copying path: audio must be filled before it becomes
        // read-only at the target, and emptied at the source although it is read-only there.
        sys::SetMode(source + "/.backup/1.bak", 0444);
        sys::SetMode(source + "/Resources/audio", 0555);
        const Tree before = test::ReadTree(source);
        EXPECT_EQ(MoveFolderTree(source, target, faults), TreeResult::Done);
        EXPECT_FALSE(fs::exists(source));
        EXPECT_EQ(test::ReadTree(target), before);
        // Permissions travel with the copy.
        EXPECT_EQ(fs::status(target + "/.backup/1.bak").permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        // The second pass uses the same two paths, and a target left standing would be refused.
        EXPECT_TRUE(DeleteFolderTree(target));
    }
}

TEST_F(FolderMove, WhatStandsAtTheTargetIsNeverMergedOrReplaced) {
    MakeDraftTree(dir / "source");
    const Tree before = test::ReadTree(dir / "source");
    test::WriteAll(dir / "taken/draft_content.json", "someone else's");
    test::WriteAll(dir / "file", "x");
    fs::create_directories(dir / "empty");

    struct Case {
        const char* target;
        TreeResult result;
    };
    // The source itself counts as an existing target, a path below it is told apart as
    // TargetInside, and missing parents are not created on the way.
    const Case cases[] = {
        {"taken", TreeResult::TargetExists},
        {"file", TreeResult::TargetExists},
        {"source", TreeResult::TargetExists},
        {"source/Resources/inner", TreeResult::TargetInside},
        {"missing/parent/x", TreeResult::CannotCreate},
        {"file/x", TreeResult::CannotCreate},
    };
    // Declared outside the loop because the moves after it use it too, still with the last pass's
    // crossDevice setting, so they go by copy.
    FileFaults* faults = nullptr;
    for (const bool crossDevice : {false, true}) {
        faults = Faults(crossDevice);
        for (const Case& c : cases) {
            EXPECT_EQ(MoveFolderTree(dir / "source", dir / c.target, faults), c.result) << c.target;
            EXPECT_EQ(CopyFolderTree(dir / "source", dir / c.target, faults), c.result) << c.target;
            EXPECT_EQ(test::ReadTree(dir / "source"), before) << c.target;
        }
    }
    EXPECT_EQ(test::ReadAll(dir / "taken/draft_content.json"), "someone else's");
    EXPECT_EQ(MoveFolderTree(dir / "missing", dir / "x", faults), TreeResult::SourceMissing);

    // An empty folder is filled, as if it had not been there.
    EXPECT_EQ(MoveFolderTree(dir / "source", dir / "empty", faults), TreeResult::Done);
    EXPECT_EQ(test::ReadTree(dir / "empty"), before);
}

TEST_F(FolderMove, AFailedCopyLeavesTheSourceWholeAndNothingBehind) {
    MakeDraftTree(dir / "source");
    const Tree before = test::ReadTree(dir / "source");
    fs::create_directories(dir / "empty");
    // Only one file fails, so others may already have been copied and have to be cleaned up again.
    const auto failVoice = [](const std::string& path) { return path.ends_with("voice.m4a"); };

    FileFaults* faults = Faults(true, failVoice);
    EXPECT_EQ(MoveFolderTree(dir / "source", dir / "target", faults), TreeResult::Failed);
    EXPECT_EQ(CopyFolderTree(dir / "source", dir / "target", faults), TreeResult::Failed);
    EXPECT_FALSE(fs::exists(dir / "target"));
    // An empty target that was there before the move is emptied again but not removed, unlike a
    // target the move made itself.
    EXPECT_EQ(MoveFolderTree(dir / "source", dir / "empty", faults), TreeResult::Failed);
    EXPECT_TRUE(test::ReadTree(dir / "empty").empty());
    EXPECT_TRUE(IsFolder(dir / "empty"));

    // Failing to make the target folder itself gives CannotCreate, even where a rename would be
    // possible; failing on a folder further down, such as audio, gives Failed.
    faults = Faults(false, {}, [](const std::string& path) { return path.ends_with("target"); });
    EXPECT_EQ(MoveFolderTree(dir / "source", dir / "target", faults), TreeResult::CannotCreate);
    faults = Faults(true, {}, [](const std::string& path) { return path.ends_with("audio"); });
    EXPECT_EQ(MoveFolderTree(dir / "source", dir / "target", faults), TreeResult::Failed);
    // A rename that fails for a reason other than crossing file systems is reported as Failed; the
    // move does not fall back to copying.
    faults = Faults(false, {}, {}, kAlways);
    EXPECT_EQ(MoveFolderTree(dir / "source", dir / "target", faults), TreeResult::Failed);

    // The source is never rebuilt between the steps, so this one comparison covers all the
    // failures above.
    EXPECT_EQ(test::ReadTree(dir / "source"), before);
    EXPECT_FALSE(fs::exists(dir / "target"));
}

// The states a move cut off at any moment leaves, and what undoing it gives.
TEST_F(FolderMove, AnInterruptedMoveIsUndoneToAWholeSource) {
    struct Case {
        const char* name;
        // Brings source and target into the state under test, starting from a whole source and no
        // target.
        std::function<void(const std::string& source, const std::string& target)> cut;
        TreeResult result;
    };
    const Case cases[] = {
        {"not begun", [](const std::string&, const std::string&) {}, TreeResult::Done},
        {"renamed",
         [](const std::string& source, const std::string& target) { fs::rename(source, target); },
         TreeResult::Done},
        {"copy cut off in a file",
         [](const std::string& source, const std::string& target) {
             fs::create_directories(target + "/Resources/audio");
             fs::copy_file(source + "/draft_content.json", target + "/draft_content.json");
             // The first 1000 of the source's 3000 bytes, as an unfinished copy would leave them.
             test::WriteAll(target + "/Resources/audio/voice.m4a", std::string(1000, 'v'));
         },
         TreeResult::Done},
        {"copy done, source half deleted",
         [](const std::string& source, const std::string& target) {
             fs::copy(source, target, fs::copy_options::recursive);
             // Now neither side can simply be dropped: the source lacks these entries, so they
             // must come back from the target before the target is deleted.
             fs::remove_all(source + "/Resources");
             fs::remove(source + "/draft_content.json");
         },
         TreeResult::Done},
        {"another folder at the target",
         [](const std::string&, const std::string& target) {
             // At 26 bytes against the source's 13, with other content, this cannot be the
             // beginning of a copy of it.
             test::WriteAll(target + "/draft_content.json", "someone else's, and longer");
         },
         TreeResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = dir / "source";
        const std::string target = dir / "target";
        MakeDraftTree(source);
        const Tree before = test::ReadTree(source);
        c.cut(source, target);
        // Taken after the cut, so that a refused undo can be shown to have left the target as it
        // found it.
        const Tree targetBefore = test::ReadTree(target);
        EXPECT_EQ(UndoInterruptedMove(source, target), c.result);
        EXPECT_EQ(test::ReadTree(source), before);
        if (c.result == TreeResult::Done) {
            EXPECT_TRUE(test::ReadTree(target).empty());
        } else {
            EXPECT_EQ(test::ReadTree(target), targetBefore); // nothing of another's deleted
        }
        // With one path given as both source and target there is nothing to undo, and the result
        // is Done.
        EXPECT_EQ(UndoInterruptedMove(source, source), TreeResult::Done);
        fs::remove_all(source);
        fs::remove_all(target);
    }
}

TEST_F(FolderMove, CopyFolderTreeLeavesTheSourceAlone) {
    MakeDraftTree(dir / "source");
    const Tree before = test::ReadTree(dir / "source");
    EXPECT_EQ(CopyFolderTree(dir / "source", dir / "copy"), TreeResult::Done);
    EXPECT_EQ(test::ReadTree(dir / "source"), before);
    EXPECT_EQ(test::ReadTree(dir / "copy"), before);
}

TEST_F(FolderMove, AWriteProtectedSourceIsNotMoved) {
#if defined(_WIN32)
    GTEST_SKIP() << "a folder's read-only attribute does not stop renames on Windows";
#else
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write into any folder";
    }
#endif
    MakeDraftTree(dir / "source");
    fs::create_directories(dir / "elsewhere");
    const Tree before = test::ReadTree(dir / "source");
    // Only the top folder is protected here. A read-only folder deeper in the tree does not stop a
    // move, as WholeTreesMoveByRenameOrByCheckedCopy shows.
    sys::SetMode(dir / "source", 0555);
    for (const bool crossDevice : {false, true}) {
        // Into another folder: a folder's rename to a new parent needs write access to it.
        EXPECT_EQ(MoveFolderTree(dir / "source", dir / "elsewhere/target", Faults(crossDevice)),
                  TreeResult::Failed);
        EXPECT_EQ(test::ReadTree(dir / "source"), before);
        EXPECT_FALSE(fs::exists(dir / "elsewhere/target"));
    }
}

} // namespace
} // namespace vorlane
