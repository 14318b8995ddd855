#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "support/ReportSink.h"

namespace vorlane::test {

// Keeps outcome reports and progress steps apart, in order; overwrites report from workers.
class OverwriteReports : public ReportSink {
public:
    void Report(const std::string& message) override {
        std::lock_guard lock(mutex_);
        outcomes.push_back(message);
    }
    void ReportProgress(const std::string& message) override {
        std::lock_guard lock(mutex_);
        progress.push_back(message);
    }
    std::vector<std::string> outcomes;
    std::vector<std::string> progress;

private:
    std::mutex mutex_;
};

} // namespace vorlane::test
