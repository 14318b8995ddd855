/*
 * Gives window tests their helpers: config files written and read back in a program folder, the
 * run log turned newest first, polling waits, and a fixture that owns the window and its session.
 * The named waits all go through WaitFor, which handles Qt events on the calling thread, so work
 * queued for the window can go on while a test waits. A test prepares the folder first and then
 * calls Start; the fixture's destructor shuts the window down and frees both objects.
 */
#include "WindowTestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStatusBar>
#include <QThread>

#include <vector>

#include "draftgen/DraftGenerator.h"
#include "drafts/ui/MigrationPage.h"
#include "drafts/ui/OverwritePage.h"
#include "drafts/ui/ReadController.h"
#include "settings/RunLog.h"
#include "settings/SettingsFile.h"
#include "support/Files.h"
#include "support/Gbk.h"
#include "ui/AppSession.h"

namespace vorlane::test {

void WriteConfig(const std::string& programFolder, std::initializer_list<std::string_view> lines) {
    std::string text;
    for (const auto line : lines) {
        text.append(line).append("\r\n");
    }
    WriteAll(programFolder + "/config", TextToGbk(text));
}

std::string ConfigValue(const std::string& programFolder, std::string_view section,
                        std::string_view key) {
    return ReadSetting(programFolder + "/config", section, key, "<missing>");
}

std::string RunLogText(MainWindow& window) {
    // The flush comes before the read so that reports not yet written out reach the file.
    window.session().runLog().Flush();
    const std::string path = window.session().runLogPath();
    if (!IsFile(path)) {
        return {};
    }
    // The file is appended to (oldest first); the tests read it newest first.
    const std::string text = GbkToText(ReadAll(path));
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        // The line end stays with its line, so the reversed text can be joined as it is. For "a",
        // CR LF, "b", CR LF the first end is 1 and next is 3. A last line without CR LF runs to
        // the end of the text.
        const std::size_t next = end == std::string::npos ? text.size() : end + 2;
        lines.push_back(text.substr(at, next - at));
        at = next;
    }
    std::string newestFirst;
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        newestFirst += *line;
    }
    return newestFirst;
}

QString StatusText(MainWindow& window) {
    // Takes the first label found under the status bar. The bar must hold one, since constFirst
    // needs a list that is not empty.
    return window.statusBar()->findChildren<QLabel*>().constFirst()->text();
}

QStringList ItemTexts(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items.append(box->itemText(i));
    }
    return items;
}

bool WaitFor(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        // The condition is tested before the clock, so one that already holds returns true at
        // once, whatever the timeout, and no events are handled.
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

void WaitForReads(MainWindow& window) {
    EXPECT_TRUE(WaitFor([&window] { return !window.reads().Busy(); }));
}

void WaitForOverwrite(MainWindow& window) {
    EXPECT_TRUE(WaitFor([&window] { return !window.overwritePage()->Busy(); }));
}

void WaitForMigration(MainWindow& window) {
    EXPECT_TRUE(WaitFor([&window] { return !window.migrationPage()->Running(); }));
}

WindowFixture::WindowFixture() = default;

WindowFixture::~WindowFixture() {
    if (window_) {
        // The shutdown itself, without the close's question about unsaved work: a test that
        // ends with edits in the list must not wait on a question nobody answers.
        window_->ShutDown();
        // The close goes on from the event loop once a running read or overwrite is done.
        WaitFor([this] { return window_->ShutDownDone(); }, 60000);
        // The window was built on the session, so it has to go first.
        window_.reset();
    }
    session_.reset();
    QCoreApplication::processEvents();
}

MainWindow& WindowFixture::Start(bool waitForStartUp) {
    session_ = std::make_unique<AppSession>(folder_.path());
    window_ = std::make_unique<MainWindow>(*session_);
    window_->StartUp();
    // The secondary windows and the hotkeys come after the first paint; tests use them at once.
    if (waitForStartUp) {
        // A timeout here is recorded as a failure but does not stop the test; the window is
        // returned all the same.
        EXPECT_TRUE(WaitFor([this] { return window_->StartUpDone(); }));
    }
    return *window_;
}

std::string WindowFixture::MakeDraftRoot(int drafts, int tracks, int segments) {
    const std::string root = folder_ / "drafts/com.lveditor.draft";
    gen::RootSpec shape;
    shape.drafts = drafts;
    shape.draft.textTracks = tracks;
    shape.draft.segmentsPerTrack = segments;
    gen::GenerateDraftRoot(root, shape);
    return root;
}

void WindowFixture::ConfigureRoot(const std::string& root,
                                  std::initializer_list<std::string_view> more) {
    // Replaces the whole config file. The further lines follow the keys of this section, so a
    // plain key joins it and a line with a new header starts another.
    std::string text = "[读取]\r\n锁定=假\r\n路径=" + root + "\r\n读取时隔=0.05\r\n";
    for (const auto line : more) {
        text.append(line).append("\r\n");
    }
    WriteAll(folder_ / "config", TextToGbk(text));
}

} // namespace vorlane::test
