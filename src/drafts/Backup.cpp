#include "drafts/Backup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>

#include "support/Files.h"
#include "support/Folders.h"
#include "support/System.h"

namespace vorlane {
namespace {

constexpr std::string_view kHistoriesFolder = "backups";
constexpr std::string_view kStateExtension = ".json";
constexpr std::string_view kFirstMark = "-first";
constexpr std::string_view kStageName = "stage.new";
constexpr std::string_view kDraftNote = "draft.txt"; // the document the history belongs to

// FNV-1a over the path's bytes: the same name for the same path in every run and build.
std::string PathKey(std::string_view path) {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : path) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ULL;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string key(16, '0');
    for (int i = 15; i >= 0; --i) {
        key[static_cast<std::size_t>(i)] = kHex[hash & 0xF];
        hash >>= 4;
    }
    return key;
}

// The number and mark of a state's file name, or nothing for any other name.
std::optional<BackupState> StateOfName(std::string_view name) {
    if (!name.ends_with(kStateExtension)) {
        return std::nullopt;
    }
    name.remove_suffix(kStateExtension.size());
    BackupState state;
    if (name.ends_with(kFirstMark)) {
        state.firstOfRun = true;
        name.remove_suffix(kFirstMark.size());
    }
    if (name.empty() || name.size() > 18) {
        return std::nullopt;
    }
    for (const char c : name) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        state.number = state.number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return state;
}

std::string StateName(std::uint64_t number, bool firstOfRun) {
    std::string digits = std::to_string(number);
    if (digits.size() < 8) {
        digits.insert(0, 8 - digits.size(), '0');
    }
    return digits + (firstOfRun ? std::string(kFirstMark) : std::string()) +
           std::string(kStateExtension);
}

std::vector<BackupState> StatesIn(const std::string& folder) {
    std::vector<BackupState> states;
    for (const FolderEntry& entry : ListFiles(folder, "*.json")) {
        auto state = StateOfName(entry.name);
        if (!state) {
            continue;
        }
        state->path = entry.fullPath;
        state->size = FileSize(entry.fullPath).value_or(0);
        states.push_back(std::move(*state));
    }
    std::sort(states.begin(), states.end(),
              [](const BackupState& a, const BackupState& b) { return a.number > b.number; });
    return states;
}

// The histories that got a state in this run: the next state of any other one is the first
// of the run.
std::mutex gRunMutex;
std::set<std::string>& HistoriesOfThisRun() {
    static std::set<std::string> folders;
    return folders;
}

// Keeps the newest states and the newest first-of-run one, then the byte limit.
void Trim(const std::string& folder, const BackupLimits& limits) {
    const std::vector<BackupState> states = StatesIn(folder);
    std::optional<std::size_t> marked;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (states[i].firstOfRun) {
            marked = i;
            break;
        }
    }
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < states.size(); ++i) {
        if (i < std::max<std::size_t>(limits.keepNewest, 1) || i == marked) {
            kept.push_back(i);
        } else {
            DeleteFileAt(states[i].path);
        }
    }
    std::uint64_t total = 0;
    for (const std::size_t i : kept) {
        total += states[i].size;
    }
    // Oldest first; the newest state and the marked one always stay.
    for (auto it = kept.rbegin(); it != kept.rend() && total > limits.maxBytes; ++it) {
        if (*it == 0 || *it == marked) {
            continue;
        }
        if (DeleteFileAt(states[*it].path)) {
            total -= states[*it].size;
        }
    }
}

} // namespace

void RestoreRecord::Set(std::string name, std::string path) {
    std::lock_guard lock(mutex_);
    target_ = {std::move(name), std::move(path)};
}

void RestoreRecord::Clear() {
    std::lock_guard lock(mutex_);
    target_ = {};
}

RestoreRecord::Target RestoreRecord::Get() const {
    std::lock_guard lock(mutex_);
    return target_;
}

bool RestoreRecord::Empty() const {
    std::lock_guard lock(mutex_);
    return target_.path.empty();
}

std::string BackupHistoryFolder(std::string_view backupFolder, std::string_view draftPath) {
    return JoinPath(JoinPath(backupFolder, kHistoriesFolder), PathKey(draftPath));
}

std::vector<BackupState> ListBackups(std::string_view backupFolder, std::string_view draftPath) {
    return StatesIn(BackupHistoryFolder(backupFolder, draftPath));
}

std::optional<std::string> LatestBackup(std::string_view backupFolder, std::string_view draftPath) {
    const auto states = ListBackups(backupFolder, draftPath);
    if (states.empty()) {
        return std::nullopt;
    }
    return states.front().path;
}

std::mutex& BackupSlotLock() {
    static std::mutex lock;
    return lock;
}

bool FileHolds(const std::string& path, std::string_view bytes) {
    std::uint64_t size = 0;
    const int fd = OpenFileForReading(path, size);
    if (fd < 0) {
        return false;
    }
    std::vector<char> piece(std::size_t{1} << 20);
    std::size_t at = 0;
    bool same = true;
    bool failed = false;
    while (same) {
        const long long got = sys::ReadSome(fd, piece.data(), piece.size());
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        const auto n = static_cast<std::size_t>(got);
        same = n <= bytes.size() - at && std::memcmp(piece.data(), bytes.data() + at, n) == 0;
        at += n;
    }
    same = same && !failed && at == bytes.size();
    sys::CloseFile(fd);
    return same;
}

StagedBackup::StagedBackup(std::string_view backupFolder, std::string_view draftPath,
                           std::string_view bytes, BackupLimits limits)
    : backupFolder_(backupFolder), draftPath_(draftPath),
      folder_(BackupHistoryFolder(backupFolder, draftPath)), stage_(JoinPath(folder_, kStageName)),
      limits_(limits) {
    if (!PrepareFolder(backupFolder)) {
        return;
    }
    if (LinkFile(draftPath, stage_)) {
        written_ = FileHolds(stage_, bytes);
        if (written_) {
            return;
        }
        DeleteFileAt(stage_);
    }
    written_ = WriteFileAtomic(stage_, bytes) && FileHolds(stage_, bytes);
}

StagedBackup::StagedBackup(std::string_view backupFolder, std::string_view draftPath,
                           BackupLimits limits)
    : backupFolder_(backupFolder), draftPath_(draftPath),
      folder_(BackupHistoryFolder(backupFolder, draftPath)), stage_(JoinPath(folder_, kStageName)),
      limits_(limits) {
    if (!PrepareFolder(backupFolder)) {
        return;
    }
    written_ = LinkFile(draftPath, stage_) || CopyFileTo(draftPath, stage_);
}

bool StagedBackup::PrepareFolder(std::string_view backupFolder) {
    // The backup folder itself must be there; the history's own folder is made as needed, and
    // taken away again when nothing comes into it.
    if (!IsFolder(backupFolder)) {
        return false;
    }
    const std::string histories = JoinPath(backupFolder, kHistoriesFolder);
    for (const std::string& made : {histories, folder_}) {
        if (!IsFolder(made) && !IsFile(made)) {
            madeFolders_.push_back(made);
        }
    }
    if (!CreateFolderPath(folder_)) {
        return false;
    }
    DeleteFileAt(stage_); // left by a run that stopped halfway
    return true;
}

StagedBackup::~StagedBackup() {
    if (committed_) {
        return;
    }
    DeleteFileAt(stage_);
    // Innermost first; a folder that holds anything stays.
    for (auto it = madeFolders_.rbegin(); it != madeFolders_.rend(); ++it) {
        DeleteEmptyFolder(*it);
    }
}

bool StagedBackup::Commit() {
    if (!written_ || committed_) {
        return committed_;
    }
    const auto states = StatesIn(folder_);
    const std::uint64_t number = states.empty() ? 1 : states.front().number + 1;
    std::lock_guard lock(gRunMutex);
    const bool first = !HistoriesOfThisRun().contains(folder_);
    const std::string target = JoinPath(folder_, StateName(number, first));
    if (IsFile(target) ||
        std::rename(NativePath(stage_).c_str(), NativePath(target).c_str()) != 0) {
        return false;
    }
    committed_ = true;
    HistoriesOfThisRun().insert(folder_);
    const std::string note = JoinPath(folder_, kDraftNote);
    if (!IsFile(note)) {
        WriteFileAtomic(note, draftPath_); // for people looking into the folder; not needed
    }
    Trim(folder_, limits_);
    return true;
}

bool WriteVerified(std::string_view path, std::string_view bytes) {
    if (!WriteFileAtomic(path, bytes)) {
        return false;
    }
    const auto back = ReadFileBytes(path);
    return back && *back == bytes;
}

bool WriteVerifiedBackup(std::string_view backupFolder, std::string_view draftPath,
                         std::string_view bytes, BackupLimits limits) {
    StagedBackup stage(backupFolder, draftPath, bytes, limits);
    return stage.Commit();
}

RestoreOutcome RestoreDraftTo(const RestoreRecord::Target& target, std::size_t steps,
                              std::string_view backupFolder, ReportSink& reports,
                              std::string_view sourcePrefix) {
    const std::vector<BackupState> states = ListBackups(backupFolder, target.path);
    if (target.path.empty() || steps == 0 || steps > states.size()) {
        return RestoreOutcome::NoBackup;
    }
    const auto bytes = ReadFileBytes(states[steps - 1].path);
    if (!bytes || !WriteVerified(target.path, *bytes)) {
        return RestoreOutcome::CopyFailed;
    }
    // The draft holds that state now; it and the newer ones leave the history, so the next
    // restore steps further back.
    for (std::size_t i = 0; i < steps; ++i) {
        DeleteFileAt(states[i].path);
    }
    reports.Report(std::string(sourcePrefix) + target.name + std::string(kRestoredReport));
    return RestoreOutcome::Restored;
}

RestoreOutcome RestoreDraft(RestoreRecord& record, std::string_view backupFolder,
                            ReportSink& reports, std::string_view sourcePrefix) {
    std::lock_guard slot(BackupSlotLock());
    const RestoreRecord::Target target = record.Get();
    // Without a record no draft is known to restore: a history is never copied anywhere else.
    if (target.path.empty()) {
        return RestoreOutcome::NoBackup;
    }
    const RestoreOutcome outcome = RestoreDraftTo(target, 1, backupFolder, reports, sourcePrefix);
    if (outcome == RestoreOutcome::Restored && ListBackups(backupFolder, target.path).empty()) {
        record.Clear();
    }
    return outcome;
}

} // namespace vorlane
