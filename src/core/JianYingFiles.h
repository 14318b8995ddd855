#pragma once

#include <string_view>

namespace vorlane {

// The names JianYing gives the files of a draft root and of each draft folder.

// The catalogs of a draft root: the old one (JianYing 1.4.1 to 2.4.5) and the new one.
inline constexpr std::string_view kOldCatalogFile = "root_draft_meta_info.json";
inline constexpr std::string_view kNewCatalogFile = "root_meta_info.json";

// A draft folder's timeline document: draft_content.json, or draft_info.json where only that
// exists (macOS and JianYing 6+).
inline constexpr std::string_view kDraftContentFile = "draft_content.json";
inline constexpr std::string_view kDraftInfoFile = "draft_info.json";

// A draft folder's description (name, materials, paths) and its cover picture.
inline constexpr std::string_view kDraftMetaFile = "draft_meta_info.json";
inline constexpr std::string_view kDraftCoverFile = "draft_cover.jpg";

// The lock file JianYing keeps in a draft folder while the draft is open for editing.
inline constexpr std::string_view kDraftLockFile = ".locked";

} // namespace vorlane
