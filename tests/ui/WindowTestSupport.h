#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "TestSupport.h"
#include "app/ui/MainWindow.h"
#include "ui/AppSession.h"
#include "ui/Prompter.h"

class QComboBox;

namespace vorlane::test {

// Finds a control of the window by its name; fails the test when it is missing.
template <typename T> T* Control(QWidget* root, const char* name) {
    T* found = root->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(found, nullptr) << "no control named " << name;
    return found;
}

// Writes a config file (GBK, CR LF) from UTF-8 lines such as "[读取]", "锁定=假".
void WriteConfig(const std::string& programFolder, std::initializer_list<std::string_view> lines);

// Reads one key of the program folder's config file.
std::string ConfigValue(const std::string& programFolder, std::string_view section,
                        std::string_view key);

// Everything reported so far, newest line first (UTF-8; "run.log" holds it oldest first); empty
// before the first report.
std::string RunLogText(MainWindow& window);

// The message part of the status bar (part 0) as it reads now.
QString StatusText(MainWindow& window);

// The item texts of a drop-down, in order.
QStringList ItemTexts(const QComboBox* box);

// Handles window events until the condition holds or the timeout passes; true when it held.
// The default bound only stops a test whose condition never comes: a loaded machine (the
// whole suite on two busy cores) may take several seconds to start a window and read a draft,
// so tests wait for what they need to see, never for a time they expect it to take.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 60000);

// Handles window events until every read asked for is applied (the window itself queues what
// follows a read with WhenIdle; only tests wait).
void WaitForReads(MainWindow& window);
// ... until no overwrite or restore runs or waits.
void WaitForOverwrite(MainWindow& window);
// ... until no migration runs.
void WaitForMigration(MainWindow& window);

// A main window and its session on a temporary program folder, with dialogs scripted. The window is
// started (StartUp) by Start(), after the test has prepared the folder.
class WindowFixture {
public:
    WindowFixture();
    ~WindowFixture();

    const std::string& programFolder() const { return folder_.path(); }
    std::string operator/(std::string_view name) const { return folder_ / name; }
    ScriptedPrompter& prompter() { return prompter_; }

    // Waits until the start-up's work after the first paint is done, unless told not to.
    MainWindow& Start(bool waitForStartUp = true);
    MainWindow& window() { return *window_; }

    // Generates a draft root (com.lveditor.draft) in the program folder; returns its path.
    std::string MakeDraftRoot(int drafts, int tracks, int segments);

    // A config that points the draft root at `root`, unlocked, with a short read interval,
    // plus any further lines.
    void ConfigureRoot(const std::string& root, std::initializer_list<std::string_view> more = {});

private:
    TempDir folder_;
    ScriptedPrompter prompter_;
    std::unique_ptr<AppSession> session_; // made with the window, gone after it
    std::unique_ptr<MainWindow> window_;
};

} // namespace vorlane::test
