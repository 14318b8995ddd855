#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/JianYingFiles.h"

namespace vorlane {

// One draft listed in JianYing's catalog.
struct DraftEntry {
    std::string name;          // draft_name
    std::string document;      // draft_fold_path, a separator, then the timeline document's name
    std::int64_t modified = 0; // tm_draft_modified; larger is more recent

    bool operator==(const DraftEntry&) const = default;
};

// The drafts of a draft root, newest first, no two with the same name.
using DraftCatalog = std::vector<DraftEntry>;

// How long a catalog caught half-written is given before it is read again.
inline constexpr std::chrono::milliseconds kCatalogRetryPause{200};

// Which catalog files are read and whether drafts without a document are hidden.
struct CatalogSwitches {
    bool readOld = true;      // "root_draft_meta_info.json" (JianYing 1.4.1 to 2.4.5)
    bool readNew = true;      // "root_meta_info.json"
    bool filterEmpty = false; // leave out drafts whose folder holds no timeline document
    // JianYing rewrites its catalog in place; a file caught half-written is read once more
    // after this pause before it counts as empty. Empty: a pause of kCatalogRetryPause.
    std::function<void()> pauseBeforeRetry;
};

// Reads the catalog files of a draft root by their switches, "root_draft_meta_info.json"
// first. A draft named twice keeps its first entry; the result is stably sorted newest first.
// Missing or broken catalog files give no entries and no message. Safe on any thread.
DraftCatalog ReadCatalog(std::string_view root, const CatalogSwitches& switches = {});

// The placeholder at index 0 of the overwrite target drop-downs.
inline constexpr std::string_view kRefreshListItem = "(选我刷新剪辑草稿列表)";

// The overwrite target drop-downs: names and document paths at the same indexes, the
// placeholders at index 0 and catalog entry i (from 0) at index i + 1.
struct OverwriteTargetList {
    std::vector<std::string> names;
    std::vector<std::string> paths;
    int selected = 0;

    bool operator==(const OverwriteTargetList&) const = default;
};

// Fills the overwrite target lists from a catalog: the placeholders first, then one item per
// entry in catalog order. Index 0 is selected; with reselect, the entry whose name and
// document equal the current draft's (exact comparison) is selected instead when there is one.
OverwriteTargetList RefreshDraftList(const DraftCatalog& catalog, std::string_view currentDraftName,
                                     std::string_view currentDraftFile, bool reselect);

} // namespace vorlane
