#pragma once

#include <string>
#include <string_view>

#include "drafts/Overwrite.h"

namespace vorlane::test {

// The overwrite over the whole document tree, as the engine did it before it streamed: the
// oracle for OverwriteDraft. Same arguments, outcomes, reports and safety; it draws its ids
// from the options' source (or NewMaterialId) in the same order (each line's animation and text
// id, then the ids of added tracks, then the segment ids in track and line order). The piece
// size means nothing to it: it writes the draft whole.
OverwriteOutcome ReferenceOverwriteDraft(const std::string& name, const std::string& path,
                                         const TrackStore& store, std::string_view backupFolder,
                                         ReportSink& reports, RestoreRecord& record,
                                         std::string_view sourcePrefix = "草稿：",
                                         const OverwriteOptions& options = {});

} // namespace vorlane::test
