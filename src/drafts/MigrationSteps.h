#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "drafts/Migration.h"

namespace vorlane {

class JsonDoc;

// What the steps of a migration or an import share: their report texts, how a draft's
// documents are named and read, a draft on its way and the record of each outcome.
namespace migration {

enum class Mode { Migrate, Import };

std::string Verb(Mode mode, bool copy);
std::string Failure(Mode mode, bool copy, std::string_view reason);
std::string Success(Mode mode, bool copy);
std::string NoFiles(Mode mode);
// The path of a catalog entry.
std::string Entry(int index);

// JianYing's document path: the folder, one backslash, the file. SetText writes backslashes as
// they are, so the two given here stand in the file as the JSON escape of one.
std::string DocumentPath(const std::string& folder, std::string_view file);

// The timeline document a catalog entry names: "draft_content.json", unless the draft only has
// the "draft_info.json" newer JianYing versions write.
std::string_view TimelineName(const std::string& folder);

// A folder's text reduced to one spelling, so two texts for one folder compare equal.
std::string FolderKey(std::string_view folder);
bool SameFolder(const std::string& a, const std::string& b);

// Reads a JianYing document that must hold a JSON object; the bytes as read are kept so an
// unchanged document is not rewritten.
bool ReadDocument(const std::string& path, JsonDoc& doc, std::string& bytes);

// JianYing rewrites its catalog itself, so a reader may catch it half-written: read again
// before giving up.
bool ReadCatalogDocument(const std::string& path, JsonDoc& doc, std::string& bytes);

// Copies a text member between documents. A string goes over as JSON, so a backslash in it
// stays one character instead of turning into a raw backslash that would break the catalog.
void CopyText(JsonDoc& to, const std::string& toPath, const JsonDoc& from,
              const std::string& fromPath);

bool Unset(std::string_view text, std::string_view placeholder);

// The reason followed by the system's cause of the step that just failed, when it noted one.
std::string WithCause(std::string_view reason);

// Told with every rollback step that failed: the journal stays and the next start retries it.
inline constexpr std::string_view kRetryAtStart = "，下次启动时再试";

// One draft on its way into its new folder, with what a later rollback needs.
struct Placement {
    bool ok = false;
    bool relink = false;      // the catalog entry is to point at `folder`
    bool moved = false;       // the folder was moved from oldFolder to folder
    bool metaWritten = false; // the meta document in `folder` was rewritten
    std::string folder;       // where the draft is now
    std::string oldFolder;
    std::string metaBytes; // the meta document as it was
    std::string message;
};

// One outcome waiting for the catalog write, and the draft it concerns.
struct Pending {
    DraftOutcome outcome;
    Placement placement;
    std::string key; // the handled-drafts key, empty for non-draft outcomes
};

void Record(MigrationContext& context, DraftOutcome outcome);

// Before each draft: the planning counts it; the run itself asks whether it was cancelled
// (from then on every draft stays where it is) and tells how far it got.
bool NextDraft(MigrationContext& context, const std::string& name);

} // namespace migration

// A catalog's new text and its drafts' outcomes, waiting for the run's commit.
struct CatalogWork {
    std::string path;
    std::string oldBytes;
    std::string text;
    std::vector<migration::Pending> pending;
};

} // namespace vorlane
