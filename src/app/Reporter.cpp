/*
 * Hands each message to the status callback, if one is set, and then to the log, if one was given.
 */
#include "app/Reporter.h"

#include "app/RunLog.h"

namespace vorlane {

Reporter::Reporter(RunLog* log) : log_(log) {}

void Reporter::SetStatusCallback(StatusCallback callback) {
    std::lock_guard lock(mutex_);
    status_ = std::move(callback);
}

void Reporter::Report(const std::string& message) {
    StatusCallback status;
    {
        std::lock_guard lock(mutex_);
        // With this copy, a callback replaced meanwhile can still run once after SetStatusCallback
        // has returned.
        status = status_;
    }
    if (status) {
        status(" " + message);
    }
    if (log_ != nullptr) {
        log_->Add(message);
    }
}

} // namespace vorlane
