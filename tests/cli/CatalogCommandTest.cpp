#include "TestSupport.h"
#include "draftgen/DraftGenerator.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

std::string Quote(const std::string& s) {
    return "'" + s + "'";
}

int Cli(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
    return test::RunCommand(Quote(test::CliPath()) + " " + args, out, err);
}

TEST(CliCatalog, ListsTheDraftsNewestFirstWithTheirDocuments) {
    test::TempDir dir;
    const std::string root = dir / "com.lveditor.draft";
    gen::RootSpec spec;
    spec.drafts = 3;
    spec.draft.segmentsPerTrack = 2;
    const auto drafts = gen::GenerateDraftRoot(root, spec);
    ASSERT_EQ(drafts.size(), 3u);

    std::string out;
    ASSERT_EQ(Cli("catalog " + Quote(root), &out), 0);
    std::string expected;
    for (auto it = drafts.rbegin(); it != drafts.rend(); ++it) {
        expected += std::to_string(it->modified) + "\t" + it->name + "\t" + it->document + "\n";
    }
    EXPECT_EQ(out, expected);

    // What scripts/run does to find the newest draft's document.
    ASSERT_EQ(test::RunCommand(Quote(test::CliPath()) + " catalog " + Quote(root) +
                                   " | head -n 1 | cut -f 3",
                               &out),
              0);
    EXPECT_EQ(out, drafts.back().document + "\n");

    EXPECT_EQ(Cli("catalog " + Quote(root) + " --no-new", &out), 0);
    EXPECT_EQ(out, "");
    test::WriteAll(dir / "empty/com.lveditor.draft/root_meta_info.json",
                   "{\"all_draft_store\":[]}");
    EXPECT_EQ(Cli("catalog " + Quote(dir / "empty/com.lveditor.draft") + " --filter", &out), 0);
    EXPECT_EQ(out, "");
}

TEST(CliCatalog, ExitCodes) {
    test::TempDir dir;
    std::string err;
    EXPECT_EQ(Cli("catalog " + Quote(dir / "missing"), nullptr, &err), 1);
    EXPECT_NE(err.find("no such folder"), std::string::npos);
    EXPECT_EQ(Cli("catalog", nullptr, &err), 2);
    EXPECT_EQ(Cli("catalog a b", nullptr, &err), 2);
    EXPECT_EQ(Cli("catalog " + Quote(dir.path()) + " --bogus", nullptr, &err), 2);
}

} // namespace
} // namespace vorlane
