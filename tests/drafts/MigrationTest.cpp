/*
 * Runs whole migrations and imports against draft folders generated on disk, then compares the
 * reports, the returned summary and the resulting files with what was there before. Each test
 * builds a fixture, fills a request through the Migrate or Import helper, changes single flags on
 * it, and passes it with a recording sink to RunMigration. Trees, ids and catalog text have to be
 * captured before that call, because a move empties the source and rewrites documents. Text and
 * path helpers are also checked directly, without touching the disk.
 */
#include "drafts/Migration.h"
#include "MigrationFixture.h"
#include "settings/SettingsFile.h"
#include "support/Folders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using test::MigrationFixture;
using test::RecordingSink;

// Works on its own copy, so the caller's path stays as it was: "/t/a" gives "\t\a". Used to enter
// a target in Windows form while the expected values keep forward slashes.
std::string Backslashed(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Sets just the two paths a move needs. Tests that want copying or syncing switch those flags on
// in the returned request.
MigrationRequest Migrate(const MigrationFixture& f) {
    MigrationRequest request;
    request.draftRoot = f.root;
    request.migrateTarget = f.target;
    return request;
}

// Leaves migrateTarget unset, since an import reads importTarget instead. A test that runs both
// modes from this request has to fill migrateTarget itself.
MigrationRequest Import(const std::string& draftRoot, const std::string& folder,
                        const std::string& target) {
    MigrationRequest request;
    request.importMode = true;
    request.draftRoot = draftRoot;
    request.importFolder = folder;
    request.importTarget = target;
    return request;
}

// Builds one expected report per draft in the fixture's order. The outcome text brings its own two
// leading spaces. Comparing the result with == therefore checks the order of the reports and that
// no further line was reported.
std::vector<std::string> Lines(const MigrationFixture& f, const std::string& outcome) {
    std::vector<std::string> lines;
    for (const auto& d : f.drafts) {
        lines.push_back("草稿：" + d.name + outcome);
    }
    return lines;
}

// For imports, whose tests do not fix the order in which folders are handled. Sorting is by bytes,
// so expected lists must be written that way too: "5月12日" comes before "Draft 2", and that before
// "notes".
std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The member names of a flat JSON object, in order.
std::vector<std::string> MemberNames(const std::string& json) {
    std::vector<std::string> names;
    // Matches a quoted name with the colon directly behind it, so it needs JSON without a space
    // there. Names with digits or capitals are passed over, and names inside nested objects would
    // be listed as well, hence the flat object.
    const std::regex member("\"([a-z_]+)\":");
    for (auto it = std::sregex_iterator(json.begin(), json.end(), member);
         it != std::sregex_iterator(); ++it) {
        // Group 1 is the name without its quotes and colon.
        names.push_back((*it)[1]);
    }
    return names;
}

TEST(Migration, MovesWholeDraftsAndRelinksBothCatalogs) {
    gen::RootSpec shape = test::SmallRoot();
    shape.oldCatalog = true; // every draft listed in both catalog files
    MigrationFixture f(shape);
    MigrationRequest request = Migrate(f);
    request.migrateTarget = Backslashed(f.target) + "\\"; // typed the Windows way
    RecordingSink sink;
    const MigrationSummary summary = RunMigration(request, sink);

    EXPECT_EQ(sink.lines, Lines(f, "  迁移成功！")); // each draft moves and reports once
    EXPECT_EQ(summary.succeeded, 3);
    EXPECT_EQ(summary.failed, 0);
    test::ExpectWholeAndLinked(f, "root_meta_info.json");
    test::ExpectWholeAndLinked(f, "root_draft_meta_info.json");
    // Nothing may stay behind in the old root: this is what tells a move from a copy.
    EXPECT_TRUE(ListSubfolders(f.root).empty());

    const auto& d = f.drafts[0];
    const test::CatalogEntry entry = test::EntryOf(f.Catalog(), d.name);
    // The target was typed with backslashes and one at the end, yet the entry holds the plain
    // slashed form.
    EXPECT_EQ(entry.rootPath, f.target);
    // Catalog paths mix separators: slashes up to and including the draft's folder, then one
    // backslash before the file name. The tests for draft_info.json and for imports expect the
    // same form.
    EXPECT_EQ(entry.cover, f.target + "/" + d.name + "\\draft_cover.jpg");
    // In the file the separator stands as the JSON escape of one backslash.
    EXPECT_NE(test::ReadAll(f.Catalog()).find(d.name + "\\\\draft_content.json\""),
              std::string::npos);
    JsonDoc meta;
    ASSERT_TRUE(meta.Parse(test::ReadAll(f.target + "/" + d.name + "/draft_meta_info.json")));
    // The draft's own meta document has to name the new root too, in the same form as the catalog.
    EXPECT_EQ(meta.GetText("draft_root_path"), f.target);
}

// The drafts already lie in the target on the second run. That counts as success for each of them,
// not as a taken target, and the whole directory must stay byte for byte the same.
TEST(Migration, ASecondMigrationToTheSameTargetChangesNothing) {
    MigrationFixture f;
    RecordingSink first;
    RunMigration(Migrate(f), first);
    const test::Tree after = test::ReadTree(f.dir.path());
    RecordingSink second;
    const MigrationSummary summary = RunMigration(Migrate(f), second);
    EXPECT_EQ(second.lines, Lines(f, "  迁移成功！"));
    EXPECT_EQ(summary.failed, 0);
    EXPECT_EQ(test::ReadTree(f.dir.path()), after);
}

TEST(Migration, CopyOnlyCopiesWholeDraftsAndLinksNothing) {
    MigrationFixture f;
    const test::Tree before = test::ReadTree(f.root);
    MigrationRequest request = Migrate(f);
    request.copyOnly = true;
    RecordingSink sink;
    EXPECT_EQ(RunMigration(request, sink).failed, 0);
    EXPECT_EQ(sink.lines, Lines(f, "  复制成功！(迁移模式)"));
    // The old root is compared as a whole, catalog included, so a copy may neither move a draft
    // nor relink its entry.
    EXPECT_EQ(test::ReadTree(f.root), before);
    for (const auto& d : f.drafts) {
        // ReadTree takes in the meta document as well, so a copy keeps the paths of the original
        // in it. A move would have rewritten them.
        EXPECT_EQ(test::ReadTree(f.target + "/" + d.name), test::ReadTree(d.folder)) << d.name;
    }

    // A copy is never merged into the copy of an earlier run.
    RecordingSink again;
    // The first run filled the target with all three folders, so each draft fails now. Migrating
    // again without copyOnly succeeds instead.
    EXPECT_EQ(RunMigration(request, again).failed, 3);
    EXPECT_EQ(again.lines, Lines(f, "  复制失败！(目标已存在)"));
}

TEST(Migration, DraftsWithOnlyDraftInfoAreLinkedToIt) {
    gen::RootSpec shape = test::SmallRoot(1);
    shape.documentName_info = true;
    MigrationFixture f(shape);
    RecordingSink sink;
    RunMigration(Migrate(f), sink);
    const std::string folder = f.target + "/" + f.drafts[0].name;
    // The link follows the document that the draft really has: draft_info.json here, where other
    // drafts get draft_content.json.
    EXPECT_EQ(test::EntryOf(f.Catalog(), f.drafts[0].name).jsonFile, folder + "\\draft_info.json");
    EXPECT_EQ(MigrationFixture::DraftTree(folder), f.trees.at(f.drafts[0].name));
}

TEST(Migration, ADraftWhoseFolderIsGoneKeepsItsEntry) {
    MigrationFixture f;
    // The middle draft is removed so that the test also shows the run going on to the third after
    // a failure.
    fs::remove_all(test::FsPath(f.drafts[1].folder));
    RecordingSink sink;
    const MigrationSummary summary = RunMigration(Migrate(f), sink);
    std::vector<std::string> expected = Lines(f, "  迁移成功！");
    expected[1] = "草稿：" + f.drafts[1].name + "  中无文件！(迁移模式)";
    EXPECT_EQ(sink.lines, expected);
    EXPECT_EQ(summary.failed, 1);
    // The entry still names the old folder. Pointing it at the target would link to a folder that
    // was never moved there.
    EXPECT_EQ(test::EntryOf(f.Catalog(), f.drafts[1].name).folder, f.drafts[1].folder);
}

TEST(Migration, EmptyBoxesStopTheRunBeforeAnythingHappens) {
    struct Case {
        bool importMode;
        const char* folder;
        const char* target;
        const char* report;
    };
    // The literal texts 目标路径 and 导入路径 count as nothing entered, exactly like an empty string, so
    // each box is tried with both. The import cases leave one box missing at a time, which keeps
    // the expected report unambiguous.
    const Case cases[] = {
        {false, "", "目标路径", "未输入目标路径！(迁移)"},
        {false, "", "", "未输入目标路径！(迁移)"},
        {true, "导入路径", "x", "未输入导入路径！"},
        {true, "", "x", "未输入导入路径！"},
        {true, "x", "目标路径", "未输入目标路径！(导入)"},
        {true, "x", "", "未输入目标路径！(导入)"},
    };
    MigrationFixture f;
    const test::Tree before = test::ReadTree(f.dir.path());
    for (const Case& c : cases) {
        // One request serves both modes: Import fills the import boxes, then the mode is set from
        // the case and the same target goes into migrateTarget.
        MigrationRequest request = Import(f.root, c.folder, c.target);
        request.importMode = c.importMode;
        request.migrateTarget = c.target;
        // With sync on, a run that went past the missing box could also write the setting. The
        // tree comparison after the loop would then show it.
        request.sync = true;
        RecordingSink sink;
        EXPECT_TRUE(RunMigration(request, sink).inputMissing) << c.report;
        EXPECT_EQ(sink.lines, std::vector<std::string>{c.report});
    }
    EXPECT_EQ(test::ReadTree(f.dir.path()), before);
}

TEST(Migration, SyncSetsJianYingsDraftPathBesideItsRootOnly) {
    MigrationFixture f;
    MigrationRequest request = Migrate(f);
    request.sync = true;
    RecordingSink sink;
    RunMigration(request, sink);
    // The sync reports after all the drafts, so its line is the last one.
    EXPECT_EQ(sink.lines.back(), "草稿路径同步修改成功");
    std::string doubled;
    // Expected value as it stands in the settings file: each slash becomes a backslash, and each
    // backslash is written twice. "/a/b" is thus expected as two backslashes, a, two backslashes,
    // b.
    for (const char c : f.target) {
        doubled += c == '/' ? std::string("\\\\") : std::string(1, c);
    }
    EXPECT_EQ(ReadSetting(f.dir / "User Data/Config/globalSetting", "General",
                          "currentCustomDraftPath", "?"),
              doubled);

    // A root that is not JianYing's gives no place for the setting: nothing is written.
    const std::string other = f.dir / "other/drafts";
    // Needs exactly one draft, because the failure count below is compared with 1. ASSERT ends the
    // test here if the generator made another number.
    ASSERT_EQ(gen::GenerateDraftRoot(other, test::SmallRoot(1)).size(), 1u);
    request.draftRoot = other;
    request.migrateTarget = f.dir / "other/target";
    fs::create_directories(request.migrateTarget);
    RecordingSink refused;
    EXPECT_EQ(RunMigration(request, refused).failed, 1);
    EXPECT_EQ(refused.lines.back(), "草稿路径同步修改失败！(草稿路径不在剪映数据文件夹中)");
    EXPECT_FALSE(fs::exists(f.dir / "other/Config"));
}

// TargetText turns backslashes into slashes and drops the one at the end, except where the path is
// nothing but "/", which would otherwise become empty.
TEST(Migration, PureHelpers) {
    EXPECT_EQ(TargetText("D:\\JY\\drafts\\"), "D:/JY/drafts");
    EXPECT_EQ(TargetText("/"), "/");
    // With both given, the import folder wins and replaces the target. If it is empty, as in the
    // next case, the target fills both.
    const ImportPaths a = AlignImportPaths("D:\\in", "D:\\out");
    EXPECT_EQ(a.importFolder, "D:\\in");
    EXPECT_EQ(a.importTarget, "D:\\in");
    const ImportPaths b = AlignImportPaths("", "D:\\out");
    EXPECT_EQ(b.importFolder, "D:\\out");
    EXPECT_EQ(b.importTarget, "D:\\out");
    // A draft's name becomes one folder below the target, so an empty name, the dot names and
    // anything with either separator are refused. Spaces, Chinese characters and dots at the end
    // are fine.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "a\\b"}) {
        EXPECT_FALSE(IsSafeDraftName(bad)) << bad;
    }
    EXPECT_TRUE(IsSafeDraftName("毕业旅行 vlog..."));
    EXPECT_EQ(GlobalSettingPath("C:\\Users\\u\\AppData\\Local\\JianyingPro\\User "
                                "Data\\Projects\\com.lveditor.draft"),
              "C:/Users/u/AppData/Local/JianyingPro/User Data/Config/globalSetting");
    // A slash at the end makes no difference to the result.
    EXPECT_EQ(GlobalSettingPath("/m/User Data/Projects/com.lveditor.draft/"),
              "/m/User Data/Config/globalSetting");
    // "MyProjects" ends in "Projects" but is another folder: the names must match as whole path
    // parts. An empty result means the root gives no place for the setting.
    EXPECT_EQ(GlobalSettingPath("/m/MyProjects/com.lveditor.draft"), "");
    EXPECT_EQ(GlobalSettingPath("D:\\drafts"), "");
}

// An import source: draft folders in a folder of their own, beside the fixture's root.
struct ImportSource {
    // The parameter hides the member of the same name. Inside the initializer "drafts" is the
    // wanted count, and the loop needs this->drafts to reach the generated ones. The trees are
    // read here because an import moves the folders away.
    explicit ImportSource(const MigrationFixture& f, int drafts = 2)
        : folder(f.dir / "import"),
          drafts(gen::GenerateDraftRoot(folder, test::SmallRoot(drafts))) {
        for (const auto& d : this->drafts) {
            trees[d.name] = MigrationFixture::DraftTree(d.folder);
        }
    }
    // Has to stay declared before drafts: members are initialized in the order of declaration, and
    // the initializer of drafts generates into this folder.
    std::string folder;
    std::vector<gen::GeneratedDraft> drafts;
    std::map<std::string, test::Tree> trees;
};

TEST(MigrationImport, MovesDraftFoldersAndRegistersThem) {
    MigrationFixture f(test::SmallRoot(1)); // lists "5月12日", whose folder is gone
    fs::remove_all(test::FsPath(f.drafts[0].folder));
    ImportSource source(f);
    // A 16-digit stamp must reach the catalog digit for digit.
    const std::string metaPath = source.drafts[1].folder + "/draft_meta_info.json";
    JsonDoc meta;
    ASSERT_TRUE(meta.Parse(test::ReadAll(metaPath)));
    // Below 2^53 (9007199254740992), so a double holds it exactly. Any digit lost in the catalog
    // would come from how the number is written.
    meta.SetNumber("tm_draft_create", 1650456789123456.0);
    test::WriteAll(metaPath, meta.Serialize());

    RecordingSink sink;
    const MigrationSummary summary = RunMigration(Import(f.root, source.folder, f.target), sink);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_EQ(Sorted(sink.lines),
              (std::vector<std::string>{"草稿：5月12日  导入成功！", "草稿：Draft 2  导入成功！"}));
    EXPECT_TRUE(ListSubfolders(source.folder).empty());

    JsonDoc catalog;
    ASSERT_TRUE(catalog.Parse(test::ReadAll(f.Catalog())));
    // The entry for "5月12日" is reused and keeps index 0, and "Draft 2" is appended at index 1,
    // whichever of the two folders was handled first.
    ASSERT_EQ(catalog.GetCount("all_draft_store"), 2); // one rewritten in place, one added
    EXPECT_EQ(catalog.GetText("all_draft_store[0].draft_name"), "5月12日");
    EXPECT_EQ(catalog.GetText("all_draft_store[1].draft_name"), "Draft 2");
    for (const auto& d : source.drafts) {
        const test::CatalogEntry entry = test::EntryOf(f.Catalog(), d.name);
        const std::string folder = f.target + "/" + d.name;
        EXPECT_EQ(entry.folder, folder);
        EXPECT_EQ(entry.rootPath, f.target);
        EXPECT_EQ(entry.jsonFile, folder + "\\draft_content.json");
        EXPECT_EQ(entry.cover, folder + "\\draft_cover.jpg");
        EXPECT_EQ(MigrationFixture::DraftTree(folder), source.trees.at(d.name));
    }
    EXPECT_EQ(catalog.GetText("all_draft_store[1].tm_draft_create"), "1650456789123456");
    // meta was parsed before the import and still holds the source's values, although its file has
    // since been moved.
    EXPECT_EQ(catalog.GetText("all_draft_store[1].draft_id"), meta.GetText("draft_id"));
    // The member's name ends in an underscore in the meta document but not in the catalog.
    EXPECT_EQ(catalog.GetText("all_draft_store[1].draft_timeline_materials_size"),
              meta.GetText("draft_timeline_materials_size_"));
    EXPECT_EQ(catalog.GetText("all_draft_store[1].draft_cloud_last_action_download"), "false");
    // A new entry has exactly these members in alphabetical order. A member added, dropped or
    // moved fails the comparison.
    EXPECT_EQ(
        MemberNames(catalog.GetText("all_draft_store[1]", true)),
        (std::vector<std::string>{"draft_cloud_last_action_download", "draft_cloud_purchase_info",
                                  "draft_cloud_tutorial_info", "draft_cover", "draft_fold_path",
                                  "draft_id", "draft_json_file", "draft_name", "draft_root_path",
                                  "draft_timeline_materials_size", "tm_draft_cloud_completed",
                                  "tm_draft_cloud_modified", "tm_draft_create", "tm_draft_modified",
                                  "tm_duration"}));
}

// JianYing lists one draft per id: a renamed copy of a listed draft gets an id of its own, in
// its meta document and its entry; a folder that is the listed draft itself keeps its id.
TEST(MigrationImport, ACopyOfAListedDraftGetsAnIdOfItsOwn) {
    MigrationFixture f(test::SmallRoot(1));
    const gen::GeneratedDraft& listed = f.drafts[0];
    const std::string importFolder = f.dir / "import";
    fs::create_directories(importFolder);
    // Two copies share the listed draft's id: one under a new name, one under the same name. The
    // listed folder itself stays in the root.
    fs::copy(test::FsPath(listed.folder), test::FsPath(importFolder + "/" + listed.name + " 副本"),
             fs::copy_options::recursive);
    fs::copy(test::FsPath(listed.folder), test::FsPath(importFolder + "/" + listed.name),
             fs::copy_options::recursive);
    // Uses EXPECT because a fatal ASSERT returns without a value, which a lambda returning a
    // string does not allow. On a parse failure the test is marked failed and goes on.
    const auto idIn = [](const std::string& folder) {
        JsonDoc meta;
        EXPECT_TRUE(meta.Parse(test::ReadAll(folder + "/draft_meta_info.json")));
        return meta.GetText("draft_id");
    };
    const std::string id = idIn(listed.folder);
    ASSERT_FALSE(id.empty());

    RecordingSink sink;
    const MigrationSummary summary = RunMigration(Import(f.root, importFolder, f.target), sink);
    EXPECT_EQ(summary.failed, 0);
    EXPECT_EQ(MigrationSummaryText(true, false, summary),
              "导入结束：2个草稿导入成功（详见运行日志）");

    JsonDoc catalog;
    ASSERT_TRUE(catalog.Parse(test::ReadAll(f.Catalog())));
    ASSERT_EQ(catalog.GetCount("all_draft_store"), 2);
    // Keyed by folder, since the position of an entry does not tell which copy it belongs to.
    std::map<std::string, std::string> idByFolder;
    for (int i = 0; i < 2; ++i) {
        const std::string entry = "all_draft_store[" + std::to_string(i) + "]";
        idByFolder[catalog.GetText(entry + ".draft_fold_path")] =
            catalog.GetText(entry + ".draft_id");
    }
    const std::string same = f.target + "/" + listed.name;
    const std::string copy = f.target + "/" + listed.name + " 副本";
    // Both folders must be distinct keys. A missing key would be added by operator[] with an empty
    // id, which would pass the "differs from id" check below and be caught only by the pattern.
    ASSERT_EQ(idByFolder.size(), 2u);
    EXPECT_EQ(idByFolder[same], id);
    EXPECT_NE(idByFolder[copy], id);
    EXPECT_TRUE(std::regex_match(idByFolder[copy],
                                 std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-"
                                            "[0-9A-F]{12}")))
        << idByFolder[copy];
    // Catalog and meta document must carry the same new id; writing it to just one would leave the
    // two disagreeing about the draft.
    EXPECT_EQ(idIn(copy), idByFolder[copy]);
    EXPECT_EQ(idIn(same), id);
}

TEST(MigrationImport, TheClosingLineCountsEveryDraft) {
    struct Case {
        bool importMode, copyOnly;
        std::vector<DraftOutcome> outcomes;
        const char* text;
    };
    // In the second case "a" succeeds, "b" fails as a draft, and "/i" fails with no folder given,
    // so it counts as an item: 1, 1 and 1. Parts with a count of zero are left out of the text. In
    // the third case copyOnly decides the wording even though importMode is set.
    const Case cases[] = {
        {false,
         false,
         {{"a", "", true, "/t/a"}, {"b", "", true, "/t/b"}},
         "迁移结束：2个草稿迁移成功（详见运行日志）"},
        {true,
         false,
         {{"a", "", true, "/t/a"}, {"b", "", false, "/i/b"}, {"/i", "", false, ""}},
         "导入结束：1个草稿导入成功，1个失败，另有1项出错（详见运行日志）"},
        {true, true, {}, "复制结束：0个草稿复制成功（详见运行日志）"},
    };
    for (const Case& c : cases) {
        MigrationSummary summary;
        summary.outcomes = c.outcomes;
        EXPECT_EQ(MigrationSummaryText(c.importMode, c.copyOnly, summary), c.text);
    }
}

TEST(MigrationImport, AlignedPathsRegisterTheDraftsWhereTheyAre) {
    MigrationFixture f(test::SmallRoot(1));
    ImportSource source(f);
    // With paths aligned the import folder also becomes the target, so this other target must have
    // no effect and the drafts are registered without being moved.
    MigrationRequest request = Import(f.root, source.folder, "D:\\elsewhere");
    request.alignPaths = true;
    RecordingSink sink;
    EXPECT_EQ(RunMigration(request, sink).failed, 0);
    EXPECT_EQ(sink.lines.size(), 2u);
    for (const auto& d : source.drafts) {
        const test::CatalogEntry entry = test::EntryOf(f.Catalog(), d.name);
        EXPECT_EQ(entry.folder, d.folder);
        EXPECT_EQ(MigrationFixture::DraftTree(d.folder), source.trees.at(d.name));
    }
}

TEST(MigrationImport, CopiesAndFoldersWithoutDraftsChangeNoDocument) {
    MigrationFixture f(test::SmallRoot(1));
    ImportSource source(f);
    // A folder that holds no draft document. It must fail by itself while the two drafts beside it
    // are still copied.
    test::WriteAll(source.folder + "/notes/readme.txt", "not a draft");
    const std::string catalog = test::ReadAll(f.Catalog());
    const test::Tree before = test::ReadTree(source.folder);

    MigrationRequest request = Import(f.root, source.folder, f.target);
    request.copyOnly = true;
    RecordingSink sink;
    EXPECT_EQ(RunMigration(request, sink).failed, 1);
    EXPECT_EQ(Sorted(sink.lines),
              (std::vector<std::string>{"草稿：5月12日  复制成功！(导入模式)",
                                        "草稿：Draft 2  复制成功！(导入模式)",
                                        "草稿：notes  导入失败！(无工程文件/解析失败)"}));
    EXPECT_EQ(test::ReadTree(source.folder), before);
    EXPECT_EQ(test::ReadAll(f.Catalog()), catalog);
    for (const auto& d : source.drafts) {
        EXPECT_EQ(test::ReadTree(f.target + "/" + d.name), test::ReadTree(d.folder));
    }

    // An import folder without any subfolder counts as one failure, and its report names the
    // import folder instead of a draft.
    fs::create_directories(f.dir / "nothing");
    RecordingSink empty;
    EXPECT_EQ(RunMigration(Import(f.root, f.dir / "nothing", f.target), empty).failed, 1);
    EXPECT_EQ(empty.lines,
              std::vector<std::string>{"草稿：" + (f.dir / "nothing") + "  中无工程文件夹！"});
}

// CapCut's own meta document and JianYing's old catalog name: every member the import does not
// set keeps its value and place.
TEST(MigrationImport, RealDocumentsKeepEveryOtherMember) {
    VORLANE_REQUIRE_REAL_FIXTURES();
    test::TempDir dir;
    const std::string real = test::RealFixturesDir();
    // Slashes throughout, because the expected values below are built by joining with "/" and
    // compared as text.
    const std::string root = test::Slashed(dir / "Projects/com.lveditor.draft");
    const std::string target = test::Slashed(dir / "target");
    const std::string metaText = test::ReadAll(real + "/capcut-1.5.0-win.draft_meta_info.json");
    test::WriteAll(root + "/root_draft_meta_info.json",
                   test::ReadAll(real + "/jianying-2021-empty.root_draft_meta_info.json"));
    test::WriteAll(dir / "import/primena1.5/draft_meta_info.json", metaText);
    test::WriteAll(dir / "import/primena1.5/draft_content.json",
                   test::ReadAll(real + "/capcut-1.5.0-win-markup.draft_content.json"));
    fs::create_directories(target);

    RecordingSink sink;
    RunMigration(Import(root, dir / "import", target), sink);
    EXPECT_EQ(sink.lines, std::vector<std::string>{"草稿：primena1.5  导入成功！"});

    const std::string folder = target + "/primena1.5";
    // The expected document comes from the same source text with just these two members set.
    // Comparing the serialized texts then also catches a member that was dropped, reordered or
    // written differently.
    JsonDoc expected;
    ASSERT_TRUE(expected.Parse(metaText));
    expected.SetText("draft_fold_path", folder);
    expected.SetText("draft_root_path", target);
    EXPECT_EQ(test::ReadAll(folder + "/draft_meta_info.json"), expected.Serialize());

    JsonDoc catalog;
    ASSERT_TRUE(catalog.Parse(test::ReadAll(root + "/root_draft_meta_info.json")));
    // Both values are kept from the old catalog, even though root_path names a folder other than
    // this test's root.
    EXPECT_EQ(catalog.GetText("draft_ids"), "4");
    EXPECT_EQ(catalog.GetText("root_path"),
              "C:/Users/cailg/AppData/Local/JianyingPro/User Data/Projects/com.lveditor.draft");
    ASSERT_EQ(catalog.GetCount("all_draft_store"), 1);
    // The id keeps its mixed case as found in the meta document: no listed draft shares it, so no
    // new one is made.
    EXPECT_EQ(catalog.GetText("all_draft_store[0].draft_id"),
              "1432A8DE-4E46-4fda-9602-250A793D1218");
    EXPECT_EQ(catalog.GetText("all_draft_store[0].tm_draft_create"), "1749921943610875");
    EXPECT_EQ(catalog.GetText("all_draft_store[0].draft_timeline_materials_size"), "908744212");
    EXPECT_EQ(catalog.GetText("all_draft_store[0].draft_cover"), folder + "\\draft_cover.jpg");
    // The import adds to the catalog that exists under the old name and does not create one under
    // the newer name.
    EXPECT_FALSE(fs::exists(root + "/root_meta_info.json"));
}

} // namespace
} // namespace vorlane
