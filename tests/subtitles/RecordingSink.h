#pragma once

#include <string>
#include <vector>

#include "support/ReportSink.h"

namespace vorlane::test {

// Keeps every outcome report, in order; progress steps are dropped.
class RecordingSink : public ReportSink {
public:
    void Report(const std::string& message) override { outcomes.push_back(message); }
    void ReportProgress(const std::string&) override {}
    std::vector<std::string> outcomes;
};

} // namespace vorlane::test
