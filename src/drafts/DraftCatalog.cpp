/*
 * Turns JianYing's catalog files into the lists behind the overwrite drop-downs. ReadCatalog
 * collects the entries of the enabled files into one vector, drops repeated names and sorts what
 * is left. RefreshDraftList then lays that result out as parallel name and path lists without
 * touching the disk. Nothing is kept between calls, so a fresh view needs ReadCatalog again before
 * RefreshDraftList.
 */
#include "drafts/DraftCatalog.h"

#include <algorithm>
#include <thread>
#include <unordered_set>

#include "core/JsonDoc.h"
#include "core/TimeText.h"
#include "drafts/DraftFolder.h"
#include "support/Encoding.h"
#include "support/Files.h"

namespace vorlane {
namespace {

// Parses one catalog file into doc; false when it is missing or does not parse.
bool ParseCatalogFile(const std::string& path, JsonDoc& doc) {
    if (!IsFile(path)) {
        return false;
    }
    auto bytes = ReadFileBytes(path);
    return bytes && doc.ParseOwned(Utf8ToText(*bytes));
}

// Appends the entries of one catalog file. A file that exists but does not parse may be one
// JianYing is writing at this moment: it gets one more read after a pause.
void AppendCatalogFile(const std::string& path, const CatalogSwitches& switches,
                       DraftCatalog& out) {
    JsonDoc doc;
    if (!ParseCatalogFile(path, doc)) {
        // A missing file returns at once, so an absent catalog costs no pause; one that exists but
        // failed to read or parse goes on to the retry.
        if (!IsFile(path)) {
            return;
        }
        if (switches.pauseBeforeRetry) {
            switches.pauseBeforeRetry();
        } else {
            std::this_thread::sleep_for(kCatalogRetryPause);
        }
        if (!ParseCatalogFile(path, doc)) {
            return;
        }
    }
    const int count = doc.GetCount("['all_draft_store']");
    for (int j = 0; j < count; ++j) {
        const std::string entry = "['all_draft_store'][" + std::to_string(j) + "]";
        const std::string folder = doc.GetText(entry + "['draft_fold_path']");
        if (switches.filterEmpty && !HasDraftDocument(folder)) {
            continue;
        }
        // DraftDocumentPath looks at the disk here, so the document name is settled when the
        // catalog is read.
        out.push_back({doc.GetText(entry + "['draft_name']"), DraftDocumentPath(folder),
                       LeadingInteger(doc.GetText(entry + "['tm_draft_modified']"))});
    }
}

} // namespace

DraftCatalog ReadCatalog(std::string_view root, const CatalogSwitches& switches) {
    DraftCatalog entries;
    if (switches.readOld) {
        AppendCatalogFile(InJianYingFolder(root, kOldCatalogFile), switches, entries);
    }
    if (switches.readNew) {
        AppendCatalogFile(InJianYingFolder(root, kNewCatalogFile), switches, entries);
    }

    // Names are deduplicated before sorting, so reading order decides and not the time: "A" at 5
    // in the old file beats "A" at 9 in the new one.
    std::unordered_set<std::string> seen;
    DraftCatalog catalog;
    catalog.reserve(entries.size());
    for (auto& entry : entries) {
        // The set takes its own copy of the name, so moving the entry afterwards leaves the set
        // intact.
        if (seen.insert(entry.name).second) {
            catalog.push_back(std::move(entry));
        }
    }
    std::stable_sort(catalog.begin(), catalog.end(), [](const DraftEntry& a, const DraftEntry& b) {
        return a.modified > b.modified;
    });
    return catalog;
}

OverwriteTargetList RefreshDraftList(const DraftCatalog& catalog, std::string_view currentDraftName,
                                     std::string_view currentDraftFile, bool reselect) {
    OverwriteTargetList list;
    list.names.reserve(catalog.size() + 1);
    list.paths.reserve(catalog.size() + 1);
    list.names.emplace_back(kRefreshListItem);
    // The empty path pairs with the placeholder and keeps both lists aligned.
    list.paths.emplace_back();
    for (const auto& entry : catalog) {
        list.names.push_back(entry.name);
        list.paths.push_back(entry.document);
    }
    if (reselect) {
        const auto found = std::find_if(catalog.begin(), catalog.end(), [&](const DraftEntry& e) {
            return e.name == currentDraftName && e.document == currentDraftFile;
        });
        if (found != catalog.end()) {
            // The 1 skips the placeholder: a match at catalog position 2 selects index 3. Without
            // a match, selected stays 0.
            list.selected = static_cast<int>(found - catalog.begin()) + 1;
        }
    }
    return list;
}

} // namespace vorlane
