#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/SubtitleList.h"

// Synthetic JianYing drafts and draft roots for tests, benchmarks and the demo: documents of
// any size shaped like the ones JianYing and CapCut write, made from a seed so that the same
// request always gives the same bytes, without copying anyone's real drafts.
namespace vorlane::gen {

// How the `content` of a text material is written.
enum class ContentStyle {
    Markup,          // JianYing up to 4.x: font/colour/size tags around "[text]"
    JsonStylesFirst, // JianYing 5.x: {"styles":[...],"text":"..."}
    JsonTextFirst,   // CapCut 6: {"text":"...","styles":[...]}
    Plain,           // the text alone
    Mixed,           // each segment picks one of the four above
};

// What one generated draft document holds.
struct DraftSpec {
    int textTracks = 2;
    int segmentsPerTrack = 10;
    ContentStyle content = ContentStyle::Mixed;
    bool fullStyles = false; // every text material carries JianYing's usual style members
    bool lineBreaks = true;  // some texts hold a real line break
    bool fillerWords = true; // some texts hold 嗯, 啊, 那个, 就是…
    bool nonGbk = true;      // some texts hold characters GBK lacks (emoji, Korean)
    bool extraTracks = true; // a video track and an audio track around the text tracks
    int canvasWidth = 1920, canvasHeight = 1080;
    std::uint32_t seed = 1;
};

// The draft document (compact JSON, UTF-8, members in JianYing's alphabetical order). The
// text materials stand in the order a reader meets the text segments: the first text
// track's segments, then the second's, and so on.
std::string GenerateDraftJson(const DraftSpec& shape);

// Per text track, the rows a correct reader makes of GenerateDraftJson(shape): start and end
// time texts, and the visible text: tags removed, the bracketed parts joined, lines joined
// with the marker "（hh）". For JSON contents the visible text is their "text" member.
std::vector<std::vector<SubtitleRow>> ExpectedTracks(const DraftSpec& shape);

// What a generated draft root holds.
struct RootSpec {
    int drafts = 3;
    DraftSpec draft;         // each draft uses it with a seed of its own
    bool oldCatalog = false; // also write "root_draft_meta_info.json", listing the same drafts
    bool newCatalog = true;  // write "root_meta_info.json"
    bool subfolders = true;  // Resources/ and .backup/ with a file each, adjust_mask/ empty
    bool covers = true;      // "draft_cover.jpg" in each draft folder
    bool documentName_info = false; // the document is "draft_info.json" (macOS, JianYing 6+)
    std::uint32_t seed = 1;
};

// One draft of a generated root.
struct GeneratedDraft {
    std::string name;          // draft_name, also the folder's name
    std::string folder;        // absolute path of the draft folder
    std::string document;      // absolute path of its draft_content.json (or draft_info.json)
    std::int64_t modified = 0; // tm_draft_modified, microseconds since 1970
    DraftSpec shape;           // what its document was made from (see ExpectedTracks)
};

// Creates the root folder (and its parents) with one folder per draft and the catalog
// files. Drafts come out in the order they are listed in the catalog; the last one is the
// most recently modified. Returns an empty list, writing nothing, when the root folder exists
// and is not empty (so a real draft root is never overwritten), and an empty list when a
// folder or file cannot be written.
std::vector<GeneratedDraft> GenerateDraftRoot(const std::string& rootFolder, const RootSpec& shape);

} // namespace vorlane::gen
