#pragma once

#include <string>
#include <string_view>

#include "core/JianYingFiles.h"

namespace vorlane {

// The files JianYing keeps in a draft folder (and a draft root) that Vorlane looks for.

// A file of a draft root or draft folder: the folder with the separators JianYing's catalog
// wrote, the platform's separator, the file name.
std::string InJianYingFolder(std::string_view folder, std::string_view name);

// The timeline document of a draft folder: its draft_content.json, or its draft_info.json
// where only that exists (macOS and JianYing 6+); draft_content.json when neither exists.
// The folder keeps the separators the catalog wrote; the file name follows the platform's
// separator.
std::string DraftDocumentPath(std::string_view folder);

// True when the draft folder holds either timeline document.
bool HasDraftDocument(std::string_view folder);

// The lock file (".locked") in the folder of a draft's timeline document.
std::string DraftLockPath(std::string_view documentPath);

// True when JianYing has the draft of this document open (its folder holds ".locked").
bool IsDraftLocked(std::string_view documentPath);

} // namespace vorlane
