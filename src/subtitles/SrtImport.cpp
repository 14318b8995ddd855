#include "subtitles/SrtImport.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/SnapshotLine.h"
#include "core/SubtitleText.h"
#include "core/TextCut.h"
#include "support/Encoding.h"

namespace vorlane {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";

std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool EndsWithLineBreak(const std::string& text) {
    return text.size() >= kCrLf.size() && text.ends_with(kCrLf);
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

} // namespace

TrackSnapshot ParseSrt(std::string_view fileBytes) {
    if (fileBytes.starts_with(kByteOrderMark)) {
        fileBytes.remove_prefix(kByteOrderMark.size());
    }
    // Clean UTF-8, as nearly every file is, is read where it lies; anything else is decoded.
    std::string decoded;
    std::string_view text = fileBytes;
    if (!IsCleanUtf8(fileBytes)) {
        decoded = Utf8ToText(fileBytes);
        text = decoded;
    }

    TrackSnapshot snapshot;
    snapshot.reserve(text.size()); // a row is shorter than its cue
    bool inCue = false;
    bool firstTextLine = false;
    // Ends the row being built, once: a row never gets a second CR LF, so blank-line runs and
    // cue lines that follow a text line directly both leave exactly one row per cue.
    const auto endRow = [&snapshot] {
        if (!snapshot.empty() && !EndsWithLineBreak(snapshot)) {
            snapshot.append(kCrLf);
        }
    };
    // Cutting at LF and dropping one CR before it reads CR LF and LF-only files alike.
    ForEachPiece(text, "\n", [&](std::string_view line) {
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            endRow();
            inCue = false;
        } else if (FindText(line, "-->") != std::string_view::npos) {
            endRow();
            const auto times = CutText(line, "-->");
            // The row's head, start and end with their separators; its text lines follow.
            AppendSnapshotLine(snapshot, TrimSpaces(times.empty() ? std::string_view() : times[0]),
                               TrimSpaces(times.size() < 2 ? std::string_view() : times[1]), {});
            inCue = true;
            firstTextLine = true;
        } else if (inCue) {
            if (!firstTextLine) {
                snapshot.append(kLineBreakMarker);
            }
            snapshot.append(line);
            firstTextLine = false;
        }
    });
    if (EndsWithLineBreak(snapshot)) {
        snapshot.resize(snapshot.size() - kCrLf.size());
    }
    return snapshot;
}

TrackRange ImportSrt(std::string_view fileBytes, bool addBehind, SourceState& state,
                     SubtitleList& list, ReportSink& reports,
                     const std::function<void(TrackStore&)>& applyRulesAfterRead) {
    if (state.currentTrack != 0) {
        state.store.Set(state.currentTrack, list.RenderSnapshot());
    }
    list.Clear();
    state.sourcePrefix = SourcePrefixOf(SourceKind::File);

    if (addBehind) {
        state.currentTrack = std::clamp(state.currentTrack, 0, state.store.Count()) + 1;
        state.store.Insert(state.currentTrack, {});
    } else {
        state.store.Clear();
        state.store.Resize(1);
        state.currentTrack = 1;
    }

    state.store.Set(state.currentTrack, ParseSrt(fileBytes));
    if (!fileBytes.empty() && fileBytes != kByteOrderMark) {
        reports.Report(state.sourcePrefix + state.currentDraftName + "  解析成功！");
    }
    if (applyRulesAfterRead) {
        applyRulesAfterRead(state.store);
    }
    list.LoadTrack(state.store.Get(state.currentTrack));
    return TrackRange{1, state.store.Count(), state.currentTrack};
}

DropAction ClassifyDrop(std::string_view path) {
    const std::string lower = AsciiLower(path);
    if (lower.find(".srt") != std::string::npos) {
        return DropAction::ImportSrt;
    }
    if (lower.find(".json") != std::string::npos) {
        return DropAction::ReadJson;
    }
    return DropAction::Ignore;
}

} // namespace vorlane
