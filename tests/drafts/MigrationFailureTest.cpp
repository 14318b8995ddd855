/*
 * Makes migrations and imports go wrong and checks the report lines and what is left on disk. Each
 * fixture is a fresh root of small drafts, three unless a test asks for fewer. Trouble comes in
 * one of three ways: state prepared on disk, a DocumentWriter that refuses certain paths, or
 * FileFaults that the folder helpers meet. A fault often aims at the middle draft, so that the
 * ones before and after it show that the run carries on. ExpectWholeAndLinked accepts a draft in
 * its old or its new folder, so the report lines tell which outcome was meant.
 */
#include "MigrationFixture.h"
#include "drafts/Migration.h"
#include "drafts/MigrationJournal.h"
#include "support/FileFaults.h"
#include "support/Folders.h"

#include <gtest/gtest.h>

#include "support/System.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using test::MigrationFixture;
using test::RecordingSink;
using Predicate = std::function<bool(const std::string&)>;

// The import fields keep their defaults; a test that imports sets them on the result.
MigrationRequest Migrate(const MigrationFixture& f) {
    MigrationRequest request;
    request.draftRoot = f.root;
    request.migrateTarget = f.target;
    return request;
}

// The reports of a run in which only the middle draft fails, with the given outcome.
std::vector<std::string> MiddleFails(const MigrationFixture& f, const std::string& outcome) {
    // The middle draft is recognised by its address, so the loop must bind by reference: a copy
    // would never equal &f.drafts[1]. For three drafts the lines are success, `outcome`, success,
    // in the order of f.drafts, and a run must report in that order to match.
    std::vector<std::string> lines;
    for (const auto& d : f.drafts) {
        lines.push_back("草稿：" + d.name + (&d == &f.drafts[1] ? outcome : "  迁移成功！"));
    }
    return lines;
}

// Writes documents, but none under the folder.
DocumentWriter FailingWritesUnder(const std::string& folder) {
    // The folder is captured by value because the writer outlives this call. Both sides are
    // slashed before the prefix test, so the spelling of separators cannot let a path through. A
    // refused path gives false before WriteFileAtomic is reached, so the disk is untouched. The
    // prefix may also be a whole file path, which then refuses that one file.
    return [folder = test::Slashed(folder)](std::string_view path, std::string_view bytes) {
        return !test::Slashed(path).starts_with(folder) && WriteFileAtomic(path, bytes);
    };
}

// A run's options with its documents written by `writer` and its folder helpers meeting
// `faults` (none when null).
MigrationOptions Options(DocumentWriter writer, FileFaults* faults = nullptr) {
    // `faults` is kept as a bare pointer, so the caller's FileFaults must live until the run is
    // over. A test that wants folder faults alone passes {} and leaves writeDocument empty.
    MigrationOptions options;
    options.writeDocument = std::move(writer);
    options.faults = faults;
    return options;
}

// The middle draft's name is already taken in the target root. That draft alone fails, and the
// folder in its way still holds its single file with the same text.
TEST(MigrationFailure, AnotherFolderAtTheTargetIsNeverMergedInto) {
    MigrationFixture f;
    const std::string taken = f.target + "/" + f.drafts[1].name;
    test::WriteAll(taken + "/draft_content.json", "someone else's");
    RecordingSink sink;
    const MigrationSummary summary = RunMigration(Migrate(f), sink);
    EXPECT_EQ(sink.lines, MiddleFails(f, "  迁移失败！(目标已存在)"));
    EXPECT_EQ(summary.failed, 1);
    EXPECT_EQ(test::ReadTree(taken), (test::Tree{{"draft_content.json", "someone else's"}}));
    // The shared check wants the folder a draft is not in to be absent, and `taken` is that folder
    // for the middle draft, so it has to go first.
    fs::remove_all(test::FsPath(taken));
    test::ExpectWholeAndLinked(f);
}

// Three kinds of bad target: a path with no existing parents, a path below a regular file, and a
// regular file itself. The snapshot is taken once and serves all three, as no attempt may change
// anything.
TEST(MigrationFailure, AMissingTargetRootIsNotCreated) {
    MigrationFixture f;
    test::WriteAll(f.dir / "file", "x");
    const test::Tree before = test::ReadTree(f.dir.path());
    for (const std::string& target : {f.dir / "no/such/root", f.dir / "file/sub", f.dir / "file"}) {
        MigrationRequest request = Migrate(f);
        request.migrateTarget = target;
        RecordingSink sink;
        EXPECT_EQ(RunMigration(request, sink).failed, 3);
        std::vector<std::string> expected;
        for (const auto& d : f.drafts) {
            expected.push_back("草稿：" + d.name + "  迁移失败！(目标路径不存在)");
        }
        EXPECT_EQ(sink.lines, expected) << target;
        EXPECT_EQ(test::ReadTree(f.dir.path()), before) << target;
    }
}

// Each fault hits the middle draft only; the others move, and that one stays whole and linked.
TEST(MigrationFailure, AFailedStepLeavesTheDraftWholeInItsOldFolder) {
    // One row for each fault and the outcome the middle draft reports. The last row sets
    // crossDevice alone and expects success: a move between file systems is not a failure in
    // itself.
    struct Case {
        const char* name;
        bool crossDevice;
        bool failCopy, failCreate, failRename;
        const char* outcome;
    };
    const Case cases[] = {
        {"cannot create", false, false, true, false, "  迁移失败！(无法创建目标文件夹)"},
        {"rename refused", false, false, false, true, "  迁移失败！(移动失败：没有权限)"},
        {"copy fails", true, true, false, false, "  迁移失败！(移动失败)"},
        {"copy across file systems", true, false, false, false, "  迁移成功！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs its own fixture, since a run moves the other drafts for good.
        MigrationFixture f;
        // The faults see paths as the engine spells them.
        const std::string middle = test::Slashed(f.drafts[1].folder);
        const std::string middleTarget = test::Slashed(f.target + "/" + f.drafts[1].name);
        const auto inMiddle = [middle](const std::string& path) {
            return test::Slashed(path).starts_with(middle);
        };
        // crossDevice has no path to match, so it holds for all three drafts. In "copy fails" the
        // outer two therefore still have to arrive across file systems while the middle one does
        // not.
        FileFaults faults;
        faults.crossDevice = c.crossDevice;
        if (c.failCopy) {
            // A single file inside the draft fails, not the folder as a whole. Whatever was copied
            // by then must be gone afterwards, because the shared check finds fault with a target
            // folder left beside the old one.
            faults.failCopy = [middle](const std::string& path) {
                return test::Slashed(path) == middle + "/Resources/cover_frame.jpg";
            };
        }
        if (c.failCreate) {
            // Matched exactly, so only the creation of the draft's own folder in the target root
            // is refused.
            faults.failCreate = [middleTarget](const std::string& p) {
                return test::Slashed(p) == middleTarget;
            };
        }
        if (c.failRename) {
            faults.failRename = inMiddle;
        }
        RecordingSink sink;
        RunMigration(Migrate(f), sink, Options({}, &faults));
        EXPECT_EQ(sink.lines, MiddleFails(f, c.outcome));
        test::ExpectWholeAndLinked(f);
    }
}

TEST(MigrationFailure, AWriteProtectedDraftFolderStaysWhole) {
    // Mode bits do not bind the superuser, so the test means something only where permissions
    // really deny.
    VORLANE_REQUIRE_DENYING_PERMISSIONS();
    MigrationFixture f;
    // 0555 leaves the folder readable and searchable but not writable. The draft must then report
    // the same as a refused rename, and the checks below need only read access.
    sys::SetMode(f.drafts[1].folder, 0555);
    RecordingSink sink;
    RunMigration(Migrate(f), sink);
    EXPECT_EQ(sink.lines, MiddleFails(f, "  迁移失败！(移动失败：没有权限)"));
    test::ExpectWholeAndLinked(f);
}

// Names that would climb out of the target root or split into two path parts are refused before
// anything moves.
TEST(MigrationFailure, NamesCannotSteerPaths) {
    MigrationFixture f;
    std::string catalog = test::ReadAll(f.Catalog());
    // The last literal is a\\b in the catalog, which is JSON's spelling of a\b, the name reported
    // below.
    const std::vector<std::pair<std::string, std::string>> renames = {
        {f.drafts[0].name, "../escape"}, {f.drafts[1].name, ".."}, {f.drafts[2].name, "a\\\\b"}};
    for (const auto& [from, to] : renames) {
        const std::string member = "\"draft_name\":\"" + from + "\"";
        // The catalog is edited as text, so the member must be spelt exactly like this. If it were
        // not found, find would give npos and replace would throw, so the test cannot go on with
        // an unchanged name.
        catalog.replace(catalog.find(member), member.size(), "\"draft_name\":\"" + to + "\"");
    }
    test::WriteAll(f.Catalog(), catalog);
    const test::Tree before = test::ReadTree(f.dir.path());
    RecordingSink sink;
    EXPECT_EQ(RunMigration(Migrate(f), sink).failed, 3);
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"草稿：../escape  迁移失败！(草稿名无效)",
                                                    "草稿：..  迁移失败！(草稿名无效)",
                                                    "草稿：a\\b  迁移失败！(草稿名无效)"}));
    EXPECT_EQ(test::ReadTree(f.dir.path()), before);

    // In an import, the folder's name and the meta document's draft_name are checked alike.
    const std::string import = f.dir / "import";
    // fs::copy makes the last folder of its destination but not the parents, so the import folder
    // has to exist first.
    fs::create_directories(import);
#if defined(_WIN32)
    // No folder is named a\b on Windows, where a backslash parts names: the meta document
    // names that draft so (an escaped backslash; SetText would write it bare, and "\b" is read
    // back as a backspace).
    const std::string slashed = import + "/ab";
#else
    const std::string slashed = import + "/a\\b";
#endif
    fs::copy(test::FsPath(f.drafts[0].folder), test::FsPath(slashed), fs::copy_options::recursive);
    fs::copy(test::FsPath(f.drafts[1].folder), test::FsPath(import + "/fine"),
             fs::copy_options::recursive);
    JsonDoc meta;
#if defined(_WIN32)
    ASSERT_TRUE(meta.Parse(test::ReadAll(slashed + "/draft_meta_info.json")));
    meta.SetValue("draft_name", R"("a\\b")");
    test::WriteAll(slashed + "/draft_meta_info.json", meta.Serialize());
#endif
    // This draft's folder has a valid name and only its draft_name is bad, so the refusal must
    // come from the meta document.
    ASSERT_TRUE(meta.Parse(test::ReadAll(import + "/fine/draft_meta_info.json")));
    meta.SetText("draft_name", "../../x");
    test::WriteAll(import + "/fine/draft_meta_info.json", meta.Serialize());
    const test::Tree importBefore = test::ReadTree(import);
    MigrationRequest request = Migrate(f);
    request.importMode = true;
    request.importFolder = import;
    request.importTarget = f.target;
    RecordingSink imported;
    EXPECT_EQ(RunMigration(request, imported).failed, 2);
    // Only the ending is compared, so neither the order of the two drafts nor the name each line
    // shows matters here.
    for (const auto& line : imported.lines) {
        EXPECT_TRUE(line.ends_with("  导入失败！(草稿名无效)")) << line;
    }
    EXPECT_EQ(test::ReadTree(import), importBefore);
    EXPECT_TRUE(test::ReadTree(f.target).empty());
}

TEST(MigrationFailure, AMetaDocumentThatCannotBeWrittenSendsTheDraftBack) {
    MigrationFixture f;
    const std::string middleTarget = f.target + "/" + f.drafts[1].name;
    // Only the new folder refuses writes. The move itself goes through, and the run fails when it
    // rewrites the meta document there, after which the draft has to travel back.
    const DocumentWriter failMiddleMeta = FailingWritesUnder(middleTarget);
    RecordingSink sink;
    RunMigration(Migrate(f), sink, Options(failMiddleMeta));
    EXPECT_EQ(sink.lines, MiddleFails(f, "  迁移失败！(写入工程文件失败)"));
    test::ExpectWholeAndLinked(f);
}

TEST(MigrationFailure, ADraftThatCannotGoBackIsLinkedWhereItIs) {
    MigrationFixture f;
    const std::string middleTarget = f.target + "/" + f.drafts[1].name;
    const DocumentWriter failMiddleMeta = FailingWritesUnder(middleTarget);
    FileFaults faults;
    // The helpers ask about the folder being moved. The way out is asked under the old folder and
    // passes; the way back is asked under the target folder and is refused.
    faults.failRename = [&](const std::string& path) {
        return test::Slashed(path) == test::Slashed(middleTarget);
    };
    RecordingSink sink;
    RunMigration(Migrate(f), sink, Options(failMiddleMeta, &faults));
    EXPECT_EQ(sink.lines,
              MiddleFails(f, "  迁移失败！(写入工程文件失败，草稿现位于：" + middleTarget + ")"));
    // ExpectWholeAndLinked does not fit here: it wants the meta document to name the folder the
    // draft is in, and that very write was refused. So the catalog entry, the absence of the old
    // folder and the remaining files are checked one by one.
    EXPECT_EQ(test::EntryOf(f.Catalog(), f.drafts[1].name).folder, middleTarget);
    EXPECT_FALSE(fs::exists(test::FsPath(f.drafts[1].folder)));
    EXPECT_EQ(MigrationFixture::DraftTree(middleTarget), f.trees.at(f.drafts[1].name));
}

TEST(MigrationFailure, ACatalogThatCannotBeWrittenSendsEveryDraftBack) {
    MigrationFixture f;
    const test::Tree before = test::ReadTree(f.dir.path());
    // The catalog's full path is the prefix here, so meta documents are still written and the
    // drafts have moved by the time the run fails.
    const DocumentWriter failCatalog = FailingWritesUnder(f.Catalog());
    RecordingSink sink;
    const MigrationSummary summary = RunMigration(Migrate(f), sink, Options(failCatalog));
    std::vector<std::string> expected;
    for (const auto& d : f.drafts) {
        expected.push_back("草稿：" + d.name + "  迁移失败！(草稿列表写入失败)");
    }
    expected.push_back("草稿：" + f.Catalog() + "  迁移失败！(草稿列表写入失败)");
    EXPECT_EQ(sink.lines, expected);
    EXPECT_EQ(summary.succeeded, 0);
    EXPECT_EQ(test::ReadTree(f.dir.path()), before); // meta documents restored byte for byte
}

// The second catalog cannot be written, so the run goes back; then one step of that rollback
// fails in turn. The run says which step failed and keeps its journal (nothing may claim the
// root is as before while a catalog or meta document is not); the next start finishes the
// rollback, and the root is byte for byte as it was.
TEST(MigrationFailure, AFailedRollbackStepIsReportedAndFinishedAtTheNextStart) {
    // With three drafts the rollback writes the first catalog, then the meta documents from the
    // last draft to the first. Writes 2, 3 and 4 thus belong to drafts 2, 1 and 0.
    struct Case {
        const char* name;
        int failingWrite;      // the rollback's documents in the order it writes them, 1 the first
        int draft;             // the draft whose step fails; -1 for the first catalog
        bool folderStaysMoved; // the draft's folder cannot move back (no document write fails)
    };
    const Case cases[] = {
        {"the catalog written before the failing one", 1, -1, false},
        {"the last draft's meta document", 2, 2, false},
        {"the middle draft's meta document", 3, 1, false},
        {"the first draft's meta document", 4, 0, false},
        {"the middle draft's folder", 0, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gen::RootSpec shape = test::SmallRoot();
        shape.oldCatalog = true; // two catalogs: the first is written before the second fails
        MigrationFixture f(shape);
        const test::Tree before = test::ReadTree(f.dir.path());
        const std::string oldCatalog = f.Catalog("root_draft_meta_info.json");
        const std::string newCatalog = f.Catalog();
        // -1 means that the second catalog has not been refused yet; from 0 on it counts the
        // rollback's writes.
        int rollbackWrites = -1; // counted from the failed catalog write on
        std::string failedWrite;
        const DocumentWriter writer = [&](std::string_view path, std::string_view bytes) {
            if (path == newCatalog && rollbackWrites < 0) {
                rollbackWrites = 0;
                return false;
            }
            // The first condition keeps the count still until the rollback begins. For
            // failingWrite 3 the writes count 1 (old catalog), 2 (draft 2) and 3 (draft 1,
            // refused). A failingWrite of 0 never matches, since the count is raised before it is
            // compared.
            if (rollbackWrites >= 0 && ++rollbackWrites == c.failingWrite) {
                failedWrite = path;
                return false;
            }
            return WriteFileAtomic(path, bytes);
        };
        // No draft is involved when c.draft is -1, and the index must not be used then.
        const std::string stuck =
            c.draft < 0 ? std::string() : f.target + "/" + f.drafts[c.draft].name;
        FileFaults faults;
        if (c.folderStaysMoved) {
            faults.failRename = [stuck](const std::string& path) {
                return test::Slashed(path) == test::Slashed(stuck);
            };
        }
        RecordingSink sink;
        const MigrationSummary summary = RunMigration(Migrate(f), sink, Options(writer, &faults));
        EXPECT_EQ(summary.succeeded, 0);
        if (c.failingWrite > 0) {
            // Proves that the count hit the document the row names; if the rollback's order
            // changed, this would tell. A meta document is expected under the old folder, so the
            // folder is moved back before its document is restored.
            EXPECT_EQ(test::Slashed(failedWrite),
                      test::Slashed(c.draft < 0
                                        ? oldCatalog
                                        : f.drafts[c.draft].folder + "/draft_meta_info.json"));
        }
        std::vector<std::string> expected;
        for (int i = 0; i < 3; ++i) {
            std::string outcome = "  迁移失败！(草稿列表写入失败)";
            if (i == c.draft && c.folderStaysMoved) {
                outcome =
                    "  迁移失败！(草稿列表写入失败，草稿现位于：" + stuck + "，下次启动时再试)";
            } else if (i == c.draft) {
                outcome = "  迁移失败！(草稿列表写入失败，工程文件未能还原，下次启动时再试)";
            }
            expected.push_back("草稿：" + f.drafts[i].name + outcome);
        }
        expected.push_back("草稿：" + newCatalog + "  迁移失败！(草稿列表写入失败)");
        // For the catalog row no draft has a step of its own that failed, so all three keep the
        // plain message and the old catalog gets an extra line at the end.
        if (c.draft < 0) {
            expected.push_back("草稿：" + oldCatalog +
                               "  迁移失败！(草稿列表未能还原，下次启动时再试)");
        }
        EXPECT_EQ(sink.lines, expected);
        EXPECT_TRUE(IsFile(MigrationJournalPath(f.root)));
        EXPECT_NE(test::ReadTree(f.dir.path()), before);

        RecordingSink atStart;
        // Recovery is called without the writer or the faults, so the step that failed can now
        // succeed.
        EXPECT_EQ(RecoverInterruptedMigration(f.root, atStart), RecoveryOutcome::RolledBack);
        EXPECT_EQ(atStart.lines, std::vector<std::string>{"上次迁移中断，已还原所有草稿"});
        EXPECT_EQ(test::ReadTree(f.dir.path()), before);
    }
}

TEST(MigrationFailure, ACatalogThatDoesNotParseIsNeverWritten) {
    MigrationFixture f;
    const std::string catalog = test::ReadAll(f.Catalog());
    test::WriteAll(f.Catalog(), catalog.substr(0, catalog.size() / 2)); // caught half-written
    const test::Tree before = test::ReadTree(f.dir.path());
    RecordingSink sink;
    // The failure counts once, for the catalog, and not once for each draft.
    EXPECT_EQ(RunMigration(Migrate(f), sink).failed, 1);
    EXPECT_EQ(sink.lines,
              std::vector<std::string>{"草稿：" + f.Catalog() + "  迁移失败！(草稿列表解析失败)"});
    EXPECT_EQ(test::ReadTree(f.dir.path()), before);
}

// Without a catalog in the root there is nowhere to enter imported drafts, so the whole run stops
// with one failure although two drafts are waiting.
TEST(MigrationFailure, AnImportWithoutACatalogMovesNothing) {
    MigrationFixture f(test::SmallRoot(1));
    fs::remove(f.Catalog());
    gen::GenerateDraftRoot(f.dir / "import", test::SmallRoot(2));
    const test::Tree before = test::ReadTree(f.dir.path());
    MigrationRequest request = Migrate(f);
    request.importMode = true;
    request.importFolder = f.dir / "import";
    request.importTarget = f.target;
    RecordingSink sink;
    EXPECT_EQ(RunMigration(request, sink).failed, 1);
    EXPECT_EQ(sink.lines,
              std::vector<std::string>{"草稿：" + f.root + "  导入失败！(未找到草稿列表)"});
    EXPECT_EQ(test::ReadTree(f.dir.path()), before);
}

} // namespace
} // namespace vorlane
