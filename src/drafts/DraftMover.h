#pragma once

#include <string>
#include <string_view>

#include "drafts/Migration.h"
#include "drafts/MigrationSteps.h"
#include "support/Folders.h"

namespace vorlane {

class JsonDoc;

namespace migration {

// Moves or copies one draft folder into the target and back again, rewriting its meta
// document, within what the run's journal allows.
class DraftMover {
public:
    DraftMover(Mode mode, const std::string& target, MigrationContext& context)
        : mode_(mode), target_(target), context_(context) {}

    // Moves or copies the draft into newFolder; rewrites its meta document there when moved.
    Placement Place(const std::string& oldFolder, const std::string& newFolder, JsonDoc& meta,
                    std::string metaBytes);

    // The catalog could not be written: every draft moved for it goes back, with its meta
    // document as it was. False when the draft or its meta document could not be put back:
    // the run's journal then stays, so the next start tries again.
    bool RollBack(Placement& p);

    bool Write(const std::string& path, std::string_view bytes) const;

private:
    // Nothing at the folder's place, or an empty folder (which a move fills).
    static bool IsFreeTarget(const std::string& folder);

    // A folder moves only when the run's journal names the move, so that a run cut off in the
    // middle can always be put back.
    bool Journaled(const std::string& from, const std::string& to) const;

    static std::string Reason(TreeResult result, bool copy);

    // The meta document could not be written into the new folder: the draft goes back whole;
    // if even that fails, the entry follows the draft to where it now is.
    Placement MetaWriteFailed(Placement p, const std::string& cause);

    Mode mode_;
    const std::string& target_;
    MigrationContext& context_;
};

} // namespace migration
} // namespace vorlane
