#include "drafts/Overwrite.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "core/JsonReader.h"
#include "core/TimeText.h"
#include "drafts/DraftLock.h"
#include "drafts/DraftRewriter.h"
#include "drafts/JsonStream.h"
#include "drafts/TimelineParts.h"
#include "support/BackgroundWriter.h"
#include "support/Encoding.h"
#include "support/FileBuffer.h"
#include "support/Files.h"
#include "support/SystemError.h"

namespace vorlane {
namespace {

using overwrite::FillLines;
using overwrite::Timeline;
using overwrite::TimelineParts;
using overwrite::Tracks;

// The reports "  覆写中[" done "/" total "]" as the parts are made: one each time another line
// is done, never going back when a part is made again, and the last one once the rewrite is
// whole. Told by the thread that makes the parts, then by the overwrite's own once that thread
// is done; the lines are known by the first part.
class OverwriteProgress {
public:
    OverwriteProgress(const std::string& head, const Timeline& timeline, ReportSink& reports)
        : prefix_(head + "  覆写中["), timeline_(timeline), reports_(reports) {}

    // Follows the parts' count of eighths of a line.
    void Follow(TimelineParts& parts) {
        parts.SetProgress([this](std::size_t eighths) { Show(eighths / 8); });
    }
    void Done() { Show(timeline_.totalLines); }

private:
    void Show(std::size_t lines) {
        lines = std::min(lines, timeline_.totalLines);
        if (shown_ && lines <= *shown_) {
            return;
        }
        shown_ = lines;
        reports_.ReportProgress(prefix_ + std::to_string(lines) + "/" +
                                std::to_string(timeline_.totalLines) + "]");
    }

    const std::string prefix_;
    const Timeline& timeline_;
    ReportSink& reports_;
    std::optional<std::size_t> shown_;
};

// True when the caller asked the overwrite to stop (on the caller's thread only).
bool CancelAsked(const OverwriteOptions& options) {
    return options.cancelled && options.cancelled();
}

// The rewritten draft handed to its temporary file in pieces of about this size as it is made:
// never held whole, and written from memory that stays in the processor's caches.
constexpr std::size_t kPieceSize = std::size_t{4} << 20;

std::size_t PieceSizeOf(const OverwriteOptions& options) {
    return options.pieceSize != 0 ? options.pieceSize : kPieceSize;
}

// The parts, made by the background writer in their turn: what the rewrite wrote before a
// part goes to the writer first, then the part's making.
class BackgroundParts : public DraftRewriter::Parts {
public:
    BackgroundParts(TimelineParts& parts, BackgroundWriter& writer)
        : parts_(parts), writer_(writer) {
        parts_.SetFlush([this](std::string& out) { writer_.Flush(out); });
    }
    // The writer is idle by now, but for a rewrite that ended by an exception: no part may be
    // in the making when the hook goes.
    ~BackgroundParts() override {
        writer_.Quiet();
        parts_.SetFlush(nullptr);
    }

    void Animations(std::string_view first, std::string& out) override {
        Queue(out,
              [this, first = std::string(first)](std::string& o) { parts_.Animations(first, o); });
    }
    bool NewTexts(std::string_view first, std::string& out) override {
        Queue(out,
              [this, first = std::string(first)](std::string& o) { parts_.NewTexts(first, o); });
        return parts_.AnyValid();
    }
    void Segments(std::size_t slot, std::string_view first, std::string& out) override {
        Queue(out, [this, slot, first = std::string(first)](std::string& o) {
            parts_.Segments(slot, first, o);
        });
    }
    void AddedTrack(std::size_t slot, std::size_t flag, std::string& out) override {
        Queue(out, [this, slot, flag](std::string& o) { parts_.AddedTrack(slot, flag, o); });
    }

private:
    void Queue(std::string& out, BackgroundWriter::Part part) {
        writer_.Write(out);
        writer_.Make(std::move(part));
    }

    TimelineParts& parts_;
    BackgroundWriter& writer_;
};

// Where the rewrite's finished text goes in pieces: the background writer, or the temporary
// file itself on the rewrite's thread.
void HandOn(BackgroundWriter& writer, std::string& out) {
    writer.Write(out);
}
void HandOn(AtomicFileWriter& file, std::string& out) {
    file.Append(out); // a failure shows when the file is committed
    out.clear();
}
void StartAgain(BackgroundWriter& writer) {
    writer.Restart();
}
void StartAgain(AtomicFileWriter& file) {
    file.Rewind();
}

// Hands the rewrite's finished text on once it makes a piece; a rewrite that starts again
// empties the temporary file and writes it anew.
template <typename Target> class PieceSink : public DraftRewriter::Sink {
public:
    PieceSink(Target& target, std::size_t pieceSize) : target_(target), pieceSize_(pieceSize) {}

    bool Take(std::string& out) override {
        if (out.size() < pieceSize_) {
            return false;
        }
        HandOn(target_, out);
        return true;
    }

    void Restart() override { StartAgain(target_); }

private:
    Target& target_;
    std::size_t pieceSize_;
};

// The rewrite of the staged draft into its temporary file: on the background writer where the
// file could be made (which fills the lines first, while the rewrite starts parsing), else
// whole into `rewritten`. What remains in `rewritten` follows what the file took.
DraftRewriter::Result RewriteInto(const std::string& stage, Timeline& timeline,
                                  TimelineParts& parts, AtomicFileWriter& file, bool streaming,
                                  std::size_t pieceSize, std::string& rewritten) {
    const std::size_t slots = timeline.slots;
    if (!streaming) {
        FillLines(timeline);
        return DraftRewriter::RewriteFile(stage, slots, parts, rewritten, nullptr);
    }
    // Every id is drawn on the writer's thread, in the order the rewrite would draw them.
    BackgroundWriter writer(file, pieceSize, [&timeline] { FillLines(timeline); });
    BackgroundParts background(parts, writer);
    PieceSink sink(writer, pieceSize);
    const DraftRewriter::Result result =
        DraftRewriter::RewriteFile(stage, slots, background, rewritten, &sink);
    writer.Finish();
    return result;
}

// True when the first character after JSON white space opens an object: the encrypted
// documents of JianYing 6+ and other non-drafts are refused before anything is written.
bool OpensObject(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

} // namespace

std::string OverwriteFailedReport(std::string_view cause) {
    if (cause.empty()) {
        return std::string(kOverwriteFailed);
    }
    return "  覆写失败(" + std::string(cause) + ")！";
}

std::string InvalidTimesReport(const TrackStore& store) {
    const auto invalid = FirstInvalidRow(store);
    if (!invalid) {
        return {};
    }
    return "  覆写失败(" + InvalidRowWords(*invalid, store.Count()) + ")！";
}

namespace {

// The end of every overwrite: a rewrite that did not parse changes nothing; else the backup
// joins the history, then the rewritten draft replaces the old one (the temporary file the
// rewrite streamed into, or the whole text written atomically).
OverwriteOutcome Finish(const std::string& head, const std::string& name, const std::string& path,
                        const OverwriteOptions& options, OverwriteProgress& progress,
                        DraftRewriter::Result result, StagedBackup& backup, AtomicFileWriter& file,
                        bool streaming, const std::string& rewritten, ReportSink& reports,
                        RestoreRecord& record) {
    if (result != DraftRewriter::Result::Rewritten) {
        reports.Report(head + std::string(kOverwriteUnparsable));
        return OverwriteOutcome::Unparsable;
    }
    progress.Done();
    // The last place to stop: past it the history gains this state and the draft is replaced.
    if (CancelAsked(options)) {
        reports.Report(head + std::string(kOverwriteCancelled));
        return OverwriteOutcome::Cancelled;
    }
    if (!backup.Commit()) {
        reports.Report(head + OverwriteFailedReport(backup.Failure()));
        return OverwriteOutcome::BackupFailed;
    }
    // Only now does the history hold this draft's state, so only now may a restore aim at it.
    record.Set(name, path);

    // A draft deleted meanwhile stays deleted; the write never creates one.
    if (!IsFile(path)) {
        reports.Report(head + OverwriteFailedReport("草稿文件不存在"));
        return OverwriteOutcome::WriteFailed;
    }
    const bool written = streaming ? file.Append(rewritten) && file.Commit()
                                   : WriteFileAtomic(path, rewritten, options.faults);
    if (!written) {
        reports.Report(head + OverwriteFailedReport(LastSystemErrorText()));
        return OverwriteOutcome::WriteFailed;
    }
    reports.Report(head + std::string(kOverwriteWritten));
    return OverwriteOutcome::Written;
}

// The usual overwrite: the draft is staged as the backup first and the rewrite streams the
// document from the stage, so what is parsed is what the history keeps, and the draft is never
// held whole in memory. Nothing (the whole-text overwrite then runs) when the draft does not
// open an object, cannot be staged, or holds bytes that are not clean UTF-8.
std::optional<OverwriteOutcome> OverwriteStreamed(const std::string& head, const std::string& path,
                                                  Timeline& timeline, OverwriteProgress& progress,
                                                  std::string_view backupFolder,
                                                  ReportSink& reports, RestoreRecord& record,
                                                  const std::string& name) {
    {
        DraftFileStream probe;
        if (!probe.Open(path) || !OpensObject(probe.Ahead())) {
            return std::nullopt;
        }
    }
    const auto before = IdentityOf(path);
    if (!before) {
        return std::nullopt;
    }
    FileFaults* const faults = timeline.options.faults;
    StagedBackup backup(backupFolder, path, {}, faults);
    const auto staged = IdentityOf(backup.StagePath());
    if (!backup.Staged() || !staged) {
        return std::nullopt;
    }
    if (CancelAsked(timeline.options)) {
        reports.Report(head + std::string(kOverwriteCancelled));
        return OverwriteOutcome::Cancelled;
    }
    TimelineParts parts(timeline);
    progress.Follow(parts);
    const std::size_t pieceSize = PieceSizeOf(timeline.options);
    AtomicFileWriter file(faults);
    const bool streaming = file.Open(path);
    std::string rewritten;
    rewritten.reserve(2 * pieceSize);
    const DraftRewriter::Result result =
        RewriteInto(backup.StagePath(), timeline, parts, file, streaming, pieceSize, rewritten);
    // The stage must still be the state that was parsed, and the draft the file that was
    // staged: JianYing saving meanwhile would otherwise lose its save to this overwrite (and a
    // save in place may have torn what was parsed). Modification times are as fine as the file
    // system keeps them.
    if (IdentityOf(backup.StagePath()) != staged || IdentityOf(path) != before) {
        reports.Report(head + OverwriteFailedReport(IsFile(path) ? "草稿在覆写时被改动，请重试"
                                                                 : "草稿文件不存在"));
        return OverwriteOutcome::WriteFailed;
    }
    if (result == DraftRewriter::Result::NotStreamable) {
        return std::nullopt; // odd bytes or a failed read: the whole-text overwrite judges
    }
    return Finish(head, name, path, timeline.options, progress, result, backup, file, streaming,
                  rewritten, reports, record);
}

// The overwrite of a document held whole: for drafts that are not clean UTF-8 (decoded first)
// or nest too deeply for the streamed rewrite.
OverwriteOutcome OverwriteWhole(const std::string& head, const std::string& path,
                                Timeline& timeline, OverwriteProgress& progress,
                                std::string_view backupFolder, ReportSink& reports,
                                RestoreRecord& record, const std::string& name) {
    auto buffer = FileBuffer::Read(path);
    if (!buffer) {
        reports.Report(head + OverwriteFailedReport(LastSystemErrorText()));
        return OverwriteOutcome::WriteFailed;
    }
    // Documents are parsed as decoded UTF-8: the usual one is that already and is parsed where
    // it was read; others are decoded into a text of their own (cut at a zero byte, bad bytes
    // replaced).
    std::string decoded;
    std::string_view text = buffer->view();
    if (!IsCleanUtf8(text)) {
        decoded = Utf8ToText(text);
        decoded.reserve(decoded.size() + JsonReader::kScanPadding); // as a FileBuffer has
        text = decoded;
    }
    // Encrypted (JianYing 6+), empty or broken documents cannot be rebuilt: writing them
    // would replace the user's timeline with a skeleton.
    if (!OpensObject(text) || JsonReader::HasUnscannedControl(text)) {
        reports.Report(head + std::string(kOverwriteUnparsable));
        return OverwriteOutcome::Unparsable;
    }
    if (CancelAsked(timeline.options)) {
        reports.Report(head + std::string(kOverwriteCancelled));
        return OverwriteOutcome::Cancelled;
    }
    FileFaults* const faults = timeline.options.faults;
    StagedBackup backup(backupFolder, path, buffer->view(), {}, faults);

    FillLines(timeline);
    const Tracks& tracks = timeline.tracks;
    TimelineParts parts(timeline);
    progress.Follow(parts);
    // The rewritten draft goes in pieces to a temporary file beside the draft, which replaces
    // the draft only once the backup holds it. Where that file cannot be made, the draft is
    // rewritten whole in memory and written as any file is.
    const std::size_t pieceSize = PieceSizeOf(timeline.options);
    AtomicFileWriter file(faults);
    const bool streaming = file.Open(path);
    PieceSink sink(file, pieceSize);
    std::string rewritten;
    // A whole rewrite is sized once: escapes and number forms may make the rest a little
    // longer than it was, and pages of the reserve that stay unused cost no memory.
    const std::size_t wholeSize = text.size() + text.size() / 8 + parts.SizeHint() + 4096;
    rewritten.reserve(streaming ? 2 * pieceSize : wholeSize);
    const DraftRewriter::Result result = DraftRewriter::Rewrite(
        text.data(), text.size(), tracks.size(), parts, rewritten, streaming ? &sink : nullptr);
    buffer.reset();
    std::string().swap(decoded);
    return Finish(head, name, path, timeline.options, progress, result, backup, file, streaming,
                  rewritten, reports, record);
}

} // namespace

OverwriteOutcome OverwriteDraft(const std::string& name, const std::string& path,
                                const TrackStore& store, std::string_view backupFolder,
                                ReportSink& reports, RestoreRecord& record,
                                std::string_view sourcePrefix, const OverwriteOptions& options) {
    const std::string head = std::string(sourcePrefix) + name;
    // A negative or unparseable duration would reach the draft: nothing is written then.
    if (const std::string invalid = InvalidTimesReport(store); !invalid.empty()) {
        reports.Report(head + invalid);
        return OverwriteOutcome::InvalidTimes;
    }
    const DraftLock lock(backupFolder, path);
    if (!lock.held()) {
        reports.Report(head + OverwriteFailedReport(kDraftBusy));
        return OverwriteOutcome::Busy;
    }
    if (CancelAsked(options)) {
        reports.Report(head + std::string(kOverwriteCancelled));
        return OverwriteOutcome::Cancelled;
    }
    Timeline timeline(store, options);
    // One count for both ways: when the streamed one gives way to the other, it goes on.
    OverwriteProgress progress(head, timeline, reports);
    if (const auto streamed = OverwriteStreamed(head, path, timeline, progress, backupFolder,
                                                reports, record, name)) {
        return *streamed;
    }
    return OverwriteWhole(head, path, timeline, progress, backupFolder, reports, record, name);
}

} // namespace vorlane
