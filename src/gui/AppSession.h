#pragma once

#include <QObject>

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

    // The source prefix followed by the source's name, which every message about it begins with.
    std::string MessageHead() const { return source.sourcePrefix + source.currentDraftName; }

private:
    std::string programFolder_;
    std::string configPath_;
    std::unique_ptr<RunLog> runLog_;
    WindowReporter* reporter_ = nullptr;
    std::unique_ptr<EditHistory> history_;
};

} // namespace vorlane
