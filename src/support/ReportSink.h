#pragma once

#include <string>

namespace vorlane {

// The one way an outcome reaches the user: the status bar and the run log in the app, stderr
// in the CLI. Implementations must accept calls from any thread.
class ReportSink {
public:
    virtual ~ReportSink() = default;
    virtual void Report(const std::string& message) = 0;
};

// Discards every report.
class NullReportSink final : public ReportSink {
public:
    void Report(const std::string&) override {}
};

} // namespace vorlane
