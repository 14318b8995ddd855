#include "drafts/Migration.h"

#include "core/JianYingFiles.h"
#include "core/JsonDoc.h"
#include "drafts/MigrationJournal.h"
#include "settings/SettingsFile.h"
#include "support/Encoding.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "support/SystemError.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <random>
#include <thread>

namespace vorlane {
namespace {

// The text a new catalog entry starts from, in JianYing's member order.
constexpr std::string_view kEntryTemplate =
    R"({"draft_cloud_last_action_download":false,"draft_cloud_purchase_info":"",)"
    R"("draft_cloud_tutorial_info":"","draft_cover":"","draft_fold_path":"","draft_id":"",)"
    R"("draft_json_file":"","draft_name":"","draft_root_path":"",)"
    R"("draft_timeline_materials_size":1287,"tm_draft_cloud_completed":"",)"
    R"("tm_draft_cloud_modified":0,"tm_draft_create":0,"tm_draft_modified":0,"tm_duration":0})";

enum class Mode { Migrate, Import };

std::string Verb(Mode mode, bool copy) {
    return copy ? "复制" : mode == Mode::Migrate ? "迁移" : "导入";
}

std::string Failure(Mode mode, bool copy, std::string_view reason) {
    return "  " + Verb(mode, copy) + "失败！(" + std::string(reason) + ")";
}

std::string Success(Mode mode, bool copy) {
    if (copy) {
        return mode == Mode::Migrate ? "  复制成功！(迁移模式)" : "  复制成功！(导入模式)";
    }
    return "  " + Verb(mode, false) + "成功！";
}

std::string NoFiles(Mode mode) {
    return mode == Mode::Migrate ? "  中无文件！(迁移模式)" : "  中无文件！(导入模式)";
}

std::string Entry(int index) {
    return "['all_draft_store'][" + std::to_string(index) + "]";
}

// JianYing's document path: the folder, one backslash, the file. SetText writes backslashes as
// they are, so the two given here stand in the file as the JSON escape of one.
std::string DocumentPath(const std::string& folder, std::string_view file) {
    return folder + "\\\\" + std::string(file);
}

// The timeline document a catalog entry names: "draft_content.json", unless the draft only has
// the "draft_info.json" newer JianYing versions write.
std::string_view TimelineName(const std::string& folder) {
    return !IsFile(JoinPath(folder, kDraftContentFile)) && IsFile(JoinPath(folder, kDraftInfoFile))
               ? kDraftInfoFile
               : kDraftContentFile;
}

// A folder's text reduced to one spelling, so two texts for one folder compare equal.
std::string FolderKey(std::string_view folder) {
    return NormalPath(folder);
}

bool SameFolder(const std::string& a, const std::string& b) {
    if (FolderKey(a) == FolderKey(b)) {
        return true;
    }
    return IsFolder(a) && IsFolder(b) && SameEntry(a, b);
}

// Reads a JianYing document that must hold a JSON object; the bytes as read are kept so an
// unchanged document is not rewritten.
bool ReadDocument(const std::string& path, JsonDoc& doc, std::string& bytes) {
    const auto read = ReadFileBytes(path);
    if (!read) {
        return false;
    }
    bytes = *read;
    return doc.Parse(Utf8ToText(bytes)) && doc.IsObject("");
}

// JianYing rewrites its catalog itself, so a reader may catch it half-written: read again
// before giving up.
bool ReadCatalogDocument(const std::string& path, JsonDoc& doc, std::string& bytes) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        if (ReadDocument(path, doc, bytes)) {
            return true;
        }
    }
    return false;
}

// Copies a text member between documents. A string goes over as JSON, so a backslash in it
// stays one character instead of turning into a raw backslash that would break the catalog.
void CopyText(JsonDoc& to, const std::string& toPath, const JsonDoc& from,
              const std::string& fromPath) {
    if (from.IsString(fromPath)) {
        to.SetValue(toPath, from.GetText(fromPath, true));
    } else {
        to.SetText(toPath, from.GetText(fromPath));
    }
}

bool Unset(std::string_view text, std::string_view placeholder) {
    return text.empty() || text == placeholder;
}

// The reason followed by the system's cause of the step that just failed, when it noted one.
std::string WithCause(std::string_view reason) {
    const std::string cause = LastSystemErrorText();
    return cause.empty() ? std::string(reason) : std::string(reason) + "：" + cause;
}

// Told with every rollback step that failed: the journal stays and the next start retries it.
constexpr std::string_view kRetryAtStart = "，下次启动时再试";

// One draft on its way into its new folder, with what a later rollback needs.
struct Placement {
    bool ok = false;
    bool relink = false;      // the catalog entry is to point at `folder`
    bool moved = false;       // the folder was moved from oldFolder to folder
    bool metaWritten = false; // the meta document in `folder` was rewritten
    std::string folder;       // where the draft is now
    std::string oldFolder;
    std::string metaBytes; // the meta document as it was
    std::string message;
};

// One outcome waiting for the catalog write, and the draft it concerns.
struct Pending {
    DraftOutcome outcome;
    Placement placement;
    std::string key; // the handled-drafts key, empty for non-draft outcomes
};

class DraftMover {
public:
    DraftMover(Mode mode, const std::string& target, MigrationContext& context)
        : mode_(mode), target_(target), context_(context) {}

    // Moves or copies the draft into newFolder; rewrites its meta document there when moved.
    Placement Place(const std::string& oldFolder, const std::string& newFolder, JsonDoc& meta,
                    std::string metaBytes) {
        Placement p;
        p.folder = oldFolder;
        p.oldFolder = oldFolder;
        p.metaBytes = std::move(metaBytes);
        const bool inPlace = SameFolder(oldFolder, newFolder);
        const bool copy = context_.copyOnly;
        if (inPlace && copy) {
            p.message = Failure(mode_, true, "目标与草稿相同");
            return p;
        }
        bool sourceKept = false;
        if (inPlace) {
            p.folder = newFolder; // the same folder, written the way the target spells it
            if (context_.plan != nullptr) {
                // Only the meta document may change: the journal keeps it as it was.
                context_.plan->moves.push_back({oldFolder, oldFolder, p.metaBytes});
                p.ok = p.relink = true;
                return p;
            }
        } else {
            // A mistyped target root is not created: every draft stays where it is.
            if (!IsFolder(target_)) {
                p.message = Failure(mode_, copy, "目标路径不存在");
                return p;
            }
            if (context_.plan != nullptr) {
                // A taken target is left out: the run itself finds it taken and fails the draft.
                if (IsFreeTarget(newFolder)) {
                    context_.plan->moves.push_back({oldFolder, newFolder, p.metaBytes});
                    p.ok = p.relink = true;
                    p.folder = newFolder;
                }
                return p;
            }
            if (!copy && !Journaled(oldFolder, newFolder)) {
                // Left out of the plan because the target was taken (or it has come free
                // since, when it is not moved now but by a later run).
                p.message =
                    Failure(mode_, false, IsFreeTarget(newFolder) ? "移动失败" : "目标已存在");
                return p;
            }
            NoteSystemError(0); // a cause read after this step is this step's
            const TreeResult result =
                copy ? CopyFolderTree(oldFolder, newFolder) : MoveFolderTree(oldFolder, newFolder);
            if (result != TreeResult::Done && result != TreeResult::SourceKept) {
                p.message = Failure(mode_, copy, Reason(result, copy));
                return p;
            }
            if (copy) {
                p.ok = true;
                p.message = Success(mode_, true);
                return p;
            }
            p.moved = true;
            p.folder = newFolder;
            sourceKept = result == TreeResult::SourceKept;
        }
        meta.SetText("['draft_fold_path']", p.folder);
        meta.SetText("['draft_root_path']", target_);
        const std::string text = meta.Serialize();
        NoteSystemError(0);
        if (text != p.metaBytes && !Write(JoinPath(p.folder, kDraftMetaFile), text)) {
            return MetaWriteFailed(std::move(p), LastSystemErrorText());
        }
        p.metaWritten = text != p.metaBytes;
        p.ok = p.relink = true;
        p.message = Success(mode_, false);
        if (sourceKept) {
            p.message += "(旧文件夹未能完全删除)";
        }
        return p;
    }

    // The catalog could not be written: every draft moved for it goes back, with its meta
    // document as it was. False when the draft or its meta document could not be put back:
    // the run's journal then stays, so the next start tries again.
    bool RollBack(Placement& p) {
        if (!p.relink) {
            return true;
        }
        p.ok = false;
        if (p.moved && MoveFolderTree(p.folder, p.oldFolder) != TreeResult::Done) {
            p.message =
                Failure(mode_, false,
                        "草稿列表写入失败，草稿现位于：" + p.folder + std::string(kRetryAtStart));
            return false;
        }
        p.moved = false;
        p.folder = p.oldFolder;
        NoteSystemError(0);
        if (p.metaWritten && !Write(JoinPath(p.oldFolder, kDraftMetaFile), p.metaBytes)) {
            // The folder is back, but its meta document still names the new place.
            p.message = Failure(mode_, false,
                                WithCause("草稿列表写入失败，工程文件未能还原") +
                                    std::string(kRetryAtStart));
            return false;
        }
        p.relink = p.metaWritten = false;
        p.message = Failure(mode_, false, "草稿列表写入失败");
        return true;
    }

    bool Write(const std::string& path, std::string_view bytes) const {
        return context_.writeDocument ? context_.writeDocument(path, bytes)
                                      : WriteFileAtomic(path, bytes);
    }

private:
    // Nothing at the folder's place, or an empty folder (which a move fills).
    static bool IsFreeTarget(const std::string& folder) {
        if (IsFile(folder)) {
            return false;
        }
        return !IsFolder(folder) ||
               (ListSubfolders(folder).empty() && ListFiles(folder, "*").empty());
    }

    // A folder moves only when the run's journal names the move, so that a run cut off in the
    // middle can always be put back.
    bool Journaled(const std::string& from, const std::string& to) const {
        if (context_.journal == nullptr) {
            return true;
        }
        for (const MigrationJournal::Move& move : context_.journal->moves) {
            if (move.from == from && move.to == to) {
                return true;
            }
        }
        return false;
    }

    static std::string Reason(TreeResult result, bool copy) {
        switch (result) {
        case TreeResult::SourceMissing:
            return "草稿文件夹不存在";
        case TreeResult::TargetExists:
            return "目标已存在";
        case TreeResult::TargetInside:
            return "目标位于草稿文件夹内";
        case TreeResult::CannotCreate:
            return WithCause("无法创建目标文件夹");
        default:
            return WithCause(copy ? "文件复制出错" : "移动失败");
        }
    }

    // The meta document could not be written into the new folder: the draft goes back whole;
    // if even that fails, the entry follows the draft to where it now is.
    Placement MetaWriteFailed(Placement p, const std::string& cause) {
        const std::string reason =
            cause.empty() ? "写入工程文件失败" : "写入工程文件失败：" + cause;
        if (p.moved && MoveFolderTree(p.folder, p.oldFolder) != TreeResult::Done) {
            p.relink = true;
            p.message = Failure(mode_, false, reason + "，草稿现位于：" + p.folder);
            return p;
        }
        p.moved = false;
        p.folder = p.oldFolder;
        p.message = Failure(mode_, false, reason);
        return p;
    }

    Mode mode_;
    const std::string& target_;
    MigrationContext& context_;
};

void Record(MigrationContext& context, DraftOutcome outcome) {
    (outcome.ok ? context.summary.succeeded : context.summary.failed) += 1;
    context.reports.Report(context.sourcePrefix + outcome.name + outcome.message);
    context.summary.outcomes.push_back(std::move(outcome));
}

// Before each draft: the planning counts it; the run itself asks whether it was cancelled
// (from then on every draft stays where it is) and tells how far it got.
bool NextDraft(MigrationContext& context, const std::string& name) {
    if (context.plan != nullptr) {
        ++context.draftCount;
        return true;
    }
    const MigrationControl* control = context.control;
    if (!context.summary.cancelled && control != nullptr && control->cancelled &&
        control->cancelled()) {
        context.summary.cancelled = true;
    }
    if (context.summary.cancelled) {
        ++context.summary.skipped;
        return false;
    }
    ++context.draftNumber;
    if (control != nullptr && control->progress) {
        control->progress(context.draftNumber, std::max(context.draftCount, context.draftNumber),
                          name);
    }
    return true;
}

} // namespace

// A catalog's new text and its drafts' outcomes, waiting for the run's commit.
struct CatalogWork {
    std::string path;
    std::string oldBytes;
    std::string text;
    std::vector<Pending> pending;
};

namespace {

// Hands the catalog to the run's commit (a planning run only records its moves).
void FinishCatalog(const std::string& catalogPath, const JsonDoc& catalog,
                   const std::string& catalogBytes, bool changed, std::vector<Pending>& pending,
                   MigrationContext& context) {
    if (context.plan != nullptr) {
        return;
    }
    auto work = std::make_shared<CatalogWork>();
    work->path = catalogPath;
    work->oldBytes = catalogBytes;
    work->text = changed ? catalog.Serialize() : catalogBytes;
    work->pending = std::move(pending);
    context.catalogs.push_back(std::move(work));
}

// Points migrate-mode entry fields at the draft's folder.
void RelinkEntry(JsonDoc& catalog, int index, const std::string& target,
                 const std::string& folder) {
    const std::string entry = Entry(index);
    catalog.SetText(entry + "['draft_root_path']", target);
    catalog.SetText(entry + "['draft_fold_path']", folder);
    catalog.SetText(entry + "['draft_json_file']", DocumentPath(folder, TimelineName(folder)));
    if (!catalog.GetText(entry + "['draft_cover']").empty()) {
        catalog.SetText(entry + "['draft_cover']", DocumentPath(folder, kDraftCoverFile));
    }
}

// Sets the fields of an import entry (an entry of the catalog, or the template) from the meta
// document, in JianYing's order.
void FillImportEntry(JsonDoc& doc, const std::string& entry, const JsonDoc& meta,
                     const std::string& target, const std::string& folder) {
    if (!meta.GetText("['draft_cover']").empty()) {
        doc.SetText(entry + "['draft_cover']", DocumentPath(folder, kDraftCoverFile));
    }
    doc.SetText(entry + "['draft_fold_path']", folder);
    CopyText(doc, entry + "['draft_id']", meta, "['draft_id']");
    doc.SetText(entry + "['draft_json_file']", DocumentPath(folder, TimelineName(folder)));
    CopyText(doc, entry + "['draft_name']", meta, "['draft_name']");
    doc.SetText(entry + "['draft_root_path']", target);
    doc.SetNumber(entry + "['draft_timeline_materials_size']",
                  meta.GetNumber("['draft_timeline_materials_size_']"));
    for (const char* member : {"tm_draft_create", "tm_draft_modified", "tm_duration"}) {
        const std::string field = std::string("['") + member + "']";
        doc.SetNumber(entry + field, meta.GetNumber(field));
    }
}

// The catalog entry an imported folder of this name rewrites, or -1 for a new one.
int ImportEntryOf(const JsonDoc& catalog, const std::string& name) {
    const int count = catalog.GetCount("['all_draft_store']");
    for (int j = 0; j < count; ++j) {
        if (catalog.GetText(Entry(j) + "['draft_name']") == name) {
            return j;
        }
    }
    return -1;
}

// A new draft id of JianYing's form: 32 upper-case hexadecimal digits in groups of 8, 4, 4, 4
// and 12.
std::string NewDraftId() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::lock_guard lock(mutex);
    std::string id;
    for (int i = 0; i < 32; ++i) {
        if (i == 8 || i == 12 || i == 16 || i == 20) {
            id.push_back('-');
        }
        id.push_back(kHex[random() & 0xF]);
    }
    return id;
}

// JianYing shows one draft per id: an imported draft whose id another entry of the catalog
// holds (a renamed copy of a listed draft) would be registered and never appear. Such a draft
// gets a new id, in its meta document (written when it is placed) and so in its entry. The
// entry it rewrites by name keeps the id when that entry is the one holding it.
void GiveFreeDraftId(const JsonDoc& catalog, const std::string& name, JsonDoc& meta) {
    const std::string id = meta.GetText("['draft_id']");
    if (id.empty()) {
        return;
    }
    const int own = ImportEntryOf(catalog, name);
    const int count = catalog.GetCount("['all_draft_store']");
    for (int j = 0; j < count; ++j) {
        if (j != own && catalog.GetText(Entry(j) + "['draft_id']") == id) {
            std::string fresh = NewDraftId();
            while (fresh == id) {
                fresh = NewDraftId();
            }
            meta.SetText("['draft_id']", fresh);
            return;
        }
    }
}

void RegisterImport(JsonDoc& catalog, const std::string& name, const JsonDoc& meta,
                    const std::string& target, const std::string& folder) {
    if (const int j = ImportEntryOf(catalog, name); j >= 0) {
        FillImportEntry(catalog, Entry(j), meta, target, folder);
        return;
    }
    JsonDoc entry;
    entry.Parse(kEntryTemplate);
    FillImportEntry(entry, "", meta, target, folder);
    catalog.Append("['all_draft_store']", entry.Serialize());
}

void SyncDraftPath(const std::string& draftRoot, const std::string& target,
                   MigrationContext& context) {
    const std::string settings = GlobalSettingPath(draftRoot);
    std::string value;
    for (const char c : target) {
        value += c == '/' ? std::string("\\\\") : std::string(1, c);
    }
    DraftOutcome outcome{{}, "草稿路径同步修改成功", true, {}};
    if (settings.empty()) {
        // Without JianYing's layout above the root, the settings file would land anywhere.
        outcome = {{}, "草稿路径同步修改失败！(草稿路径不在剪映数据文件夹中)", false, {}};
    } else if (!WriteSetting(settings, "General", "currentCustomDraftPath", value)) {
        outcome = {{}, "草稿路径同步修改失败！", false, {}};
    }
    (outcome.ok ? context.summary.succeeded : context.summary.failed) += 1;
    context.reports.Report(outcome.message);
    context.summary.outcomes.push_back(std::move(outcome));
}

} // namespace

// One draft folder through the steps migrate and import share: a name that cannot be written
// safely (a "\" would be read as a separator), an empty folder or a description that does not
// read fails it; import also refuses a description whose own draft name is unsafe. Otherwise
// the mover places it as `name` under the target. `meta` receives the description.
Pending PlaceDraft(Mode mode, DraftMover& mover, const MigrationContext& context,
                   const std::string& name, const std::string& folder, const std::string& target,
                   JsonDoc& meta, const JsonDoc* importCatalog = nullptr) {
    Pending p{{name, {}, false, folder}, {}, {}};
    std::string metaBytes;
    const std::string badName = Failure(mode, context.copyOnly, "草稿名无效");
    if (!IsSafeDraftName(name)) {
        p.outcome.message = badName;
    } else if (ListFiles(folder, "*").empty()) {
        p.outcome.message = NoFiles(mode);
    } else if (!ReadDocument(JoinPath(folder, kDraftMetaFile), meta, metaBytes)) {
        p.outcome.message = mode == Mode::Migrate ? "  迁移失败！(无工程文件/解析失败)"
                                                  : "  导入失败！(无工程文件/解析失败)";
    } else if (mode == Mode::Import && !IsSafeDraftName(meta.GetText("['draft_name']"))) {
        p.outcome.message = badName;
    } else {
        if (importCatalog != nullptr) {
            GiveFreeDraftId(*importCatalog, name, meta);
        }
        p.placement = mover.Place(folder, ChildPath(target, name), meta, std::move(metaBytes));
        p.outcome = {name, p.placement.message, p.placement.ok, p.placement.folder};
    }
    return p;
}

void MigrateCatalog(const std::string& target, const std::string& catalogPath,
                    MigrationContext& context) {
    if (!IsFile(catalogPath)) {
        return;
    }
    JsonDoc catalog;
    std::string catalogBytes;
    if (!ReadCatalogDocument(catalogPath, catalog, catalogBytes)) {
        Record(context,
               {catalogPath, Failure(Mode::Migrate, false, "草稿列表解析失败"), false, {}});
        return;
    }
    DraftMover mover(Mode::Migrate, target, context);
    std::vector<Pending> pending;
    bool changed = false;
    const int count = catalog.GetCount("['all_draft_store']");
    for (int i = 0; i < count; ++i) {
        const std::string name = catalog.GetText(Entry(i) + "['draft_name']");
        const std::string oldFolder = catalog.GetText(Entry(i) + "['draft_fold_path']");
        const std::string key = FolderKey(oldFolder);
        if (const auto seen = context.handled.find(key);
            !oldFolder.empty() && seen != context.handled.end()) {
            if (seen->second.relink) {
                RelinkEntry(catalog, i, target, seen->second.folder);
                changed = true;
            }
            continue; // moved and reported with its first entry
        }
        if (!NextDraft(context, name)) {
            // Left where it is: an entry of it in the other catalog stays as it is too.
            context.handled[key] = {oldFolder, false};
            continue;
        }
        JsonDoc meta;
        Pending p = PlaceDraft(Mode::Migrate, mover, context, name, oldFolder, target, meta);
        p.key = key;
        if (p.placement.relink) {
            RelinkEntry(catalog, i, target, p.placement.folder);
            changed = true;
        }
        context.handled[key] = {p.placement.folder, p.placement.relink};
        pending.push_back(std::move(p));
    }
    FinishCatalog(catalogPath, catalog, catalogBytes, changed, pending, context);
}

void ImportDrafts(const std::string& importFolder, const std::string& target,
                  const std::string& draftRoot, MigrationContext& context) {
    if (!IsFolder(importFolder)) {
        Record(context, {importFolder, Failure(Mode::Import, false, "导入路径不存在"), false, {}});
        return;
    }
    std::string catalogPath = JoinPath(draftRoot, kNewCatalogFile);
    if (!IsFile(catalogPath)) {
        catalogPath = JoinPath(draftRoot, kOldCatalogFile);
    }
    JsonDoc catalog;
    std::string catalogBytes;
    // Drafts moved without a catalog to register them in would be lost to JianYing.
    if (!context.copyOnly && !IsFile(catalogPath)) {
        Record(context, {draftRoot, Failure(Mode::Import, false, "未找到草稿列表"), false, {}});
        return;
    }
    if (!context.copyOnly && !ReadCatalogDocument(catalogPath, catalog, catalogBytes)) {
        Record(context, {catalogPath, Failure(Mode::Import, false, "草稿列表解析失败"), false, {}});
        return;
    }
    const std::vector<FolderEntry> folders = ListSubfolders(importFolder);
    if (folders.empty()) {
        Record(context, {importFolder, "  中无工程文件夹！", false, {}});
        return;
    }
    DraftMover mover(Mode::Import, target, context);
    std::vector<Pending> pending;
    bool changed = false;
    for (const FolderEntry& folder : folders) {
        if (!NextDraft(context, folder.name)) {
            continue;
        }
        // The draft's folder keeps its name; the documents point at where it really is.
        JsonDoc meta;
        // Copies are not registered, so their ids stay as they are.
        Pending p = PlaceDraft(Mode::Import, mover, context, folder.name, folder.fullPath, target,
                               meta, context.copyOnly ? nullptr : &catalog);
        if (p.placement.relink && !context.copyOnly) {
            RegisterImport(catalog, folder.name, meta, target, p.placement.folder);
            changed = true;
        }
        pending.push_back(std::move(p));
    }
    FinishCatalog(catalogPath, catalog, catalogBytes, changed, pending, context);
}

void CommitMigration(bool importMode, const std::string& target, const std::string& draftRoot,
                     MigrationContext& context) {
    const Mode mode = importMode ? Mode::Import : Mode::Migrate;
    DraftMover mover(mode, target, context);
    std::vector<CatalogWork*> writes;
    for (const auto& work : context.catalogs) {
        if (!context.copyOnly && work->text != work->oldBytes) {
            writes.push_back(work.get());
        }
    }
    std::string failedPath;
    std::string failedCause;
    MigrationJournal commit;
    std::size_t written = 0; // catalogs holding their new text
    if (!writes.empty()) {
        // Before the first catalog is written, the journal names the moves that were made and
        // both texts of every catalog: a run cut off from here on is completed at the next start.
        commit.committing = true;
        for (const auto& work : context.catalogs) {
            for (const Pending& p : work->pending) {
                const Placement& placement = p.placement;
                if (placement.relink && (placement.moved || placement.metaWritten)) {
                    commit.moves.push_back(
                        {placement.oldFolder,
                         placement.moved ? placement.folder : placement.oldFolder,
                         placement.metaBytes});
                }
            }
        }
        for (const CatalogWork* work : writes) {
            commit.catalogs.push_back({work->path, work->oldBytes, work->text});
        }
        NoteSystemError(0);
        if (!WriteMigrationJournal(draftRoot, commit)) {
            failedPath = writes.front()->path;
            failedCause = LastSystemErrorText();
        }
        for (; failedPath.empty() && written < writes.size(); ++written) {
            NoteSystemError(0);
            if (!mover.Write(writes[written]->path, writes[written]->text)) {
                failedPath = writes[written]->path;
                failedCause = LastSystemErrorText();
                break;
            }
        }
    }
    // A catalog that could not be written sends every draft of the run back. The journal
    // turns into a rollback's first: a rollback cut off or failing halfway is finished by the
    // next start as a rollback, never completed as the run.
    bool settled = true;
    std::vector<DraftOutcome> unrestored; // catalogs left holding their new text
    if (!failedPath.empty()) {
        commit.committing = false;
        if (!commit.moves.empty() || written > 0) {
            WriteMigrationJournal(draftRoot, commit); // the first one serves when this fails
        }
        for (std::size_t j = written; j-- > 0;) {
            NoteSystemError(0);
            if (!mover.Write(writes[j]->path, writes[j]->oldBytes)) {
                settled = false;
                unrestored.push_back(
                    {writes[j]->path,
                     Failure(mode, false,
                             WithCause("草稿列表未能还原") + std::string(kRetryAtStart)),
                     false,
                     {}});
            }
        }
    }
    for (auto work = context.catalogs.rbegin();
         !failedPath.empty() && work != context.catalogs.rend(); ++work) {
        for (auto it = (*work)->pending.rbegin(); it != (*work)->pending.rend(); ++it) {
            settled = mover.RollBack(it->placement) && settled;
            it->outcome.message = it->placement.message;
            it->outcome.ok = it->placement.ok;
            it->outcome.folder = it->placement.folder;
        }
    }
    for (const auto& work : context.catalogs) {
        for (Pending& p : work->pending) {
            Record(context, std::move(p.outcome));
        }
    }
    if (!failedPath.empty()) {
        Record(context, {failedPath,
                         Failure(mode, false,
                                 failedCause.empty() ? "草稿列表写入失败"
                                                     : "草稿列表写入失败：" + failedCause),
                         false,
                         {}});
    }
    for (DraftOutcome& outcome : unrestored) {
        Record(context, std::move(outcome));
    }
    context.catalogs.clear();
    // The journal goes only once every folder, meta document and catalog is as the run left
    // it or as it was before; otherwise the next start puts right what is left.
    if (settled) {
        DeleteFileAt(MigrationJournalPath(draftRoot));
    }
}

namespace {

class NullSink final : public ReportSink {
public:
    void Report(const std::string&) override {}
};

// The moves and catalog steps of a run, without the synchronisation of the draft path.
void MigrateOrImport(const MigrationRequest& request, const ImportPaths& paths,
                     const std::string& target, MigrationContext& context) {
    if (request.importMode) {
        ImportDrafts(paths.importFolder, target, request.draftRoot, context);
        return;
    }
    const std::string oldCatalog = JoinPath(request.draftRoot, kOldCatalogFile);
    const std::string newCatalog = JoinPath(request.draftRoot, kNewCatalogFile);
    if (!IsFile(oldCatalog) && !IsFile(newCatalog)) {
        Record(context,
               {request.draftRoot, Failure(Mode::Migrate, false, "未找到草稿列表"), false, {}});
    }
    MigrateCatalog(target, oldCatalog, context);
    MigrateCatalog(target, newCatalog, context);
}

// Every move the run would make, into `journal`, touching nothing; gives the number of drafts
// the run will deal with.
int PlanRun(const MigrationRequest& request, const ImportPaths& paths, const std::string& target,
            MigrationJournal& journal) {
    NullSink quiet;
    MigrationContext planning(quiet);
    planning.sourcePrefix = request.sourcePrefix;
    planning.copyOnly = request.copyOnly;
    planning.plan = &journal;
    MigrateOrImport(request, paths, target, planning);
    return planning.draftCount;
}

// A moving run: the root is held for it, a run cut off before is put right first, and every
// move it will make is in the journal before the first one.
void RunJournaled(const MigrationRequest& request, const ImportPaths& paths,
                  const std::string& target, MigrationContext& context) {
    const Mode mode = request.importMode ? Mode::Import : Mode::Migrate;
    const MigrationRootLock lock(request.draftRoot);
    if (!lock.held()) {
        Record(context, {request.draftRoot, Failure(mode, false, "另一迁移正在进行"), false, {}});
        return;
    }
    if (RecoverInterruptedMigrationLocked(request.draftRoot, context.reports) ==
        RecoveryOutcome::Failed) {
        Record(context, {request.draftRoot, Failure(mode, false, "上次迁移未能恢复"), false, {}});
        return;
    }
    MigrationJournal journal;
    context.draftCount = PlanRun(request, paths, target, journal);
    if (!journal.moves.empty() && !WriteMigrationJournal(request.draftRoot, journal)) {
        Record(context, {request.draftRoot, Failure(mode, false, "迁移记录写入失败"), false, {}});
        return;
    }
    context.journal = &journal;
    MigrateOrImport(request, paths, target, context);
    CommitMigration(request.importMode, target, request.draftRoot, context);
    context.journal = nullptr;
}

} // namespace

MigrationSummary RunMigration(const MigrationRequest& request, ReportSink& reports,
                              const DocumentWriter& writer, const MigrationControl& control) {
    MigrationContext context(reports);
    context.control = &control;
    context.copyOnly = request.copyOnly;
    context.sourcePrefix = request.sourcePrefix;
    context.writeDocument = writer;
    std::string target;
    ImportPaths paths{request.importFolder, request.importTarget};
    if (request.importMode) {
        if (Unset(request.importFolder, kImportFolderPlaceholder)) {
            reports.Report("未输入导入路径！");
            context.summary.inputMissing = true;
            return context.summary;
        }
        if (Unset(request.importTarget, kTargetPlaceholder)) {
            reports.Report("未输入目标路径！(导入)");
            context.summary.inputMissing = true;
            return context.summary;
        }
        if (request.alignPaths) {
            paths = AlignImportPaths(paths.importFolder, paths.importTarget);
        }
        target = TargetText(paths.importTarget);
    } else {
        if (Unset(request.migrateTarget, kTargetPlaceholder)) {
            reports.Report("未输入目标路径！(迁移)");
            context.summary.inputMissing = true;
            return context.summary;
        }
        target = TargetText(request.migrateTarget);
    }
    if (request.copyOnly) {
        // Copies change no catalog and leave every source where it is.
        MigrationJournal unused;
        context.draftCount = PlanRun(request, paths, target, unused);
        MigrateOrImport(request, paths, target, context);
        CommitMigration(request.importMode, target, request.draftRoot, context);
    } else {
        RunJournaled(request, paths, target, context);
    }
    if (request.sync) {
        SyncDraftPath(request.draftRoot, target, context);
    }
    return context.summary;
}

std::string MigrationSummaryText(bool importMode, bool copyOnly, const MigrationSummary& summary) {
    int done = 0;
    int failed = 0;
    int other = 0; // the import folder, a catalog or the settings file
    bool synced = false;
    for (const DraftOutcome& outcome : summary.outcomes) {
        if (outcome.folder.empty()) {
            other += outcome.ok ? 0 : 1;
            synced = synced || outcome.ok; // the only outcome of its kind that succeeds
        } else {
            (outcome.ok ? done : failed) += 1;
        }
    }
    const std::string verb = copyOnly ? "复制" : importMode ? "导入" : "迁移";
    std::string text = verb + (summary.cancelled ? "已取消：" : "结束：") + std::to_string(done) +
                       "个草稿" + verb + "成功";
    if (failed > 0) {
        text += "，" + std::to_string(failed) + "个失败";
    }
    if (summary.skipped > 0) {
        text += "，" + std::to_string(summary.skipped) + "个草稿未" + verb + "（留在原处）";
    }
    if (other > 0) {
        text += "，另有" + std::to_string(other) + "项出错";
    }
    if (synced) {
        text += "，草稿路径同步修改成功";
    }
    return text + "（详见运行日志）";
}

ImportPaths AlignImportPaths(std::string importFolder, std::string importTarget) {
    if (!importFolder.empty()) {
        importTarget = importFolder;
    }
    if (!importTarget.empty()) {
        importFolder = importTarget;
    }
    return {std::move(importFolder), std::move(importTarget)};
}

std::string TargetText(std::string_view boxText) {
    std::string text(boxText);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

bool IsSafeDraftName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string_view::npos;
}

std::string GlobalSettingPath(std::string_view draftRoot) {
    static constexpr std::string_view kTail = "projects/com.lveditor.draft";
    std::string root = TargetText(draftRoot);
    if (root.size() < kTail.size()) {
        return {};
    }
    const std::size_t cut = root.size() - kTail.size();
    for (std::size_t i = 0; i < kTail.size(); ++i) {
        const char c = root[cut + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kTail[i]) {
            return {};
        }
    }
    if (cut == 0 || root[cut - 1] != '/') {
        return {};
    }
    return root.substr(0, cut) + "Config/globalSetting";
}

} // namespace vorlane
