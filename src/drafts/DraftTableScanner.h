#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drafts/DraftCatalog.h"

namespace vorlane {

// A file's size and modification time; size -1 when it is missing or not a regular file.
struct FileStamp {
    std::int64_t size = -1;
    std::int64_t modified = 0; // nanoseconds of the file system's clock

    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(std::string_view path);

// The cover JianYing keeps beside a timeline document: "draft_cover.jpg" in its folder.
std::string CoverPathOf(std::string_view document);

// One row of the draft table: what the catalog says of a draft and what its files show.
struct DraftTableEntry {
    std::string name;
    std::string document;
    std::string cover;
    bool hasTexts = false;
    FileStamp documentStamp;
    FileStamp coverStamp;
};

// Lists the drafts of a catalog with whether each has text materials. What it learnt about a
// document is kept: a document whose size and modification time did not change since the last
// scan is not opened again. Not thread-safe; one scan at a time.
class DraftTableScanner {
public:
    // The catalog's drafts in its order. A set `cancel` ends the scan early with the rows so far.
    std::vector<DraftTableEntry> Scan(const DraftCatalog& catalog,
                                      const std::atomic<bool>* cancel = nullptr);

    // How many documents the last scan had to open.
    int ProbedLastScan() const { return probed_; }

private:
    struct Known {
        FileStamp stamp;
        bool hasTexts = false;
    };
    std::unordered_map<std::string, Known> known_;
    int probed_ = 0;
};

} // namespace vorlane
