/*
 * Runs the catalog command on generated draft folders and compares its standard output and exit
 * code. A listing has one line per draft with three tab-separated fields: the modified stamp, the
 * name and the document path. An empty listing is still a success, while a folder that does not
 * exist gives 1 and a wrong command line gives 2.
 */
#include "TestSupport.h"
#include "draftgen/DraftGenerator.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

using test::RunCli;
using test::ShellQuote;

TEST(CliCatalog, ListsTheDraftsNewestFirstWithTheirDocuments) {
    test::TempDir dir;
    const std::string root = dir / "com.lveditor.draft";
    gen::RootSpec shape;
    shape.drafts = 3;
    shape.draft.segmentsPerTrack = 2;
    const auto drafts = gen::GenerateDraftRoot(root, shape);
    ASSERT_EQ(drafts.size(), 3u);

    std::string out;
    ASSERT_EQ(RunCli("catalog " + ShellQuote(root), &out), 0);
    std::string expected;
    // The generator returns the drafts oldest first, so walking backwards gives the newest-first
    // order the command must print.
    for (auto it = drafts.rbegin(); it != drafts.rend(); ++it) {
        expected += std::to_string(it->modified) + "\t" + it->name + "\t" + it->document + "\n";
    }
    EXPECT_EQ(test::Slashed(out), test::Slashed(expected)); // the folder joined as Windows does

#if !defined(_WIN32)
    // What scripts/run (a POSIX shell script) does to find the newest draft's document.
    ASSERT_EQ(test::RunCommand(ShellQuote(test::CliPath()) + " catalog " + ShellQuote(root) +
                                   " | head -n 1 | cut -f 3",
                               &out),
              0);
    // The third field of the first line is the newest document, which the generator put last.
    EXPECT_EQ(out, drafts.back().document + "\n");
#endif

    EXPECT_EQ(RunCli("catalog " + ShellQuote(root) + " --no-new", &out), 0);
    EXPECT_EQ(out, "");
    test::WriteAll(dir / "empty/com.lveditor.draft/root_meta_info.json",
                   "{\"all_draft_store\":[]}");
    EXPECT_EQ(RunCli("catalog " + ShellQuote(dir / "empty/com.lveditor.draft") + " --filter", &out),
              0);
    EXPECT_EQ(out, "");
}

TEST(CliCatalog, ExitCodes) {
    test::TempDir dir;
    std::string err;
    EXPECT_EQ(RunCli("catalog " + ShellQuote(dir / "missing"), nullptr, &err), 1);
    EXPECT_NE(err.find("no such folder"), std::string::npos);
    // No folder, two folders and an unknown option are all usage errors.
    EXPECT_EQ(RunCli("catalog", nullptr, &err), 2);
    EXPECT_EQ(RunCli("catalog a b", nullptr, &err), 2);
    EXPECT_EQ(RunCli("catalog " + ShellQuote(dir.path()) + " --bogus", nullptr, &err), 2);
}

} // namespace
} // namespace vorlane
