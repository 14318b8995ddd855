#pragma once

#include <iostream>
#include <mutex>

#include "support/ReportSink.h"

namespace vorlane::cli {

// Outcome reports go to stderr, one per line; progress steps are left out.
class CliReporter final : public ReportSink {
public:
    void Report(const std::string& message) override {
        std::lock_guard lock(mutex_);
        std::cerr << message << '\n';
        ++reports_;
    }
    void ReportProgress(const std::string&) override {}
    int Count() const { return reports_; }

private:
    std::mutex mutex_;
    int reports_ = 0;
};

} // namespace vorlane::cli
