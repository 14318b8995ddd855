#include "drafts/Migration.h"

#include "core/JianYingFiles.h"
#include "core/JsonDoc.h"
#include "drafts/DraftMover.h"
#include "drafts/MigrationJournal.h"
#include "drafts/MigrationSteps.h"
#include "settings/SettingsFile.h"
#include "support/Encoding.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "support/SystemError.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace vorlane {

using namespace migration;

namespace {

// The text a new catalog entry starts from, in JianYing's member order.
constexpr std::string_view kEntryTemplate =
    R"({"draft_cloud_last_action_download":false,"draft_cloud_purchase_info":"",)"
    R"("draft_cloud_tutorial_info":"","draft_cover":"","draft_fold_path":"","draft_id":"",)"
    R"("draft_json_file":"","draft_name":"","draft_root_path":"",)"
    R"("draft_timeline_materials_size":1287,"tm_draft_cloud_completed":"",)"
    R"("tm_draft_cloud_modified":0,"tm_draft_create":0,"tm_draft_modified":0,"tm_duration":0})";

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
    } else if (!WriteSetting(settings, "General", "currentCustomDraftPath", value,
                             context.faults)) {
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
    if (RecoverInterruptedMigrationLocked(request.draftRoot, context.reports, context.faults) ==
        RecoveryOutcome::Failed) {
        Record(context, {request.draftRoot, Failure(mode, false, "上次迁移未能恢复"), false, {}});
        return;
    }
    MigrationJournal journal;
    context.draftCount = PlanRun(request, paths, target, journal);
    if (!journal.moves.empty() &&
        !WriteMigrationJournal(request.draftRoot, journal, context.faults)) {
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
                              const MigrationOptions& options, const MigrationControl& control) {
    MigrationContext context(reports);
    context.control = &control;
    context.copyOnly = request.copyOnly;
    context.sourcePrefix = request.sourcePrefix;
    context.writeDocument = options.writeDocument;
    context.faults = options.faults;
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
