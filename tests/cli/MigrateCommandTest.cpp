/*
 * Runs the migrate and import commands against generated draft roots and checks three things: the
 * exit code, the report on stderr and the folders left behind. Each test builds its own
 * MigrationFixture, composes a command line, runs it through Cli and compares the report, often
 * with the full text Lines builds. Exit code 0 means the drafts were placed, 1 that one was left
 * behind and 2 that the arguments were wrong. Where a command must change nothing, a tree snapshot
 * taken before the run is compared with one taken after it.
 */
#include "TestSupport.h"
#include "drafts/MigrationFixture.h"

#include <gtest/gtest.h>

#include "support/System.h"

namespace vorlane {
namespace {

namespace fs = std::filesystem;
using test::MigrationFixture;

using test::ShellQuote;

// The check on stdout is not fatal, so the exit code still comes back and the caller's own checks
// run even when output strayed there.
int Cli(const std::string& args, std::string* err = nullptr) {
    std::string out;
    const int code = test::RunCli(args, &out, err);
    EXPECT_EQ(out, "") << "outcomes belong on stderr";
    return code;
}

std::string MigrateArgs(const MigrationFixture& f, const std::string& target) {
    return "migrate " + ShellQuote(f.root) + " --to " + ShellQuote(target);
}

// Expects the same outcome for every draft, in the order of f.drafts, so a command that reports in
// another order fails the comparison. The outcome text brings its own leading spaces.
std::string Lines(const MigrationFixture& f, const std::string& outcome) {
    std::string lines;
    for (const auto& d : f.drafts) {
        lines += "草稿：" + d.name + outcome + "\n";
    }
    return lines;
}

TEST(CliMigrate, MovesEveryDraftAndReportsOneLineEach) {
    MigrationFixture f;
    std::string err;
    EXPECT_EQ(Cli(MigrateArgs(f, f.target) + " --sync", &err), 0);
    // With --sync one closing line follows the draft lines. Comparing the whole text also rules
    // out any further line.
    EXPECT_EQ(err, Lines(f, "  迁移成功！") + "草稿路径同步修改成功\n");
    test::ExpectWholeAndLinked(f);
    EXPECT_TRUE(fs::exists(f.dir / "User Data/Config/globalSetting"));
}

TEST(CliMigrate, CopyOnlyLeavesTheRootAsItWas) {
    MigrationFixture f;
    const test::Tree before = test::ReadTree(f.root);
    std::string err;
    EXPECT_EQ(Cli(MigrateArgs(f, f.target) + " --copy-only", &err), 0);
    EXPECT_EQ(err, Lines(f, "  复制成功！(迁移模式)"));
    EXPECT_EQ(test::ReadTree(f.root), before);
}

TEST(CliMigrate, AnyDraftLeftBehindExitsWithOne) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing and work only on
        // the fixture passed in.
        std::string (*target)(const MigrationFixture&); // also prepares the obstacle
        const char* outcome;
    };
    const Case cases[] = {
        {"target root missing", [](const MigrationFixture& f) { return f.dir / "no/root"; },
         "  迁移失败！(目标路径不存在)"},
        {"target path through a file",
         [](const MigrationFixture& f) {
             test::WriteAll(f.dir / "file", "x");
             return f.dir / "file/root";
         },
         "  迁移失败！(目标路径不存在)"},
        {"every draft folder taken",
         [](const MigrationFixture& f) {
             // Each name has to be taken: a single free one would let that draft move, and the
             // shared failure line would no longer fit it.
             for (const auto& d : f.drafts) {
                 test::WriteAll(f.target + "/" + d.name + "/draft_content.json", "taken");
             }
             return f.target;
         },
         "  迁移失败！(目标已存在)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MigrationFixture f;
        // The obstacle must stand before the command starts. The fixture is new in each pass, so
        // what one case puts in the way cannot reach the next.
        const std::string target = c.target(f);
        const test::Tree root = test::ReadTree(f.root);
        std::string err;
        EXPECT_EQ(Cli(MigrateArgs(f, target), &err), 1);
        EXPECT_EQ(err, Lines(f, c.outcome));
        EXPECT_EQ(test::ReadTree(f.root), root);
    }
}

TEST(CliMigrate, ADraftNameWithParentStepsIsRefused) {
    MigrationFixture f(test::SmallRoot(1));
    std::string catalog = test::ReadAll(f.Catalog());
    // The catalog must spell the member exactly like this, with no space after the colon.
    // Otherwise find returns npos and replace throws std::out_of_range.
    const std::string member = "\"draft_name\":\"" + f.drafts[0].name + "\"";
    catalog.replace(catalog.find(member), member.size(), "\"draft_name\":\"../../x\"");
    test::WriteAll(f.Catalog(), catalog);
    // Covers the fixture's whole folder, not just the root, so a draft written beside the root or
    // the target through the parent steps would show up too.
    const test::Tree before = test::ReadTree(f.dir.path());
    std::string err;
    EXPECT_EQ(Cli(MigrateArgs(f, f.target), &err), 1);
    EXPECT_EQ(err, "草稿：../../x  迁移失败！(草稿名无效)\n");
    EXPECT_EQ(test::ReadTree(f.dir.path()), before);
}

TEST(CliMigrate, AWriteProtectedDraftExitsWithOne) {
    VORLANE_REQUIRE_DENYING_PERMISSIONS();
    MigrationFixture f(test::SmallRoot(1));
    // Mode 0555 keeps reading and entering the folder possible but denies writing, which matters
    // only where the system enforces it for the current user.
    sys::SetMode(f.drafts[0].folder, 0555);
    std::string err;
    EXPECT_EQ(Cli(MigrateArgs(f, f.target), &err), 1);
    EXPECT_EQ(err, Lines(f, "  迁移失败！(移动失败：没有权限)"));
    // The same helper checks a finished migration, so its condition has to hold whichever way the
    // move ends.
    test::ExpectWholeAndLinked(f);
}

// The runs build on each other: the copy fills the target, the next run is refused because of
// those copies, and once they are removed the same command succeeds.
TEST(CliImport, ImportsMovedOrInPlaceAndRefusesWhatItCannotPlace) {
    MigrationFixture f(test::SmallRoot(1));
    const std::string source = f.dir / "import";
    ASSERT_EQ(gen::GenerateDraftRoot(source, test::SmallRoot(2)).size(), 2u);
    std::string err;
    const std::string base = "import " + ShellQuote(f.root) + " --from " + ShellQuote(source);
    EXPECT_EQ(Cli(base + " --to " + ShellQuote(f.target) + " --copy-only", &err), 0);
    EXPECT_EQ(Cli(base + " --to " + ShellQuote(f.target), &err), 1); // the copies stand there now
    EXPECT_NE(err.find("草稿：Draft 2  导入失败！(目标已存在)\n"), std::string::npos);

    fs::remove_all(f.target + "/Draft 2");
    // The name is not ASCII, and on Windows a path made from a plain std::string would be read in
    // the narrow code page.
    fs::remove_all(test::FsPath(f.target + "/5月12日"));
    EXPECT_EQ(Cli(base + " --to " + ShellQuote(f.target), &err), 0);
    EXPECT_NE(err.find("草稿：Draft 2  导入成功！\n"), std::string::npos);
    EXPECT_EQ(test::EntryOf(f.Catalog(), "Draft 2").folder, f.target + "/Draft 2");

    // In place: the target's drafts are registered where they are.
    EXPECT_EQ(
        Cli("import " + ShellQuote(f.root) + " --from " + ShellQuote(f.target) + " --align", &err),
        0);
    EXPECT_EQ(test::EntryOf(f.Catalog(), "Draft 2").folder, f.target + "/Draft 2");
}

TEST(CliMigrate, BadUsageExitsWithTwo) {
    MigrationFixture f(test::SmallRoot(1));
    // One snapshot serves all cases, since none of them may change anything.
    const test::Tree before = test::ReadTree(f.dir.path());
    const std::string root = ShellQuote(f.root);
    const std::string empty = ShellQuote("");
    struct Case {
        std::string args;
        const char* message;
    };
    const Case cases[] = {
        {"migrate", "exactly one ROOT"},
        {"migrate " + root, "needs --to"},
        {"migrate " + root + " extra --to x", "exactly one ROOT"},
        {"migrate " + root + " --to x --bogus", "unknown option"},
        {"migrate " + root + " --to " + empty, "未输入目标路径！(迁移)"},
        {"migrate " + root + " --to 目标路径", "未输入目标路径！(迁移)"},
        {"import " + root + " --to x", "needs --from"},
        {"import " + root + " --from x", "needs --to"},
        {"import " + root + " --from " + empty + " --to x", "未输入导入路径！"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_EQ(Cli(c.args, &err), 2) << c.args;
        // Looks for a fragment only, so the text around it can change freely.
        EXPECT_NE(err.find(c.message), std::string::npos) << c.args << "\n" << err;
    }
    EXPECT_EQ(test::ReadTree(f.dir.path()), before);
}

} // namespace
} // namespace vorlane
