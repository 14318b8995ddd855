#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TrackStore.h"
#include "drafts/DraftRewriter.h"
#include "drafts/JsonTemplate.h"
#include "drafts/Overwrite.h"

// What an overwrite writes into a draft: its lines with their ids, and the parts the rewrite
// asks for. Used by Overwrite.cpp only.
namespace vorlane::overwrite {

// One line of a snapshot, with the ids it gets: two for every line, valid or not, and the
// segment's for a valid one.
struct Line {
    bool valid = false;   // holds start, end and a text (which may hold "||" too)
    std::string_view row; // the snapshot's row, for FillLines
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::string text; // real line breaks in place of the marker
    std::string animationId;
    std::string textId;
    std::string segmentId;
};

using Tracks = std::vector<std::vector<Line>>;

// The lines an overwrite writes, cut from the store's rows by FillLines with the ids they get
// (drawn in row order, from the options' source) and their times and texts: work that may be
// done on another thread. What the rewrite must know at once is known from the start.
struct Timeline {
    Timeline(const TrackStore& lines, const OverwriteOptions& chosen);

    // A new id from the options' source, or a random one.
    std::string NewId() const;

    const TrackStore& store;
    const OverwriteOptions& options;
    const std::size_t slots;
    bool anyValid = false; // some row makes a segment
    Tracks tracks;         // from FillLines on
    std::size_t totalLines = 0;
    bool filled = false;
    // The id of the track added for each slot the draft has no text track for, drawn when it is
    // first written and kept: a rewrite that gives way to another writes the same one.
    std::vector<std::string> addedTrackIds;
};

// Cuts the lines from the store's rows and draws their ids, once.
void FillLines(Timeline& timeline);

// The arrays an overwrite writes into the draft, made as the rewrite reaches their places: one
// animation entry, one text material and one segment per valid line, copies of the draft's
// first entries (or the built-in ones) with their ids, content and times filled in.
class TimelineParts : public DraftRewriter::Parts {
public:
    // The lines may be filled after this, before the first part is asked for.
    explicit TimelineParts(Timeline& timeline);

    // Whether NewTexts writes any entry.
    bool AnyValid() const { return anyValid_; }

    // Called between two entries with what has been written so far, where the parts are made
    // away from the rewrite (which then cannot breathe for them).
    void SetFlush(std::function<void(std::string&)> flush);

    // About the size of everything the parts write, so the output is sized once.
    std::size_t SizeHint() const;

    // Told, on the thread that makes the parts, how much of them is made: in eighths of a line,
    // an animation entry weighing 1, a text material 2 and a segment 5, and a line that makes
    // no entry the same where its entry would be. A part made again (the rewrite started
    // again) counts anew.
    void SetProgress(std::function<void(std::size_t eighths)> progress);

    void Animations(std::string_view first, std::string& out) override;

    bool NewTexts(std::string_view first, std::string& out) override;

    void Segments(std::size_t slot, std::string_view first, std::string& out) override;

    void AddedTrack(std::size_t slot, std::size_t flag, std::string& out) override;

private:
    // Draws the id of the track added for this slot, once: a rewrite that starts again gives
    // the track the same id.
    const std::string& AddedTrackId(std::size_t slot);

    // After an entry of the given weight in a part: hands on what was written, counts it.
    void Step(std::string& out, std::size_t& part, std::size_t weight);
    // Counts a line of a part, made or not, and tells the progress.
    void Count(std::size_t& part, std::size_t weight);
    // A part begins: what it counted before (an earlier pass) no longer counts.
    void Recount(std::size_t& part);

    static void Separate(std::string& out, bool& any) {
        if (any) {
            out.push_back(',');
        }
        any = true;
    }

    // Copies each valid line of every track, in order; the others only count.
    template <typename Copy> void ForEachLine(std::size_t& part, std::size_t weight, Copy copy);

    Timeline& timeline_;
    const Tracks& tracks_;
    JsonTemplate track_;
    bool anyValid_;
    std::function<void(std::string&)> flush_;
    std::function<void(std::size_t)> progress_;
    // What each part has counted, and all of them together, in eighths of a line.
    std::size_t animationsMade_ = 0;
    std::size_t textsMade_ = 0;
    std::vector<std::size_t> segmentsMade_; // per slot
    std::size_t made_ = 0;
};

} // namespace vorlane::overwrite
