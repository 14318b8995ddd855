#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "support/ReportSink.h"

namespace vorlane::test {

// Path of a file under tests/fixtures; fails the test loudly when it is missing.
std::string FixturePath(std::string_view relative);

// Folder of the real JianYing/CapCut drafts kept beside the project (never copied into it).
std::string RealFixturesDir();

// True when the real drafts folder is there.
bool HaveRealFixtures();

// Skips the current test when the real drafts are absent, saying why.
#define VORLANE_REQUIRE_REAL_FIXTURES()                                                            \
    do {                                                                                           \
        if (!::vorlane::test::HaveRealFixtures()) {                                                \
            GTEST_SKIP() << "real JianYing drafts not found at "                                   \
                         << ::vorlane::test::RealFixturesDir()                                     \
                         << " (they live in ../shared/fixtures/real beside the project)";          \
        }                                                                                          \
    } while (0)

// A std::filesystem::path of a UTF-8 path text: one made from a narrow string would take it in
// the system's code page on Windows and garble every Chinese name.
std::filesystem::path FsPath(std::string_view text);

// A path with "/" between its parts on Windows, where "\\" parts names too, so paths the engine
// joined with either compare; as given on POSIX, where "\\" may be part of a name.
std::string Slashed(std::string_view path);

// Why permission bits cannot keep this process out of a file or folder here, empty where they
// can: root passes them by, and on Windows a read-only attribute guards neither a folder's
// entries nor a file's reading.
std::string WhyPermissionsCannotDeny();

// Skips the current test where permission bits cannot deny access, saying why.
#define VORLANE_REQUIRE_DENYING_PERMISSIONS()                                                      \
    do {                                                                                           \
        const std::string vorlaneWhyNot = ::vorlane::test::WhyPermissionsCannotDeny();             \
        if (!vorlaneWhyNot.empty()) {                                                              \
            GTEST_SKIP() << vorlaneWhyNot;                                                         \
        }                                                                                          \
    } while (0)

// Keeps outcome reports and progress steps apart, each in the order made (any thread).
class RecordingReportSink : public ReportSink {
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

// A fresh temporary folder, removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with a relative name.
    std::string operator/(std::string_view name) const;

private:
    std::string path_;
};

// Reads a whole file; fails the test when it cannot.
std::string ReadAll(const std::string& path);

// Writes a whole file (creating parent folders); fails the test when it cannot.
void WriteAll(const std::string& path, std::string_view bytes);

// Everything under a folder by relative path ("/" between levels): a file gives its bytes, a
// folder the text "<folder>". Empty for a missing folder. The file that carries a folder lock on
// Windows (".vorlane-lock") is left out.
std::map<std::string, std::string> ReadTree(const std::string& folder);

// The piece sizes a streaming test walks: all of them, or with VORLANE_SHORT_PIECE_LIST set
// (scripts/test-windows under wine, where every read is a round trip) those of three bytes and
// more.
std::vector<std::size_t> PieceSizes(std::initializer_list<std::size_t> sizes);

// Path of the vorlane-cli executable under test.
std::string CliPath();

// Runs a command and returns its exit code, filling the outputs: through the shell on POSIX (so
// it may hold pipes and redirections), started directly on Windows (a program and its words).
// With `folder`, the command runs there.
int RunCommand(const std::string& command, std::string* out = nullptr, std::string* err = nullptr,
               const std::string& folder = {});

// A text as one word of such a command (single-quoted for the shell, quotes inside escaped;
// double-quoted on Windows).
std::string ShellQuote(std::string_view text);

// Runs vorlane-cli with arguments already quoted for the shell, as RunCommand does.
int RunCli(const std::string& args, std::string* out = nullptr, std::string* err = nullptr,
           const std::string& folder = {});

} // namespace vorlane::test
