#pragma once

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "drafts/Backup.h"
#include "editing/CurrentCell.h"
#include "support/ReportSink.h"

namespace vorlane {

class EditHistory;
class RunLog;
class WindowReporter;

// What the main window keeps beside its controls from start to exit: the current source with
// its track store, the list's rows (the one copy; the view shows them through a model), the
// editing position and history, the overwrite's restore record, and the services every page
// uses: the config file, the reports and the program folder.
class AppSession final : public QObject {
    Q_OBJECT

public:
    // `programFolder` holds "config", "run.log", the overwrite backup and the default save
    // folder.
    explicit AppSession(std::string programFolder, QObject* parent = nullptr);
    ~AppSession() override;

    SourceState source;
    SubtitleList list;
    CurrentCell cell;
    RestoreRecord restoreRecord;

    EditHistory& history() { return *history_; }
    ReportSink& reports();
    WindowReporter& windowReporter() { return *reporter_; }
    RunLog& runLog() { return *runLog_; }

    const std::string& programFolder() const { return programFolder_; }
    const std::string& configPath() const { return configPath_; }
    std::string runLogPath() const;

    // Shows and logs one outcome (thread-safe).
    void Report(const std::string& message);

    // Writes one key of the config file at once (section, key, value as stored).
    bool WriteSetting(std::string_view section, std::string_view key, std::string_view value);
    std::string ReadSetting(std::string_view section, std::string_view key,
                            std::string_view defaultValue) const;

    // The draft whose document the list's rows were last read from, with its name; empty when
    // they were read from a file. Timed and close-time overwrites write only here, and the
    // button 覆写 asks before writing anywhere else.
    std::string listDraftFile;
    std::string listDraftName;

    // Edits not yet saved or overwritten. Every recorded edit, undo and redo counts one
    // revision; a save or overwrite marks the revision its copy of the rows was taken at, so an
    // edit made while it ran still counts as unsaved. A read that replaces the list clears it.
    bool HasUnsavedEdits() const { return editRevision_ != savedRevision_; }
    std::uint64_t EditRevision() const { return editRevision_; }
    void MarkEdited() { ++editRevision_; }
    void MarkSaved(std::uint64_t revision) { savedRevision_ = revision; }
    void MarkAllSaved() { savedRevision_ = editRevision_; }

    // The source prefix followed by the source's name, which every message about it begins with.
    std::string MessageHead() const { return source.sourcePrefix + source.currentDraftName; }

private:
    std::string programFolder_;
    std::string configPath_;
    std::unique_ptr<RunLog> runLog_;
    WindowReporter* reporter_ = nullptr;
    std::unique_ptr<EditHistory> history_;
    std::uint64_t editRevision_ = 0;
    std::uint64_t savedRevision_ = 0;
};

} // namespace vorlane
