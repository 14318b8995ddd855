// The real vorlane on a private X server beside a second X client with a text field. With the
// other client in front, the hotkeys must type snippets into it and edit and save Vorlane's
// list, without the other client receiving the keys of the chords.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "TestSupport.h"
#include "draftgen/DraftGenerator.h"
#include "support/Files.h"
#include "support/Folders.h"
#include "support/Gbk.h"

extern char** environ;

namespace vorlane {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const std::size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
        const std::string candidate = folder + "/" + name;
        if (!folder.empty() && access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

// A child process, ended (SIGTERM, then SIGKILL) when the object goes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    // Starts the program with its arguments, the environment plus `extraEnv`, and its output
    // and errors going to `logPath`. Descriptors without close-on-exec stay open in it.
    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
               const std::string& logPath) {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string_view entry = *e;
            bool replaced = false;
            for (const std::string& extra : extraEnv) {
                if (entry.substr(0, entry.find('=')) == extra.substr(0, extra.find('='))) {
                    replaced = true;
                }
            }
            if (!replaced) {
                env.emplace_back(entry);
            }
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> argv;
        for (const std::string& a : args) {
            argv.push_back(const_cast<char*>(a.c_str()));
        }
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env) {
            envp.push_back(const_cast<char*>(e.c_str()));
        }
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int error =
            posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            pid_ = -1;
        }
        return pid_ > 0;
    }

    // The exit status once the process has ended within the time; nothing otherwise.
    std::optional<int> Wait(std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return status;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                break;
            }
            std::this_thread::sleep_for(20ms);
        }
        return std::nullopt;
    }

    void Signal(int signal) {
        if (pid_ > 0) {
            kill(pid_, signal);
        }
    }

    void Stop() {
        if (pid_ <= 0) {
            return;
        }
        Signal(SIGTERM);
        if (!Wait(5s)) {
            Signal(SIGKILL);
            Wait(5s);
        }
    }

private:
    pid_t pid_ = -1;
};

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

std::string FileText(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    return bytes ? *bytes : std::string();
}

int CountOf(std::string_view text, std::string_view part) {
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// A long snippet: a hundred and twenty different Chinese characters, each followed by a
// letter or digit, so typing needs far more unused key codes than a keyboard has.
std::string LongSnippet() {
    std::u32string text;
    for (char32_t i = 0; i < 120; ++i) {
        text.push_back(0x4E00 + i * 37);
        text.push_back(i % 2 == 0 ? U'a' + (i / 2) % 26 : U'0' + i % 10);
    }
    std::string utf8;
    for (const char32_t c : text) {
        if (c < 0x80) {
            utf8.push_back(static_cast<char>(c));
        } else {
            utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return utf8;
}

// The keys other than modifiers in the client's key log.
int NonModifierKeys(const std::string& log) {
    int count = 0;
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end - start);
        start = end == std::string::npos ? log.size() : end + 1;
        if (line.empty()) {
            continue;
        }
        const long key = std::strtol(line.c_str(), nullptr, 16);
        const bool modifier =
            key == 0x01000020 || key == 0x01000021 || key == 0x01000023 || key == 0x01000022;
        count += modifier ? 0 : 1;
    }
    return count;
}

class HotkeysEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string xvfb = FindProgram("Xvfb");
        if (xvfb.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (package xvfb); this test runs the program on "
                            "a private X server";
        }
        // Xvfb picks a free display and writes its number when it is ready.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        ASSERT_TRUE(xserver_.Start({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                    "1600x1000x24", "-nolisten", "tcp"},
                                   {}, dir_ / "xvfb.log"));
        close(fds[1]);
        std::string number;
        char c = 0;
        while (read(fds[0], &c, 1) == 1 && c != '\n') {
            number.push_back(c);
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb did not start: " << FileText(dir_ / "xvfb.log");
        display_ = ":" + number;
        x_ = XOpenDisplay(display_.c_str());
        ASSERT_NE(x_, nullptr);
        root_ = DefaultRootWindow(x_);
    }

    void TearDown() override {
        client_.Stop();
        vorlane_.Stop();
        if (x_ != nullptr) {
            XCloseDisplay(x_);
        }
        xserver_.Stop();
    }

    void Key(KeySym keysym, bool down) {
        XTestFakeKeyEvent(x_, XKeysymToKeycode(x_, keysym), down ? True : False, CurrentTime);
        XSync(x_, False);
    }
    void Chord(std::initializer_list<KeySym> keys) {
        for (const KeySym k : keys) {
            Key(k, true);
        }
        for (auto k = std::rbegin(keys); k != std::rend(keys); ++k) {
            Key(*k, false);
        }
    }

    std::string RunLog() {
        return IsFile(program_ / "run.log") ? GbkToText(FileText(program_ / "run.log")) : "";
    }

    // True once the program's main window is on the screen (its title starts "Vorlane ver").
    bool MainWindowViewable() {
        Window rootReturn = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x_, root_, &rootReturn, &parent, &children, &count) == 0) {
            return false;
        }
        bool found = false;
        for (unsigned i = 0; i < count && !found; ++i) {
            XTextProperty name{};
            if (XGetWMName(x_, children[i], &name) != 0 && name.value != nullptr) {
                const std::string_view title(reinterpret_cast<const char*>(name.value),
                                             name.nitems);
                XWindowAttributes a{};
                found = title.starts_with("Vorlane ver") &&
                        XGetWindowAttributes(x_, children[i], &a) != 0 && a.map_state == IsViewable;
                XFree(name.value);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        return found;
    }

    test::TempDir dir_;
    test::TempDir program_;
    Child xserver_;
    Child vorlane_;
    Child client_;
    std::string display_;
    Display* x_ = nullptr;
    Window root_ = 0;
};

TEST_F(HotkeysEndToEnd, ChordsTypeIntoTheProgramInFrontAndEditAndSaveTheList) {
    // The program folder: the executable, a draft root and a config that registers at start.
    const std::string exe = program_ / "vorlane";
    fs::copy_file(VORLANE_EXE, exe);
    gen::RootSpec shape;
    shape.drafts = 1;
    shape.draft.textTracks = 1;
    shape.draft.segmentsPerTrack = 6;
    shape.draft.content = gen::ContentStyle::Plain;
    shape.draft.lineBreaks = false;
    shape.draft.nonGbk = false;
    const std::string root = program_ / "drafts/com.lveditor.draft";
    const auto drafts = gen::GenerateDraftRoot(root, shape);
    ASSERT_EQ(drafts.size(), 1u);
    const auto rows = gen::ExpectedTracks(drafts[0].shape).at(0);
    ASSERT_EQ(rows.size(), 6u);
    const std::string out = program_ / "out";
    ASSERT_TRUE(CreateFolderPath(out));
    const std::string snippet = "中文字幕abc（hh）";
    const std::string longSnippet = LongSnippet();
    test::WriteAll(program_ / "config",
                   TextToGbk("[读取]\r\n锁定=假\r\n路径=" + root +
                             "\r\n读取时隔=0.2\r\n"
                             "[保存]\r\n路径=" +
                             out +
                             "/\r\n样式=0\r\n"
                             "[快捷]\r\n打开后注册=真\r\n文本=1||Ctrl+ H||" +
                             snippet + "(/*)1||Ctrl+ J||" + longSnippet + "\r\n"));

    const std::vector<std::string> env{"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"};
    ASSERT_TRUE(vorlane_.Start({exe}, env, dir_ / "vorlane.log"));
    ASSERT_TRUE(WaitUntil([&] { return RunLog().find("读取成功") != std::string::npos; }, 30s))
        << "the newest draft was not read; run.log: " << RunLog()
        << "\noutput: " << FileText(dir_ / "vorlane.log");
    // The hotkeys are registered right after the window's first paint; the other client
    // below takes far longer to come up.
    ASSERT_TRUE(WaitUntil([&] { return MainWindowViewable(); }, 30s));
    EXPECT_EQ(RunLog().find("注册失败"), std::string::npos) << RunLog();

    ASSERT_TRUE(
        client_.Start({VORLANE_TEXTCLIENT, dir_.path(), "900", "500"}, env, dir_ / "client.log"));
    ASSERT_TRUE(WaitUntil([&] { return IsFile(dir_ / "window"); }, 20s))
        << FileText(dir_ / "client.log");
    const auto client = static_cast<Window>(std::stoul(FileText(dir_ / "window")));
    ASSERT_TRUE(WaitUntil(
        [&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(x_, client, &a) && a.map_state == IsViewable;
        },
        10s));
    // The other program is in front: it has the focus and the pointer rests over its field.
    XWarpPointer(x_, None, root_, 0, 0, 0, 0, 1100, 600);
    XSetInputFocus(x_, client, RevertToParent, CurrentTime);
    XSync(x_, False);
    std::this_thread::sleep_for(300ms);

    const std::string text = dir_ / "text";
    const std::string keys = dir_ / "keys";
    Chord({XK_Control_L, XK_h});
    ASSERT_TRUE(WaitUntil([&] { return FileText(text) == snippet; }, 10s))
        << "the field holds \"" << FileText(text) << "\"";
    EXPECT_EQ(NonModifierKeys(FileText(keys)), 11) << "the chord's H reached the field:\n"
                                                   << FileText(keys);

    // Save, delete the first row, save again: the file loses exactly that row, and the field
    // gets none of those keys.
    const int keysBefore = NonModifierKeys(FileText(keys));
    const auto savedSrt = [&]() -> std::string {
        const auto files = ListFiles(out, "*.srt");
        return files.empty() ? std::string() : FileText(JoinPath(out, files.front().name));
    };
    Chord({XK_Control_L, XK_s});
    ASSERT_TRUE(WaitUntil([&] { return CountOf(savedSrt(), " --> ") == 6; }, 10s))
        << savedSrt() << RunLog();
    EXPECT_NE(savedSrt().find(rows[0].text), std::string::npos);
    Chord({XK_Delete});
    Chord({XK_Control_L, XK_s});
    ASSERT_TRUE(WaitUntil([&] { return CountOf(savedSrt(), " --> ") == 5; }, 10s))
        << savedSrt() << RunLog();
    EXPECT_EQ(savedSrt().find(rows[0].text), std::string::npos) << savedSrt();
    EXPECT_NE(savedSrt().find(rows[1].text), std::string::npos) << savedSrt();
    EXPECT_EQ(NonModifierKeys(FileText(keys)), keysBefore) << FileText(keys);
    EXPECT_EQ(FileText(text), snippet);

    // A window of a third program has the focus, the pointer rests over the field: the text
    // goes where the pointer is, none of it to the focused window.
    const Window other = XCreateSimpleWindow(x_, root_, 50, 700, 200, 100, 0, 0, 0);
    XSelectInput(x_, other, KeyPressMask);
    XMapWindow(x_, other);
    XSync(x_, False);
    ASSERT_TRUE(WaitUntil(
        [&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(x_, other, &a) && a.map_state == IsViewable;
        },
        5s));
    XSetInputFocus(x_, other, RevertToParent, CurrentTime);
    XSync(x_, False);
    Chord({XK_Control_L, XK_j});
    ASSERT_TRUE(WaitUntil([&] { return FileText(text) == snippet + longSnippet; }, 30s))
        << "the field holds \"" << FileText(text) << "\"";
    int strayKeys = 0;
    while (XPending(x_) > 0) {
        XEvent event;
        XNextEvent(x_, &event);
        if (event.type == KeyPress && event.xkey.window == other) {
            const KeySym keysym = XLookupKeysym(&event.xkey, 0);
            strayKeys += IsModifierKey(keysym) ? 0 : 1;
        }
    }
    EXPECT_EQ(strayKeys, 0) << "typed text went to the focused window";

    // The program ends cleanly on SIGTERM, as when the session ends.
    vorlane_.Signal(SIGTERM);
    const auto status = vorlane_.Wait(20s);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << FileText(dir_ / "vorlane.log");
}

} // namespace
} // namespace vorlane
