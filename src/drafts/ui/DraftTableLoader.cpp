/*
 * Turns a scan of the catalog into table rows, keeping the thumbnail of the previous load while a
 * draft's cover stamp and text mark are unchanged. Each load fills a new cache beside the old one
 * and puts it in place at the end, so drafts gone from the catalog drop out of it.
 */
#include "drafts/ui/DraftTableLoader.h"

#include "drafts/ui/DraftThumbnail.h"

namespace vorlane {

std::vector<DraftTableRow> DraftTableLoader::Load(const std::string& root,
                                                  const CatalogSwitches& switches,
                                                  const std::atomic<bool>* cancel) {
    const std::vector<DraftTableEntry> entries = scanner_.Scan(ReadCatalog(root, switches), cancel);
    std::unordered_map<std::string, Drawn> drawn;
    std::vector<DraftTableRow> rows;
    rows.reserve(entries.size());
    decoded_ = 0;
    for (const DraftTableEntry& entry : entries) {
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            break;
        }
        DraftTableRow row{entry.name, entry.document, entry.hasTexts, {}};
        const auto it = drawn_.find(entry.document);
        if (it != drawn_.end() && it->second.cover == entry.coverStamp &&
            it->second.hasTexts == entry.hasTexts) {
            row.thumbnail = it->second.thumbnail;
        } else {
            QImage cover;
            // A stamp of size 0 skips decoding, and the thumbnail is composed from a null image.
            if (entry.coverStamp.size > 0) {
                cover = DecodeCover(entry.cover);
                ++decoded_;
            }
            row.thumbnail = ComposeThumbnail(cover, entry.hasTexts);
        }
        drawn[entry.document] = {entry.coverStamp, entry.hasTexts, row.thumbnail};
        rows.push_back(std::move(row));
    }
    // A cancelled load ends here too: drafts it did not reach leave the cache and are drawn afresh
    // next time.
    drawn_ = std::move(drawn);
    return rows;
}

} // namespace vorlane
