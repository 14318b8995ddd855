// The streaming overwrite against the tree-based one it replaced. The input is a store and a
// draft: the tracks' snapshots (separated by "\n##\n") before a "\n@@\n", then the document;
// without the separator the whole input is the document and a fixed store of awkward lines is
// written into it. Both overwrites run on the same files with the same ids; their outcomes,
// reports, documents and backups must be the same byte for byte.
#include "FuzzSupport.h"
#include "OverwriteReference.h"
#include "core/TrackStore.h"
#include "drafts/Backup.h"
#include "drafts/MaterialId.h"
#include "drafts/Overwrite.h"
#include "support/Files.h"
#include "support/ReportSink.h"

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

namespace {

using namespace vorlane;

class RecordingSink final : public ReportSink {
public:
    void Report(const std::string& message) override { messages.push_back(message); }
    void ReportProgress(const std::string& message) override { progress.push_back(message); }
    std::vector<std::string> messages;
    std::vector<std::string> progress;
};

using Overwriter = OverwriteOutcome (*)(const std::string&, const std::string&, const TrackStore&,
                                        std::string_view, ReportSink&, RestoreRecord&,
                                        std::string_view, const OverwriteOptions&);

struct Result {
    OverwriteOutcome outcome{};
    std::optional<std::string> draft;
    std::optional<std::string> backup;
    std::vector<std::string> messages;
    std::vector<std::string> progress;
};

Result Run(Overwriter overwrite, const std::filesystem::path& dir, std::string_view document,
           const TrackStore& store, std::size_t pieceSize = 0) {
    const std::string path = (dir / "草稿" / "draft_content.json").string();
    const std::string backups = (dir / "backup").string();
    std::filesystem::create_directories(dir / "草稿");
    std::filesystem::create_directories(backups);
    vorlane::fuzz::Check(WriteFileAtomic(path, document), "draft written");
    OverwriteOptions options;
    options.pieceSize = pieceSize;
    options.newId = [generator = std::mt19937(7)]() mutable {
        return "id-" + std::to_string(generator());
    };
    RecordingSink sink;
    RestoreRecord record;
    Result result;
    result.outcome = overwrite("草稿", path, store, backups, sink, record, "文件：", options);
    result.draft = ReadFileBytes(path);
    if (const auto latest = LatestBackup(backups, path)) {
        result.backup = ReadFileBytes(*latest);
    }
    result.messages = std::move(sink.messages);
    result.progress = std::move(sink.progress);
    return result;
}

const char kAwkwardLines[] = "00:00:01,500||00:00:03,000||两行（hh）字幕\r\n"
                             "00:00:04,000||00:00:05,000||C:\\new \"q\" \\\\ \t tab\r\n"
                             "00:00:06,000||00:00:07,000||\r\n"
                             "00:00:08,000||00:00:09,000||a||b\r\n"
                             "00:00:10,000||00:00:11,000||😀 \xE2\x80\xA8 \x7F \x01 </font>";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vorlane::fuzz::ScratchFolder scratch;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    auto [tracks, document] = vorlane::fuzz::SplitAt(input, "\n@@\n");
    TrackStore store;
    if (tracks.data() == nullptr) {
        store.Insert(1, kAwkwardLines);
    } else {
        for (;;) {
            auto [track, rest] = vorlane::fuzz::SplitAt(tracks, "\n##\n");
            if (track.data() == nullptr) {
                store.Insert(store.Count() + 1, std::string(rest));
                break;
            }
            store.Insert(store.Count() + 1, std::string(track));
            tracks = rest;
        }
    }
    const Result expected = Run(test::ReferenceOverwriteDraft, scratch.Fresh(), document, store);
    // The rewrite hands the document on in pieces; the smallest pieces reach every place a
    // piece can end.
    const Result actual =
        Run(OverwriteDraft, scratch.Fresh(), document, store, size % 2 == 0 ? 0 : 1);
    vorlane::fuzz::Check(actual.outcome == expected.outcome, "outcome");
    vorlane::fuzz::Check(actual.draft == expected.draft, "draft");
    vorlane::fuzz::Check(actual.backup == expected.backup, "backup");
    vorlane::fuzz::Check(actual.messages == expected.messages, "reports");
    // The reference counts once its backup is kept, in a fixed order of parts; the rewrite as
    // it makes them, in the document's: both end on the same step.
    vorlane::fuzz::Check(
        expected.progress.empty() ||
            (!actual.progress.empty() && actual.progress.back() == expected.progress.back()),
        "progress");
    return 0;
}
