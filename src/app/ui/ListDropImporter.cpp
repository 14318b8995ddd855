#include "app/ui/ListDropImporter.h"

#include "drafts/ui/ReadController.h"
#include "editing/EditHistory.h"
#include "subtitles/SubtitleImport.h"
#include "support/Files.h"
#include "ui/AppSession.h"
#include "ui/Prompter.h"

namespace vorlane {

ListDropImporter::ListDropImporter(AppSession& session, ReadController& reads,
                                   QWidget* dialogParent, ListDropHooks hooks)
    : session_(session), reads_(reads), dialogParent_(dialogParent), hooks_(std::move(hooks)) {}

void ListDropImporter::Drop(const std::string& file) {
    if (ClassifyDrop(file) == DropAction::Ignore || hooks_.closing()) {
        return;
    }
    hooks_.commitOpenEdit();
    // Reads and imports both replace the store: an import waits for a running read, and a
    // second drop meanwhile waits behind the first.
    reads_.WhenIdle([this, file] { ImportNow(file); });
}

void ListDropImporter::ImportNow(const std::string& file) {
    if (hooks_.closing()) {
        return;
    }
    hooks_.commitOpenEdit(); // an edit opened while the drop waited
    const std::string name = BaseNameWithoutExtension(file);
    if (ClassifyDrop(file) == DropAction::ReadJson) {
        if (!hooks_.mayReplaceList(name)) {
            return;
        }
        // The source's name follows once the read has succeeded.
        reads_.StartRead(SourceKind::File, file, name);
        return;
    }
    // A file that gives no rows is refused before anything is asked or replaced.
    SubtitleFileRead read = ReadSubtitleFile(file);
    if (SubtitleReadFailed(read)) {
        session_.reports().Report(SourcePrefixOf(SourceKind::File) + name +
                                  SubtitleReadReport(read));
        return;
    }
    const bool addBehind =
        Prompter::Current().AskYesNo(dialogParent_, QStringLiteral("是否向后添加"));
    // Added behind, the rows stay; else the file's tracks replace the list.
    if (!addBehind && !hooks_.mayReplaceList(name)) {
        return;
    }
    session_.source.currentDraftName = name;
    auto before = session_.history().CaptureSource();
    hooks_.listBusy(true);
    int changedByRules = 0;
    const TrackRange range =
        ImportSubtitles(std::move(read), addBehind, session_.source, session_.list,
                        session_.reports(), [this, &changedByRules](TrackStore& store) {
                            changedByRules =
                                reads_.applyRulesAfterRead ? reads_.applyRulesAfterRead(store) : 0;
                        });
    session_.history().RecordSource("导入字幕", std::move(before));
    // Rows that replaced the list are the file's own: nothing in them is unsaved yet (an undo
    // brings the list before back, with its own state). Rows added behind are new.
    if (!addBehind) {
        session_.MarkAllSaved();
    }
    hooks_.listBusy(false);
    hooks_.imported(range);
    if (changedByRules > 0) {
        session_.Report(session_.MessageHead() + "  已按批量修改规则修改" +
                        std::to_string(changedByRules) + "处");
    }
}

} // namespace vorlane
