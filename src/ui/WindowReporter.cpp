/*
 * Passes messages to the status text through queued calls, logging reports first. Each message
 * takes a rising number under the mutex, and Show drops one older than the last shown. Progress
 * steps share one pending slot and one scheduled call, while other messages get a call each.
 */
#include "ui/WindowReporter.h"

#include <QTimer>

#include "settings/RunLog.h"
#include "ui/QtText.h"

namespace vorlane {

WindowReporter::WindowReporter(RunLog* log, QObject* parent) : QObject(parent), log_(log) {}

namespace {

// Progress steps are shown at most this often.
constexpr qint64 kProgressGapMs = 250;

} // namespace

void WindowReporter::Report(const std::string& message) {
    Post(message, true);
}

void WindowReporter::ShowOnly(const std::string& message) {
    Post(message, false);
}

void WindowReporter::Post(const std::string& message, bool log) {
    // Without a log the message still goes on to the status text.
    if (log && log_) {
        log_->Add(message);
    }
    std::uint64_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        sequence = ++sequence_;
    }
    QMetaObject::invokeMethod(
        this, [this, sequence, message] { Show(sequence, message); }, Qt::QueuedConnection);
}

void WindowReporter::ReportProgress(const std::string& message) {
    std::lock_guard lock(mutex_);
    pendingProgress_ = message;
    pendingSequence_ = ++sequence_;
    // While a call is scheduled, a newer step only replaces the pending text, so a burst of steps
    // posts one event.
    if (!progressScheduled_) {
        progressScheduled_ = true;
        QMetaObject::invokeMethod(
            this, [this] { ShowPendingProgress(); }, Qt::QueuedConnection);
    }
}

void WindowReporter::Show(std::uint64_t sequence, const std::string& message) {
    // A coalesced progress step may already have shown something newer.
    if (sequence < shown_) {
        return;
    }
    shown_ = sequence;
    emit statusText(QStringLiteral(" ") + ToQt(message));
}

void WindowReporter::ShowPendingProgress() {
    if (lastProgress_.isValid() && lastProgress_.elapsed() < kProgressGapMs) {
        // 100 ms after the last step this waits another 150. The scheduled flag stays set
        // meanwhile, so no second call is posted and the newest text is the one shown.
        QTimer::singleShot(static_cast<int>(kProgressGapMs - lastProgress_.elapsed()), this,
                           [this] { ShowPendingProgress(); });
        return;
    }
    lastProgress_.start();
    std::string message;
    std::uint64_t sequence = 0;
    {
        std::lock_guard lock(mutex_);
        // Cleared under the same lock that takes the text, so a step arriving later schedules a
        // call of its own.
        progressScheduled_ = false;
        message.swap(pendingProgress_);
        sequence = pendingSequence_;
    }
    if (!message.empty()) {
        Show(sequence, message);
    }
}

} // namespace vorlane
