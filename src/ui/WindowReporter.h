#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <cstdint>
#include <mutex>
#include <string>

#include "support/ReportSink.h"

namespace vorlane {

class RunLog;

// The window's report sink: every report goes into the run log at once, from any thread, and
// to the status bar on the window thread, in the order reports were made. Progress steps are
// shown only, never logged, and coalesced: only the newest step waiting is shown, a few times
// a second at most, so a 40,000-segment read keeps the window fluid and the log readable.
class WindowReporter final : public QObject, public ReportSink {
    Q_OBJECT

public:
    explicit WindowReporter(RunLog* log, QObject* parent = nullptr);

    void Report(const std::string& message) override;
    void ReportProgress(const std::string& message) override;
    // Shown in the status bar in order with the reports, but not logged (the steps of an
    // operation that logs one line of its own at its end).
    void ShowOnly(const std::string& message);

signals:
    // " " followed by the message, on the window thread.
    void statusText(const QString& text);

private:
    void Show(std::uint64_t sequence, const std::string& message);
    void Post(const std::string& message, bool log);
    void ShowPendingProgress();

    RunLog* const log_;
    std::mutex mutex_;
    std::uint64_t sequence_ = 0;  // of the newest report made
    std::uint64_t shown_ = 0;     // of the newest report shown (window thread)
    std::string pendingProgress_; // newest progress step not yet shown
    std::uint64_t pendingSequence_ = 0;
    bool progressScheduled_ = false;
    QElapsedTimer lastProgress_; // window thread: when a step was last shown
};

} // namespace vorlane
