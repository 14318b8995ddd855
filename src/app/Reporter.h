#pragma once

#include "support/ReportSink.h"

#include <functional>
#include <mutex>
#include <string>

namespace vorlane {

class RunLog;

// The app's report sink: shows each message on the status line and records it in the run log.
// Safe to call from any thread; the window wraps its status callback so that it runs on the
// window thread.
class Reporter final : public ReportSink {
public:
    using StatusCallback = std::function<void(const std::string&)>;

    // The log is optional and must outlive the reporter.
    explicit Reporter(RunLog* log = nullptr);

    // The callback receives " " followed by the message. It may be replaced at any time, and
    // is called outside the reporter's lock, so it may itself report.
    void SetStatusCallback(StatusCallback callback);

    void Report(const std::string& message) override;

private:
    RunLog* const log_;
    std::mutex mutex_;
    StatusCallback status_;
};

} // namespace vorlane
