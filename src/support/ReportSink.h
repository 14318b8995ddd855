#pragma once

#include <string>

namespace vorlane {

// The one way an outcome reaches the user: the status bar and the run log in the app, stderr
// in the CLI. Implementations must accept calls from any thread.
class ReportSink {
public:
    virtual ~ReportSink() = default;

    // An outcome: shown and logged.
    virtual void Report(const std::string& message) = 0;

    // A progress step of a long operation (one per segment during a read, one per line done
    // during an overwrite). The app shows the newest of them a few times a second and logs
    // none; the CLI leaves them out.
    virtual void ReportProgress(const std::string& message) { Report(message); }
};

// Discards every report.
class NullReportSink final : public ReportSink {
public:
    void Report(const std::string&) override {}
};

} // namespace vorlane
