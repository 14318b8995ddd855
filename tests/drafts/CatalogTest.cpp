/*
 * These tests build a draft root in a temporary folder, write catalog JSON and draft documents
 * into it, and check what ReadCatalog makes of them: merging, order, duplicates, document choice,
 * filtering and the second read. The later tests need no catalog file: they check the list offered
 * for overwriting, the default root of each system, which folders are accepted as a root, and how
 * locking the root is stored. Paths from a catalog are mostly compared with their separators
 * unified, so the same expectations hold on each platform.
 */
#include "drafts/DraftCatalog.h"
#include "drafts/DraftRoot.h"

#include "TestSupport.h"
#include "draftgen/DraftGenerator.h"
#include "settings/SettingsFile.h"
#include "support/Files.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace vorlane {
namespace {

// The root as JianYing names it in a catalog: "/" between the parts on every platform, which
// also needs no escape inside a JSON string.
std::string Base(const test::TempDir& root) {
    return test::Slashed(root.path());
}

// One catalog entry as JianYing writes it; an empty field is left out of the entry.
struct Listed {
    std::string name;
    std::string folder; // relative to the root; "-" leaves draft_fold_path out
    // Goes into the JSON without quotes, so it has to be the text of a number.
    std::string modified;
};

// Nothing is escaped here, so names and folders must hold no quote or backslash. An entry {"",
// "content", "1"} becomes an object with just draft_fold_path and tm_draft_modified.
std::string CatalogJson(const test::TempDir& root, const std::vector<Listed>& entries) {
    std::string json = R"({"all_draft_store":[)";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Listed& e = entries[i];
        json += i ? ",{" : "{";
        std::string members;
        if (e.folder != "-") {
            members += R"("draft_fold_path":")" + Base(root) + "/" + e.folder + "\"";
        }
        if (!e.name.empty()) {
            // The comma depends on what was written before it: with folder "-" the name is the
            // first member, and a leading comma would break the JSON.
            members +=
                std::string(members.empty() ? "" : ",") + R"("draft_name":")" + e.name + "\"";
        }
        if (!e.modified.empty()) {
            members +=
                std::string(members.empty() ? "" : ",") + R"("tm_draft_modified":)" + e.modified;
        }
        json += members + "}";
    }
    // root_path is a dummy; the expected document paths come from each entry's draft_fold_path.
    return json + R"(],"root_path":"x"})";
}

// Writes a draft folder holding the named document.
void MakeDraft(const test::TempDir& root, const std::string& folder,
               std::string_view document = kDraftContentFile) {
    // The draft folder isn't created beforehand, so WriteAll has to make it.
    test::WriteAll(root / (folder + "/" + std::string(document)), "{}");
}

std::vector<std::string> Names(const DraftCatalog& catalog) {
    std::vector<std::string> names;
    for (const auto& e : catalog) {
        names.push_back(e.name);
    }
    return names;
}

// The sort has to be stable: B and C share stamp 9 and keep their catalog order. D takes stamp 7
// from the old catalog and lands between 9 and 5; had the new catalog's 100 won, D would come
// first.
TEST(ReadCatalog, MergesBothFilesDropsDuplicatesAndSortsNewestFirst) {
    test::TempDir root;
    for (const char* folder : {"A", "B", "C", "D", "old"}) {
        MakeDraft(root, folder);
    }
    test::WriteAll(root / "root_draft_meta_info.json", CatalogJson(root, {{"D", "old", "7"}}));
    // Stamps 5, 9, 9 in catalog order A, B, C give B, C, A; D is listed in both files and keeps
    // the entry of the old catalog.
    test::WriteAll(
        root / "root_meta_info.json",
        CatalogJson(root, {{"A", "A", "5"}, {"B", "B", "9"}, {"C", "C", "9"}, {"D", "D", "100"}}));
    const DraftCatalog catalog = ReadCatalog(root.path());
    EXPECT_EQ(Names(catalog), (std::vector<std::string>{"B", "C", "D", "A"}));
    ASSERT_EQ(catalog.size(), 4u);
    // Folder D exists too, so this shows that the old entry is kept whole, with its own folder and
    // stamp, rather than mixed with the new one.
    EXPECT_EQ(test::Slashed(catalog[2].document), Base(root) + "/old/draft_content.json");
    EXPECT_EQ(catalog[2].modified, 7);
    EXPECT_EQ(catalog[0].modified, 9);

    // Without the old catalog there is no duplicate to drop, so D keeps its stamp of 100 and moves
    // to the front.
    CatalogSwitches onlyNew;
    onlyNew.readOld = false;
    EXPECT_EQ(Names(ReadCatalog(root.path(), onlyNew)),
              (std::vector<std::string>{"D", "B", "C", "A"}));
    CatalogSwitches none;
    none.readOld = none.readNew = false;
    EXPECT_TRUE(ReadCatalog(root.path(), none).empty());
}

// draft_content.json wins when a folder holds both documents, draft_info.json is used when it is
// alone, and a folder with neither still gets the draft_content.json name. Duplicates are judged
// by draft name, not by folder: "content", the nameless entry and "nostamp" all point to one
// folder and all stay.
TEST(ReadCatalog, FindsTheDocumentAndFiltersDraftsWithout) {
    test::TempDir root;
    MakeDraft(root, "content");
    MakeDraft(root, "info", kDraftInfoFile);
    MakeDraft(root, "both");
    MakeDraft(root, "both", kDraftInfoFile);
    // Creates a folder that exists but holds no draft document.
    test::WriteAll(root / "empty/other.txt", "");
    // Entries without a folder, a stamp or a name: the document is the bare file name, the
    // stamp 0 sorts last, and only the first nameless entry stays.
    test::WriteAll(root / "root_meta_info.json", CatalogJson(root, {{"content", "content", "4"},
                                                                    {"info", "info", "3"},
                                                                    {"both", "both", "2"},
                                                                    {"empty", "empty", "1"},
                                                                    {"", "content", "1"},
                                                                    {"", "info", "1"},
                                                                    {"nofolder", "-", "1"},
                                                                    {"nostamp", "content", ""}}));

    const DraftCatalog all = ReadCatalog(root.path());
    // The three entries with stamp 1 stay in catalog order. The check is fatal because the lines
    // below index up to entry 6.
    ASSERT_EQ(Names(all), (std::vector<std::string>{"content", "info", "both", "empty", "",
                                                    "nofolder", "nostamp"}));
    EXPECT_EQ(test::Slashed(all[0].document), Base(root) + "/content/draft_content.json");
    EXPECT_EQ(test::Slashed(all[1].document), Base(root) + "/info/draft_info.json");
    EXPECT_EQ(test::Slashed(all[2].document), Base(root) + "/both/draft_content.json");
    EXPECT_EQ(test::Slashed(all[3].document), Base(root) + "/empty/draft_content.json");
    EXPECT_EQ(test::Slashed(all[4].document), Base(root) + "/content/draft_content.json");
    EXPECT_EQ(test::Slashed(all[5].document), "/draft_content.json");
    EXPECT_EQ(all[6].modified, 0);

    // With the filter on, an entry stays only if its document exists, so "empty" and "nofolder"
    // go. A missing stamp is no reason to drop one.
    CatalogSwitches filter;
    filter.filterEmpty = true;
    EXPECT_EQ(Names(ReadCatalog(root.path(), filter)),
              (std::vector<std::string>{"content", "info", "both", "", "nostamp"}));
}

TEST(ReadCatalog, AcceptsBackslashFoldersAsJianYingWritesThemOnWindows) {
    test::TempDir root;
    MakeDraft(root, "win/draft");
    // The root's own path may already hold backslashes on Windows; the loop below doubles those as
    // well.
    std::string folder = root.path() + "\\win\\draft";
    // After an insertion the original backslash sits at at + 1, so the search resumes at at + 2.
    // Starting any earlier would find the same backslash again and never end.
    for (std::size_t at = folder.find('\\'); at != std::string::npos;
         at = folder.find('\\', at + 2)) {
        folder.insert(at, 1, '\\'); // the JSON escape of a single backslash
    }
    // Written by hand because CatalogJson joins the folder to the root with "/", which would
    // defeat the test.
    test::WriteAll(root / "root_meta_info.json",
                   R"({"all_draft_store":[{"draft_fold_path":")" + folder +
                       R"(","draft_name":"w","tm_draft_modified":1}]})");
    // The filter makes the test stronger: the entry survives only if the reader itself finds the
    // file through the backslash path.
    CatalogSwitches filter;
    filter.filterEmpty = true;
    const DraftCatalog catalog = ReadCatalog(root.path(), filter);
    ASSERT_EQ(catalog.size(), 1u);
    EXPECT_EQ(test::Slashed(catalog[0].document),
              test::Slashed(root.path() + "\\win\\draft/draft_content.json"));
    // Checked on the path as returned, because a match after unifying separators wouldn't prove
    // that it can be opened here.
    EXPECT_TRUE(IsFile(catalog[0].document));
}

// A catalog that can't be read whole gets one pause and one more read, never a loop: the still
// broken case ends with one pause and no entries. An empty file counts as half written, whereas an
// absent one is accepted at once without a pause.
TEST(ReadCatalog, ReadsAHalfWrittenCatalogOnceMore) {
    test::TempDir root;
    MakeDraft(root, "A");
    const std::string whole = CatalogJson(root, {{"A", "A", "1"}});
    const std::string path = root / "root_meta_info.json";

    struct Case {
        const char* name;
        std::string first; // the catalog at the first read ("" with present=false: absent)
        bool present;
        std::string second; // what JianYing has written by the second read
        // How often the pause hook must run; 0 means the first read settled it.
        int pauses;
        std::size_t entries;
    };
    const Case cases[] = {
        {"finished during the pause", whole.substr(0, whole.size() / 2), true, whole, 1, 1},
        {"truncated to nothing", "", true, whole, 1, 1},
        {"still broken", "{\"all_draft_store\":[", true, "{\"all_draft_store\":[", 1, 0},
        {"whole at once", whole, true, whole, 0, 1},
        {"absent", "", false, "", 0, 0},
    };
    for (const auto& c : cases) {
        // All cases share one root, so the previous case's catalog must go first, or the absent
        // case would find it.
        std::remove(path.c_str());
        if (c.present) {
            test::WriteAll(path, c.first);
        }
        CatalogSwitches switches;
        int pauses = 0;
        // Stands in for the wait: instead of sleeping, it puts the second content in place, so the
        // retry sees a changed file without any timing. It captures locals by reference, which
        // holds because ReadCatalog runs within the same pass of the loop.
        switches.pauseBeforeRetry = [&] {
            ++pauses;
            test::WriteAll(path, c.second);
        };
        EXPECT_EQ(ReadCatalog(root.path(), switches).size(), c.entries) << c.name;
        EXPECT_EQ(pauses, c.pauses) << c.name;
    }
}

// The generator's last draft is expected to be the newest, so the back of its list must match the
// front of the catalog in name, document and stamp.
TEST(ReadCatalog, ListsAGeneratedRootAndItsNewestDraftFirst) {
    test::TempDir dir;
    gen::RootSpec shape;
    shape.drafts = 4;
    shape.oldCatalog = true;
    shape.draft.segmentsPerTrack = 2;
    const auto drafts = gen::GenerateDraftRoot(dir / "com.lveditor.draft", shape);
    ASSERT_EQ(drafts.size(), 4u);
    const DraftCatalog catalog = ReadCatalog(dir / "com.lveditor.draft");
    ASSERT_EQ(catalog.size(), 4u);
    EXPECT_EQ(catalog.front().name, drafts.back().name);
    EXPECT_EQ(test::Slashed(catalog.front().document), test::Slashed(drafts.back().document));
    EXPECT_EQ(catalog.front().modified, drafts.back().modified);
}

// names and paths run in parallel, and the refresh entry at index 0 has an empty path. That shifts
// each draft by one: A is catalog entry 1 and is selected as 2.
TEST(RefreshDraftList, PutsThePlaceholdersFirstAndReselectsTheCurrentDraft) {
    const DraftCatalog catalog = {{"B", "/r/B/draft_content.json", 9},
                                  {"A", "/r/A/draft_content.json", 5}};
    const OverwriteTargetList list =
        RefreshDraftList(catalog, "A", "/r/A/draft_content.json", true);
    EXPECT_EQ(list.names, (std::vector<std::string>{"(选我刷新剪辑草稿列表)", "B", "A"}));
    EXPECT_EQ(list.paths,
              (std::vector<std::string>{"", "/r/B/draft_content.json", "/r/A/draft_content.json"}));
    EXPECT_EQ(list.selected, 2);

    EXPECT_EQ(RefreshDraftList(catalog, "A", "/r/A/draft_content.json", false).selected, 0);
    // The same name at another path is not the current draft, so the selection falls back to the
    // refresh entry.
    EXPECT_EQ(RefreshDraftList(catalog, "A", "/elsewhere/draft_content.json", true).selected, 0);
    const OverwriteTargetList empty = RefreshDraftList({}, "A", "", true);
    EXPECT_EQ(empty.names, (std::vector<std::string>{"(选我刷新剪辑草稿列表)"}));
    EXPECT_EQ(empty.paths, (std::vector<std::string>{""}));
    EXPECT_EQ(empty.selected, 0);
}

// On Windows the user name is the part between "Users\" and the next backslash, and the result
// starts with C: even when the given folder is on D:. "C:\Users\ann" has no backslash after the
// name, so the name stays empty, just as for "D:\Desktop". On macOS and Linux the fixed tail is
// appended to the home folder as given.
TEST(DraftRoot, DefaultRootPerSystem) {
    struct Case {
        DraftRootSystem system;
        std::string home;
        std::string root;
    };
    const Case cases[] = {
        {DraftRootSystem::Windows, "C:\\Users\\张三\\Desktop",
         "C:\\Users\\张三\\AppData\\Local\\JianyingPro\\User Data\\Projects\\com.lveditor.draft"},
        {DraftRootSystem::Windows, "D:\\Users\\ann\\OneDrive\\Desktop",
         "C:\\Users\\ann\\AppData\\Local\\JianyingPro\\User Data\\Projects\\com.lveditor.draft"},
        {DraftRootSystem::Windows, "D:\\Desktop",
         "C:\\Users\\\\AppData\\Local\\JianyingPro\\User Data\\Projects\\com.lveditor.draft"},
        {DraftRootSystem::Windows, "C:\\Users\\ann",
         "C:\\Users\\\\AppData\\Local\\JianyingPro\\User Data\\Projects\\com.lveditor.draft"},
        {DraftRootSystem::MacOS, "/Users/ann",
         "/Users/ann/Movies/JianyingPro/User Data/Projects/com.lveditor.draft"},
        {DraftRootSystem::Linux, "/home/ann",
         "/home/ann/.local/share/JianyingPro/User Data/Projects/com.lveditor.draft"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultDraftRootFor(c.system, c.home), c.root) << c.home;
    }
    // The running system's own default must pass the drop check, the stricter of the two.
    EXPECT_TRUE(AcceptsDroppedRootFolder(DefaultDraftRoot()));
}

// The dialog accepts a path that holds the folder name anywhere, in any letter case. A drop must
// end with it, so a subfolder or even a trailing slash is refused.
TEST(DraftRoot, FolderDialogAndDropAcceptance) {
    struct Case {
        std::string path;
        bool chosen;
        bool dropped;
    };
    const Case cases[] = {
        {"/any/parent/com.lveditor.draft", true, true},
        {"D:\\备份\\COM.LVEDITOR.DRAFT", true, true},
        {"/x/com.lveditor.draft/sub", true, false},
        {"/x/com.lveditor.draft/", true, false},
        {"/x/Projects", false, false},
        {"com.lveditor.draf", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AcceptsChosenRootFolder(c.path), c.chosen) << c.path;
        EXPECT_EQ(AcceptsDroppedRootFolder(c.path), c.dropped) << c.path;
    }
}

// The first argument is the new lock state. Locking replaces the text with the default and
// disables editing; unlocking leaves the text alone and enables it again. The second argument
// matters when unlocking: the warning appears only if it is true.
TEST(DraftRoot, LockSetsTheDefaultAndStoresTheTextUnderItsOwnKey) {
    const RootLockChange locked = ChangeRootLock(true, true, "/def/com.lveditor.draft");
    EXPECT_TRUE(locked.setText);
    EXPECT_EQ(locked.text, "/def/com.lveditor.draft");
    EXPECT_FALSE(locked.enabled);
    EXPECT_FALSE(locked.showWarning);
    const RootLockChange byBox = ChangeRootLock(false, true, "/def");
    EXPECT_FALSE(byBox.setText);
    EXPECT_TRUE(byBox.enabled);
    EXPECT_TRUE(byBox.showWarning);
    EXPECT_FALSE(ChangeRootLock(false, false, "/def").showWarning);

    // Locking stores the default under "路径S"; the user's own "路径" survives it.
    test::TempDir dir;
    const std::string config = dir / "config";
    // The order matters: the user's path is stored unlocked first, then the lock, then the default
    // as locked text. If both texts shared a key, the last store would overwrite the user's path
    // and the first read below would fail.
    ASSERT_TRUE(StoreDraftRootText(config, false, "/mine/com.lveditor.draft"));
    ASSERT_TRUE(StoreDraftRootLock(config, true));
    ASSERT_TRUE(StoreDraftRootText(config, true, locked.text));
    EXPECT_EQ(ReadSetting(config, "读取", "路径", ""), "/mine/com.lveditor.draft");
    EXPECT_EQ(ReadSetting(config, "读取", "路径S", ""), "/def/com.lveditor.draft");
    // The lock is stored as a word, not as a digit. The empty fallback in these reads makes a
    // missing key fail the comparison.
    EXPECT_EQ(ReadSetting(config, "读取", "锁定", ""), "真");
}

} // namespace
} // namespace vorlane
