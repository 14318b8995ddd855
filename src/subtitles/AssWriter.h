#pragma once

#include <string>
#include <string_view>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "subtitles/AssStyleList.h"

namespace vorlane {

// The canvas size texts of the ASS header.
struct CanvasSize {
    std::string width = "1280";
    std::string height = "720";
    bool operator==(const CanvasSize&) const = default;
};

// The canvas of the draft document `currentDraftFile` (its canvas_config width and height).
// 1280 by 720 when no draft has been read (empty path), when the file cannot be read or
// parsed, or when it holds no positive canvas width and height.
CanvasSize CanvasFromDraft(std::string_view currentDraftFile);

// The fade tag of the events: empty when both fades read as 0, else "{\fad(in,out)}".
std::string AssFadeTag(std::string_view fadeIn, std::string_view fadeOut);

// The ASS text of every track of the store: the header with the canvas size, one style line
// per style, then one event per snapshot line that has exactly start, end and text; track j is
// layer j with style j (an empty style name past the end of the list). A text of two lines is
// joined with "\N"; of three or more lines only the first is written.
std::string RenderAss(std::string_view widthText, std::string_view heightText,
                      const AssStyleList& styles, std::string_view fadeIn, std::string_view fadeOut,
                      const TrackStore& store);

// What the ASS render needs beside the source: the settings window's styles and fades.
struct AssSettings {
    AssStyleList styles = AssStyleList::Defaults();
    std::string fadeIn = "120";
    std::string fadeOut = "120";
};

// The styles and fades as the config file holds them (the defaults where it holds none).
AssSettings LoadAssSettings(std::string_view configPath);

// The ASS render of the current source: the shown track's snapshot is first refreshed from
// the list, the canvas comes from `state.currentDraftFile`, and every track is rendered.
std::string RenderAssForSource(SourceState& state, const SubtitleList& list,
                               const AssSettings& settings);

} // namespace vorlane
