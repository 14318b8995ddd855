/*
 * Builds one table row for each draft in the catalog, with file stamps, the cover path and whether
 * the draft has texts. Looking for texts means opening the document, so Scan keeps each answer in
 * `known_` with the document's stamp and probes again only when the stamp differs.
 */
#include "drafts/DraftTableScanner.h"

#include "core/JianYingFiles.h"
#include "drafts/TextMaterialProbe.h"
#include "support/Files.h"
#include "support/System.h"

namespace vorlane {

FileStamp StampOf(std::string_view path) {
    const auto status = sys::StatusOf(NativePath(path));
    // A missing path and a folder both give the default stamp.
    if (!status || status->kind != sys::EntryKind::File) {
        return {};
    }
    FileStamp stamp;
    stamp.size = static_cast<std::int64_t>(status->size);
    stamp.modified = status->modifiedNs;
    return stamp;
}

std::string CoverPathOf(std::string_view document) {
    // The document may be draft_content.json or draft_info.json: the cover sits beside either.
    return JoinPath(ParentPath(document), kDraftCoverFile);
}

std::vector<DraftTableEntry> DraftTableScanner::Scan(const DraftCatalog& catalog,
                                                     const std::atomic<bool>* cancel) {
    std::unordered_map<std::string, Known> known;
    std::vector<DraftTableEntry> rows;
    rows.reserve(catalog.size());
    probed_ = 0;
    for (const DraftEntry& draft : catalog) {
        // A cancelled scan returns the rows finished so far.
        if (cancel && cancel->load(std::memory_order_relaxed)) {
            break;
        }
        DraftTableEntry row;
        row.name = draft.name;
        row.document = draft.document;
        row.cover = CoverPathOf(draft.document);
        // Taken before the probe: if the file changes during it, the older stamp is remembered and
        // the next scan probes again.
        row.documentStamp = StampOf(draft.document);
        row.coverStamp = StampOf(row.cover);
        const auto it = known_.find(draft.document);
        if (it != known_.end() && it->second.stamp == row.documentStamp) {
            row.hasTexts = it->second.hasTexts;
        } else if (row.documentStamp.size > 0) {
            row.hasTexts = HasTextMaterials(draft.document);
            // Counts documents really probed, not answers reused.
            ++probed_;
        }
        known[draft.document] = {row.documentStamp, row.hasTexts};
        rows.push_back(std::move(row));
    }
    // Drafts gone from the catalog are forgotten.
    known_ = std::move(known);
    return rows;
}

} // namespace vorlane
