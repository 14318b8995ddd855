#pragma once

#include "TestSupport.h"
#include "core/JsonDoc.h"
#include "draftgen/DraftGenerator.h"
#include "support/Files.h"
#include "support/ReportSink.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vorlane::test {

using Tree = std::map<std::string, std::string>;

// A small draft root of the shape the migration meets: drafts with covers, sub-folders
// (Resources/, .backup/, an empty adjust_mask/) and catalog files.
inline gen::RootSpec SmallRoot(int drafts = 3) {
    gen::RootSpec shape;
    shape.drafts = drafts;
    shape.draft.textTracks = 1;
    shape.draft.segmentsPerTrack = 2;
    return shape;
}

// A JianYing data folder in a temporary folder: "User Data/Projects/com.lveditor.draft" with
// generated drafts, "User Data/Config" beside it, and an empty target root.
struct MigrationFixture {
    explicit MigrationFixture(const gen::RootSpec& shape = SmallRoot()) {
        // Written as JianYing writes folders in its catalog, with "/" on Windows too.
        root = Slashed(dir / "User Data/Projects/com.lveditor.draft");
        target = Slashed(dir / "target");
        std::filesystem::create_directories(dir / "User Data/Config");
        std::filesystem::create_directories(target);
        drafts = gen::GenerateDraftRoot(root, shape);
        EXPECT_EQ(drafts.size(), static_cast<std::size_t>(shape.drafts));
        for (const auto& d : drafts) {
            trees[d.name] = DraftTree(d.folder);
        }
    }

    std::string Catalog(std::string_view file = "root_meta_info.json") const {
        return JoinPath(root, file);
    }

    // A draft's files and folders, without the meta document a migration rewrites.
    static Tree DraftTree(const std::string& folder) {
        Tree tree = ReadTree(folder);
        tree.erase("draft_meta_info.json");
        return tree;
    }

    TempDir dir;
    std::string root;
    std::string target;
    std::vector<gen::GeneratedDraft> drafts;
    std::map<std::string, Tree> trees; // by draft name
};

// Keeps every report, in order.
class RecordingSink final : public ReportSink {
public:
    void Report(const std::string& message) override { lines.push_back(message); }
    std::vector<std::string> lines;
};

// What a catalog entry says about one draft.
struct CatalogEntry {
    bool found = false;
    std::string folder, jsonFile, cover, rootPath;
};

inline CatalogEntry EntryOf(const std::string& catalogPath, const std::string& name) {
    JsonDoc catalog;
    EXPECT_TRUE(catalog.Parse(ReadAll(catalogPath))) << catalogPath;
    for (int i = 0; i < catalog.GetCount("['all_draft_store']"); ++i) {
        const std::string entry = "['all_draft_store'][" + std::to_string(i) + "]";
        if (catalog.GetText(entry + "['draft_name']") == name) {
            return {true, catalog.GetText(entry + "['draft_fold_path']"),
                    catalog.GetText(entry + "['draft_json_file']"),
                    catalog.GetText(entry + "['draft_cover']"),
                    catalog.GetText(entry + "['draft_root_path']")};
        }
    }
    return {};
}

// Every draft of the fixture stands whole in exactly one folder, its old one or the one in the
// target root; the catalog entry and the draft's meta document both point at that folder.
inline void ExpectWholeAndLinked(const MigrationFixture& f,
                                 std::string_view catalogFile = "root_meta_info.json") {
    for (const auto& d : f.drafts) {
        SCOPED_TRACE(d.name);
        const CatalogEntry entry = EntryOf(f.Catalog(catalogFile), d.name);
        ASSERT_TRUE(entry.found);
        const std::string moved = f.target + "/" + d.name;
        const bool atTarget = entry.folder == moved;
        EXPECT_TRUE(atTarget || entry.folder == d.folder) << entry.folder;
        EXPECT_FALSE(std::filesystem::exists(FsPath(atTarget ? d.folder : moved)));
        EXPECT_EQ(MigrationFixture::DraftTree(entry.folder), f.trees.at(d.name));
        // Relinked entries name the document JianYing's way; untouched ones keep theirs.
        EXPECT_EQ(entry.jsonFile, entry.folder + (atTarget ? "\\" : "/") + "draft_content.json");
        JsonDoc meta;
        EXPECT_TRUE(meta.Parse(ReadAll(entry.folder + "/draft_meta_info.json")));
        EXPECT_EQ(meta.GetText("draft_fold_path"), entry.folder);
    }
}

} // namespace vorlane::test
