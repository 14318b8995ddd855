#include "drafts/Backup.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "drafts/DraftLock.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "support/System.h"
#include "support/SystemError.h"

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

// Why a folder could not be made: a file standing where it or one of its parents would be, or
// the system's cause.
std::string FolderFailureCause(const std::string& folder) {
    for (std::string at = folder; !at.empty(); at = ParentPath(at)) {
        if (IsFile(at)) {
            return "“" + at + "”是一个文件";
        }
        if (IsFolder(at)) {
            break;
        }
    }
    return LastSystemErrorText();
}

// The "backups" folder of a backup folder.
std::string HistoriesOf(std::string_view backupFolder) {
    return JoinPath(backupFolder, kHistoriesFolder);
}

// Moves the states of an earlier history into `folder`: they are older than its own, so its
// own states are numbered on above theirs first. The earlier folder goes once it is empty.
// False when a state could not be moved (what was moved stays moved; the rest stays where it
// was and is found again next time).
bool MergeHistory(const std::string& from, const std::string& folder, FileFaults* faults) {
    if (!IsFolder(folder)) {
        if (!CreateFolderPath(ParentPath(folder), faults) ||
            sys::MoveNoReplace(from, folder, true) != sys::MoveResult::Done) {
            return false;
        }
        return true;
    }
    const std::vector<BackupState> theirs = StatesIn(from);
    const std::vector<BackupState> ours = StatesIn(folder);
    const std::uint64_t shift = theirs.empty() ? 0 : theirs.front().number;
    bool ok = true;
    // Newest first, so no renamed state lands on one not yet renamed.
    for (const BackupState& state : ours) {
        const std::string renamed =
            JoinPath(folder, StateName(state.number + shift, state.firstOfRun));
        ok = MoveFileTo(state.path, renamed, faults) && ok;
    }
    for (const BackupState& state : theirs) {
        const std::string moved = JoinPath(folder, StateName(state.number, state.firstOfRun));
        ok = MoveFileTo(state.path, moved, faults) && ok;
    }
    if (ok) {
        DeleteFileAt(JoinPath(from, kDraftNote));
        DeleteFileAt(JoinPath(from, kStageName));
        DeleteEmptyFolder(from);
    }
    return ok;
}

// The backup folders whose histories were all looked at in this run.
std::set<std::string>& SweptBackupFolders() {
    static std::set<std::string> folders;
    return folders;
}
std::mutex gSweepMutex;

// Every state of every history in the backup folder, with the history it belongs to.
struct HeldState {
    BackupState state;
    std::string folder;
    std::int64_t modifiedNs = 0;
    bool newestOfHistory = false;
};

std::vector<HeldState> AllStates(std::string_view backupFolder) {
    std::vector<HeldState> all;
    for (const FolderEntry& history : ListSubfolders(HistoriesOf(backupFolder))) {
        const std::vector<BackupState> states = StatesIn(history.fullPath);
        for (std::size_t i = 0; i < states.size(); ++i) {
            const auto identity = IdentityOf(states[i].path);
            all.push_back(
                {states[i], history.fullPath, identity ? identity->modifiedNs : 0, i == 0});
        }
    }
    return all;
}

// Keeps all histories together within the total limit. States of other drafts go first,
// their unmarked ones oldest first (a draft's newest state among them), then the older states
// of `current`, then the marked states of the others; the newest state of `current` (the one
// just made) always stays.
void TrimAll(std::string_view backupFolder, const std::string& current,
             const BackupLimits& limits) {
    std::vector<HeldState> all = AllStates(backupFolder);
    std::uint64_t total = 0;
    for (const HeldState& held : all) {
        total += held.state.size;
    }
    if (total <= limits.maxTotalBytes) {
        return;
    }
    const auto rank = [&](const HeldState& held) {
        const bool mine = held.folder == current;
        if (!mine) {
            return held.state.firstOfRun ? 2 : 0;
        }
        return held.state.firstOfRun ? 3 : 1;
    };
    std::stable_sort(all.begin(), all.end(), [&](const HeldState& a, const HeldState& b) {
        if (rank(a) != rank(b)) {
            return rank(a) < rank(b);
        }
        if (a.modifiedNs != b.modifiedNs) {
            return a.modifiedNs < b.modifiedNs;
        }
        return a.state.number < b.state.number;
    });
    for (const HeldState& held : all) {
        if (total <= limits.maxTotalBytes) {
            break;
        }
        if (held.folder == current && held.newestOfHistory) {
            continue;
        }
        if (DeleteFileAt(held.state.path)) {
            total -= held.state.size;
        }
    }
    // A history left without states goes with its note.
    for (const FolderEntry& history : ListSubfolders(HistoriesOf(backupFolder))) {
        if (history.fullPath != current && StatesIn(history.fullPath).empty()) {
            DeleteFileAt(JoinPath(history.fullPath, kDraftNote));
            DeleteEmptyFolder(history.fullPath);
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
    return JoinPath(HistoriesOf(backupFolder), PathKey(CanonicalPath(draftPath)));
}

int AdoptEarlierHistories(std::string_view backupFolder, std::string_view draftPath,
                          FileFaults* faults) {
    const std::string histories = HistoriesOf(backupFolder);
    if (!IsFolder(histories)) {
        return 0;
    }
    int adopted = 0;
    // Once per backup folder and run: every history whose note names an absolute path that
    // leads elsewhere now moves to that path's canonical history.
    bool sweep = false;
    {
        std::lock_guard lock(gSweepMutex);
        sweep = SweptBackupFolders().insert(CanonicalPath(backupFolder)).second;
    }
    if (sweep) {
        for (const FolderEntry& history : ListSubfolders(histories)) {
            const auto note = ReadFileBytes(JoinPath(history.fullPath, kDraftNote));
            if (!note || note->empty() || !IsAbsolutePath(*note)) {
                continue;
            }
            const std::string canonical = BackupHistoryFolder(backupFolder, *note);
            if (canonical != history.fullPath &&
                MergeHistory(history.fullPath, canonical, faults)) {
                WriteFileAtomic(JoinPath(canonical, kDraftNote), CanonicalPath(*note), faults);
                ++adopted;
            }
        }
    }
    // A history named after a relative path exactly as typed now (made from the same working
    // folder). Only a relative path: a history named after an absolute path may be the
    // canonical history of another file, and the sweep above finds those by their notes.
    if (!draftPath.empty() && !IsAbsolutePath(draftPath)) {
        const std::string typed = JoinPath(histories, PathKey(draftPath));
        const std::string canonical = BackupHistoryFolder(backupFolder, draftPath);
        if (typed != canonical && IsFolder(typed) && MergeHistory(typed, canonical, faults)) {
            WriteFileAtomic(JoinPath(canonical, kDraftNote), CanonicalPath(draftPath), faults);
            ++adopted;
        }
    }
    return adopted;
}

std::vector<BackupState> ListBackups(std::string_view backupFolder, std::string_view draftPath,
                                     FileFaults* faults) {
    AdoptEarlierHistories(backupFolder, draftPath, faults);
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
                           std::string_view bytes, BackupLimits limits, FileFaults* faults)
    : backupFolder_(backupFolder), draftPath_(CanonicalPath(draftPath)),
      folder_(BackupHistoryFolder(backupFolder, draftPath)), stage_(JoinPath(folder_, kStageName)),
      limits_(limits), faults_(faults) {
    if (!PrepareFolder(backupFolder, draftPath)) {
        return;
    }
    if (LinkFile(draftPath, stage_, faults_)) {
        written_ = FileHolds(stage_, bytes);
        if (written_) {
            return;
        }
        DeleteFileAt(stage_);
    }
    if (!WriteFileAtomic(stage_, bytes, faults_)) {
        failure_ = "备份写入失败：" + LastSystemErrorText();
        return;
    }
    written_ = FileHolds(stage_, bytes);
    if (!written_) {
        failure_ = "备份写入后校验不符";
    }
}

StagedBackup::StagedBackup(std::string_view backupFolder, std::string_view draftPath,
                           BackupLimits limits, FileFaults* faults)
    : backupFolder_(backupFolder), draftPath_(CanonicalPath(draftPath)),
      folder_(BackupHistoryFolder(backupFolder, draftPath)), stage_(JoinPath(folder_, kStageName)),
      limits_(limits), faults_(faults) {
    if (!PrepareFolder(backupFolder, draftPath)) {
        return;
    }
    written_ =
        LinkFile(draftPath, stage_, faults_) || CopyFileTo(draftPath, stage_, false, faults_);
    if (!written_) {
        failure_ = "备份写入失败：" + LastSystemErrorText();
    }
}

bool StagedBackup::PrepareFolder(std::string_view backupFolder, std::string_view draftPath) {
    // A backup folder that is not there yet is made (a new --backup-dir); the history's own
    // folder is made as needed, and taken away again when nothing comes into it. Folders made
    // here for the backup folder itself stay: the user named it.
    if (!IsFolder(backupFolder) && !CreateFolderPath(backupFolder, faults_)) {
        failure_ = "无法创建备份文件夹“" + std::string(backupFolder) + "”：" +
                   FolderFailureCause(std::string(backupFolder));
        return false;
    }
    AdoptEarlierHistories(backupFolder, draftPath, faults_);
    const std::string histories = HistoriesOf(backupFolder);
    for (const std::string& made : {histories, folder_}) {
        if (!IsFolder(made) && !IsFile(made)) {
            madeFolders_.push_back(made);
        }
    }
    if (!CreateFolderPath(folder_, faults_)) {
        failure_ = "无法创建备份文件夹“" + folder_ + "”：" + FolderFailureCause(folder_);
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
        if (!committed_ && failure_.empty()) {
            failure_ = "备份写入失败";
        }
        return committed_;
    }
    const auto states = StatesIn(folder_);
    const std::uint64_t number = states.empty() ? 1 : states.front().number + 1;
    std::lock_guard lock(gRunMutex);
    const bool first = !HistoriesOfThisRun().contains(folder_);
    const std::string target = JoinPath(folder_, StateName(number, first));
    if (IsFile(target)) {
        failure_ = "备份写入失败：备份编号已被占用";
        return false;
    }
    if (!MoveFileTo(stage_, target, faults_)) {
        failure_ = "备份写入失败：" + LastSystemErrorText();
        return false;
    }
    committed_ = true;
    HistoriesOfThisRun().insert(folder_);
    const std::string note = JoinPath(folder_, kDraftNote);
    if (!IsFile(note)) {
        // Names the draft for people looking into the folder, and lets a later version find
        // the history again should the way its folder is named change.
        WriteFileAtomic(note, draftPath_, faults_);
    }
    Trim(folder_, limits_);
    TrimAll(backupFolder_, folder_, limits_);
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

std::string RestoreReport(std::string_view sourcePrefix, std::string_view name,
                          RestoreOutcome outcome, const BackupState& state, std::size_t left,
                          std::string_view cause) {
    std::string report = std::string(sourcePrefix) + std::string(name);
    switch (outcome) {
    case RestoreOutcome::Restored:
        report += std::string(kRestoredReport) + "(第" + std::to_string(state.number) + "号备份";
        report += left == 0 ? std::string("，已无更早的备份)")
                            : "，还可恢复" + std::to_string(left) + "次)";
        break;
    case RestoreOutcome::NoBackup:
        report += std::string(kNothingToRestoreReport);
        break;
    case RestoreOutcome::CopyFailed:
    case RestoreOutcome::Busy:
        report += "  恢复失败(" + (cause.empty() ? std::string("写入失败") : std::string(cause)) +
                  ")！备份仍保留";
        break;
    }
    return report;
}

RestoreOutcome RestoreDraftTo(const RestoreRecord::Target& target, std::size_t steps,
                              std::string_view backupFolder, ReportSink& reports,
                              std::string_view sourcePrefix, FileFaults* faults) {
    const std::vector<BackupState> states = target.path.empty()
                                                ? std::vector<BackupState>{}
                                                : ListBackups(backupFolder, target.path, faults);
    if (target.path.empty() || steps == 0 || steps > states.size()) {
        reports.Report(
            RestoreReport(sourcePrefix, target.name, RestoreOutcome::NoBackup, {}, 0, {}));
        return RestoreOutcome::NoBackup;
    }
    const BackupState& state = states[steps - 1];
    std::string cause;
    const auto bytes = ReadFileBytes(state.path);
    if (!bytes) {
        cause = "备份无法读取：" + LastSystemErrorText();
    } else if (!IsFile(target.path)) {
        // A draft deleted or moved since is not brought back in a place JianYing has left.
        cause = "草稿文件不存在";
    } else if (!WriteFileAtomic(target.path, *bytes, faults)) {
        cause = LastSystemErrorText();
    } else if (!FileHolds(target.path, *bytes)) {
        cause = "写入后校验不符";
    }
    if (!cause.empty()) {
        reports.Report(
            RestoreReport(sourcePrefix, target.name, RestoreOutcome::CopyFailed, state, 0, cause));
        return RestoreOutcome::CopyFailed;
    }
    // The draft holds that state now; it and the newer ones leave the history, so the next
    // restore steps further back.
    for (std::size_t i = 0; i < steps; ++i) {
        DeleteFileAt(states[i].path);
    }
    reports.Report(RestoreReport(sourcePrefix, target.name, RestoreOutcome::Restored, state,
                                 states.size() - steps, {}));
    return RestoreOutcome::Restored;
}

RestoreOutcome RestoreDraft(const RestoreRecord::Target& target, std::string_view backupFolder,
                            ReportSink& reports, std::string_view sourcePrefix,
                            FileFaults* faults) {
    const DraftLock lock(backupFolder, target.path);
    if (!lock.held()) {
        reports.Report(
            RestoreReport(sourcePrefix, target.name, RestoreOutcome::Busy, {}, 0, kDraftBusy));
        return RestoreOutcome::Busy;
    }
    return RestoreDraftTo(target, 1, backupFolder, reports, sourcePrefix, faults);
}

} // namespace vorlane
