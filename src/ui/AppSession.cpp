/*
 * Ties the session's rows, edit history, run log and reporter together, and passes setting reads
 * and writes to the config file in the program folder.
 */
#include "ui/AppSession.h"

#include "editing/EditHistory.h"
#include "settings/RunLog.h"
#include "settings/SettingsFile.h"
#include "support/Files.h"
#include "ui/WindowReporter.h"

namespace vorlane {

// Members initialise in the header's declaration order; the paths use programFolder_ because the
// parameter is already moved from.
AppSession::AppSession(std::string programFolder, QObject* parent)
    : QObject(parent), programFolder_(std::move(programFolder)),
      configPath_(JoinPath(programFolder_, "config")),
      runLog_(std::make_unique<RunLog>(JoinPath(programFolder_, "run.log"))),
      reporter_(new WindowReporter(runLog_.get(), this)),
      history_(std::make_unique<EditHistory>(source, list)) {
    // From counters 0 and 0, one announced change gives 1 and 0, so HasUnsavedEdits() turns true.
    history_->SetChangeListener([this] { MarkEdited(); });
}

AppSession::~AppSession() {
    runLog_->Flush();
}

ReportSink& AppSession::reports() {
    return *reporter_;
}

std::string AppSession::runLogPath() const {
    return runLog_->path();
}

void AppSession::Report(const std::string& message) {
    reporter_->Report(message);
}

bool AppSession::WriteSetting(std::string_view section, std::string_view key,
                              std::string_view value) {
    // Needs the qualifier: the plain name would find this member, which hides the free function.
    return vorlane::WriteSetting(configPath_, section, key, value);
}

std::string AppSession::ReadSetting(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const {
    return vorlane::ReadSetting(configPath_, section, key, defaultValue);
}

} // namespace vorlane
