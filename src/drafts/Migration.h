#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/ReportSink.h"

namespace vorlane {

class FileFaults;

// Moving or copying whole draft folders into another root ("迁移"), or draft folders of any
// folder into a root ("导入"), and re-linking them in JianYing's catalog, meta documents and
// settings. A draft is never left half-moved: it is re-linked only once all of it stands in its
// new folder, and any failed step puts back what was already moved. A moving run holds the
// root and keeps a journal in it (MigrationJournal.h), so a run cut off by a kill is completed
// or rolled back by the next start before anything reads the root.
//
// The target: a draft goes to target/name. A missing target root is not created (a mistyped root
// fails every draft with "目标路径不存在"). At target/name an empty folder is filled and the
// draft's own folder counts as in place; anything else there (another folder with contents, a
// file) is never merged into or replaced: that draft fails with "目标已存在".

// The texts the boxes of the migration page hold while the user has typed nothing.
inline constexpr std::string_view kImportFolderPlaceholder = "导入路径";
inline constexpr std::string_view kTargetPlaceholder = "目标路径";

// What the migration page holds when the action runs.
struct MigrationRequest {
    bool importMode = false;   // 导入模式
    std::string migrateTarget; // 迁移目标
    std::string importFolder;  // 导入路径
    std::string importTarget;  // 导入目标
    bool copyOnly = false;     // 仅复制
    bool alignPaths = false;   // 路径同化
    bool sync = false;         // 同步
    std::string draftRoot;     // 草稿路径
    std::string sourcePrefix = "草稿：";
};

// One reported outcome: a draft, or the import folder, catalog or settings file it names.
struct DraftOutcome {
    std::string name; // the name the report shows after the source prefix
    std::string message; // the outcome text, such as "  迁移成功！" or "  迁移失败！(目标已存在)"
    bool ok = false;    // false for every outcome that did not do what was asked
    std::string folder; // where the draft is after the run (empty for non-draft outcomes)
};

// What a run did, for the caller's exit code or status.
struct MigrationSummary {
    bool inputMissing = false; // a box was empty or held its placeholder; nothing was done
    bool cancelled = false;    // the run was stopped between two drafts
    int succeeded = 0;
    int failed = 0;  // failures, drafts without files, and an import folder without drafts
    int skipped = 0; // drafts a cancelled run left alone, where they were
    std::vector<DraftOutcome> outcomes;
};

// What a caller running the migration off its window is told, and what it may ask.
struct MigrationControl {
    // Before each draft is dealt with: its number from 1, the number of drafts of the run and
    // the draft's name.
    std::function<void(int number, int count, const std::string& name)> progress;
    // Asked before each draft: true stops the run there. Every draft dealt with so far is
    // committed as usual (moved and re-linked, or put back whole); the rest stay where they
    // are, untouched, and every catalog lists each draft where it is.
    std::function<bool()> cancelled;
};

// Writes one JianYing document (a catalog, a meta document).
using DocumentWriter = std::function<bool(std::string_view path, std::string_view bytes)>;

// What a caller may choose about a run besides the request; the defaults are the program's.
// Tests make chosen steps fail with them.
struct MigrationOptions {
    // Writes every catalog and meta document; empty: WriteFileAtomic, meeting `faults`.
    DocumentWriter writeDocument;
    // What the run's file and folder helpers are made to fail (support/FileFaults.h): its
    // moves and copies, its journal, its documents and the settings file it synchronises, also
    // when it first puts right a run cut off before; none: nothing fails on purpose.
    FileFaults* faults = nullptr;
};

struct MigrationJournal;
struct CatalogWork;

// What one run carries from one catalog to the next.
struct MigrationContext {
    explicit MigrationContext(ReportSink& sink) : reports(sink) {}

    // A draft already dealt with in this run, by the key of its old folder: a draft listed in
    // both catalog files moves once and both entries follow it.
    struct Handled {
        std::string folder;  // where the draft is now
        bool relink = false; // entries listing the old folder now point at `folder`
    };

    ReportSink& reports;
    bool copyOnly = false;
    std::string sourcePrefix = "草稿：";
    DocumentWriter writeDocument;
    FileFaults* faults = nullptr; // the run's MigrationOptions::faults
    MigrationSummary summary;
    std::map<std::string, Handled> handled;
    // Planning: every move the run would make is recorded here and nothing is touched.
    MigrationJournal* plan = nullptr;
    // The run's journal: a folder moves only when the journal names that move.
    const MigrationJournal* journal = nullptr;
    // Each catalog's new text and its drafts' outcomes, waiting for the one commit of the run.
    std::vector<std::shared_ptr<CatalogWork>> catalogs;
    // Progress and cancel between drafts; the planning counts the drafts into draftCount.
    const MigrationControl* control = nullptr;
    int draftCount = 0;
    int draftNumber = 0;
};

// The action of the button "迁移"/"导入" (also the migration at start). Checks the boxes, runs
// the migration of both catalog files or the import, then the synchronisation of JianYing's
// draft path when asked; every outcome is reported, one line per draft. The boxes' texts are
// read as given: a caller that aligns the import paths on the click (AlignImportPaths) shows the
// aligned texts itself.
MigrationSummary RunMigration(const MigrationRequest& request, ReportSink& reports,
                              const MigrationOptions& options = {},
                              const MigrationControl& control = {});

// The last report of a run: how many drafts it moved (copied, imported) and how many failed,
// "导入结束：3个草稿导入成功，1个失败（详见运行日志）"; failures that concern no single draft
// (the import folder, a catalog, the settings file) are counted apart, and a synchronised draft
// path is named. A cancelled run says so and how many drafts it left where they were.
std::string MigrationSummaryText(bool importMode, bool copyOnly, const MigrationSummary& summary);

// Moves (or copies) every draft the catalog lists into target/name and re-links the entries.
// The catalog is written by the run's commit (CommitMigration), and only when it parsed and
// something changed.
void MigrateCatalog(const std::string& target, const std::string& catalogPath,
                    MigrationContext& context);

// Moves (or copies) every sub-folder of the import folder into target/folder name and registers
// it in the catalog of the draft root, rewriting the entry of the same name or adding one (the
// catalog is written by the run's commit). A draft whose id another entry holds gets a new id
// in its meta document and its entry, so JianYing lists it beside the other.
void ImportDrafts(const std::string& importFolder, const std::string& target,
                  const std::string& draftRoot, MigrationContext& context);

// Writes every catalog the run changed, under a journal naming their old and new bytes; when
// one cannot be written, the ones written go back to their old bytes and every draft moved in
// the run goes back to its old folder. Then every outcome is reported, so no success is claimed
// before the catalogs hold it. The journal is deleted once all is settled.
void CommitMigration(bool importMode, const std::string& target, const std::string& draftRoot,
                     MigrationContext& context);

// The click on "路径同化": the import target takes the import folder's text (when there is one),
// then the import folder takes the target's (when there is one).
struct ImportPaths {
    std::string importFolder;
    std::string importTarget;
};
ImportPaths AlignImportPaths(std::string importFolder, std::string importTarget);

// The target text of a box: backslashes turned into "/", trailing separators dropped.
std::string TargetText(std::string_view boxText);

// True when a draft name may be used as a folder name: not empty, no "/" or "\", not "." or "..".
bool IsSafeDraftName(std::string_view name);

// JianYing's settings file for a draft root ".../Projects/com.lveditor.draft": the folder above
// "Projects" followed by "Config/globalSetting"; empty for a root that is not shaped so.
std::string GlobalSettingPath(std::string_view draftRoot);

} // namespace vorlane
