/*
 * Gives the tests their files, folders and child processes, with paths kept as UTF-8 text and
 * turned into filesystem paths at the point of use. RunCli builds a command line with ShellQuote
 * and hands it to RunCommand, which sends the program's output to files in a TempDir, waits for
 * the exit code and reads the files back through ReadAll. The file helpers record trouble as a
 * non-fatal test failure and go on, so a caller may still get an empty result. Starting a command
 * and quoting a word both differ between Windows and POSIX, so RunCommand and ShellQuote have to
 * change together.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/Encoding.h"
#include "support/System.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace vorlane::test {
namespace {

// Paths are UTF-8 texts: a std::filesystem::path made from a narrow string would take them in
// the system's code page on Windows.
fs::path PathOf(std::string_view text) {
    return fs::path(std::u8string(text.begin(), text.end()));
}

// The way back from PathOf: u8string gives UTF-8 on every platform, and the copy is needed because
// char8_t text does not convert to std::string.
std::string TextOf(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

fs::path FsPath(std::string_view text) {
    return PathOf(text);
}

std::string Slashed(std::string_view path) {
    std::string out(path);
#if defined(_WIN32)
    for (char& c : out) {
        if (c == '\\') {
            c = '/';
        }
    }
#endif
    return out;
}

std::string WhyPermissionsCannotDeny() {
#if defined(_WIN32)
    return "a read-only attribute keeps no one from a folder's entries or a file's bytes on "
           "Windows";
#else
    return ::geteuid() == 0 ? "running as root: permissions do not stop reads or writes" : "";
#endif
}

std::string FixturePath(std::string_view relative) {
    const fs::path path = PathOf(VORLANE_FIXTURES_DIR) / PathOf(relative);
    // A missing fixture marks the test failed but does not stop it; the path is still returned.
    if (!fs::exists(path)) {
        ADD_FAILURE() << "missing test fixture: " << TextOf(path);
    }
    return TextOf(path);
}

std::string RealFixturesDir() {
    // weakly_canonical resolves ".." even when the folder is absent, so a skip message can still
    // show a plain path.
    return TextOf(fs::weakly_canonical(PathOf(VORLANE_SHARED_REAL_DIR)));
}

bool HaveRealFixtures() {
    return fs::is_directory(PathOf(RealFixturesDir())) &&
           fs::exists(PathOf(RealFixturesDir()) / "SOURCES.md");
}

TempDir::TempDir() {
    path_ = sys::MakeTemporaryFolder("vorlane-test-");
    if (path_.empty()) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
}

TempDir::~TempDir() {
    // Each call below takes ec, so a failed clean-up neither throws out of the destructor nor
    // fails the test.
    std::error_code ec;
    // Tests may leave read-only entries behind; make everything writable first.
    for (auto it = fs::recursive_directory_iterator(PathOf(path_), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // An entry gets its rights before the increment that descends into it, so a closed folder
        // can be opened by then.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // The walk does not visit the folder itself, yet removing its entries needs write access to
    // it.
    fs::permissions(PathOf(path_), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(PathOf(path_), ec);
}

std::string TempDir::operator/(std::string_view name) const {
    return TextOf(PathOf(path_) / PathOf(name));
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(PathOf(path), std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        // An unreadable file gives the same empty text as an empty one; only the recorded failure
        // tells them apart.
        return {};
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    // The error is not looked at here: without the folder the open below fails, and the stream
    // check reports it.
    fs::create_directories(PathOf(path).parent_path(), ec);
    std::ofstream out(PathOf(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

std::map<std::string, std::string> ReadTree(const std::string& folder) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    // A missing folder sets ec at once, so the loop does not run and the map stays empty.
    for (auto it = fs::recursive_directory_iterator(PathOf(folder), ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::u8string relative =
            it->path().lexically_relative(PathOf(folder)).generic_u8string();
        // The file that carries a folder lock on Windows lives only while the lock is held and
        // is not the folder's content.
        if (it->path().filename() == ".vorlane-lock") {
            continue;
        }
        // A folder "a" holding "b.txt" with the bytes "hi" gives two entries, "a" with "<folder>"
        // and "a/b.txt" with "hi".
        tree[std::string(relative.begin(), relative.end())] =
            it->is_directory() ? "<folder>" : ReadAll(TextOf(it->path()));
    }
    return tree;
}

std::vector<std::size_t> PieceSizes(std::initializer_list<std::size_t> sizes) {
    const char* shortList = std::getenv("VORLANE_SHORT_PIECE_LIST");
    std::vector<std::size_t> out;
    for (const std::size_t size : sizes) {
        // With the variable set to any non-empty text, {1, 2, 3, 7} becomes {3, 7}; unset or
        // empty, it stays whole.
        if (shortList == nullptr || *shortList == '\0' || size >= 3) {
            out.push_back(size);
        }
    }
    return out;
}

std::string CliPath() {
    return VORLANE_CLI_PATH;
}

#if defined(_WIN32)
namespace {

// A file the started program inherits as its standard output or error.
HANDLE InheritableFile(const std::string& path) {
    // TRUE makes the handle inheritable; without it the child could not write to the file, even
    // though CreateProcessW is told to pass handles on.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const std::u16string wide = TextToWide(path);
    return ::CreateFileW(reinterpret_cast<const wchar_t*>(wide.c_str()), GENERIC_WRITE,
                         FILE_SHARE_READ, &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Starts a command line (a program and its double-quoted words, as Windows passes them) with
// no shell between, so no cmd.exe start and no cmd.exe quoting; -1 when it cannot start.
int SpawnCommandLine(const std::string& commandLine, const std::string& folder,
                     const std::string& outPath, const std::string& errPath) {
    HANDLE outFile = InheritableFile(outPath);
    HANDLE errFile = InheritableFile(errPath);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = outFile;
    startup.hStdError = errFile;
    // CreateProcessW may write into the command line it is given, so it gets a buffer of its own.
    std::u16string line = TextToWide(commandLine);
    const std::u16string wideFolder = TextToWide(folder);
    PROCESS_INFORMATION started{};
    int status = -1;
    if (outFile != INVALID_HANDLE_VALUE && errFile != INVALID_HANDLE_VALUE &&
        ::CreateProcessW(
            nullptr, reinterpret_cast<wchar_t*>(line.data()), nullptr, nullptr, TRUE, 0, nullptr,
            folder.empty() ? nullptr : reinterpret_cast<const wchar_t*>(wideFolder.c_str()),
            &startup, &started)) {
        ::WaitForSingleObject(started.hProcess, INFINITE);
        DWORD code = 0;
        if (::GetExitCodeProcess(started.hProcess, &code)) {
            status = static_cast<int>(code);
        }
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
    }
    // Either file may have opened without the other, so each is closed by itself. A handle left
    // open would keep the scratch folder from being removed.
    for (HANDLE file : {outFile, errFile}) {
        if (file != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file);
        }
    }
    return status;
}

} // namespace
#endif

int RunCommand(const std::string& command, std::string* out, std::string* err,
               const std::string& folder) {
    // Lives until the return, so both outputs are read before the folder goes.
    TempDir scratch;
    const std::string outPath = scratch / "out";
    const std::string errPath = scratch / "err";
#if defined(_WIN32)
    const int status = SpawnCommandLine(command, folder, outPath, errPath);
#else
    // The redirections come last, so in a pipeline they belong to its last command. If the cd
    // fails, the command does not run and the output files are not made.
    const std::string full = (folder.empty() ? "" : "cd " + ShellQuote(folder) + " && ") + command +
                             " >" + ShellQuote(outPath) + " 2>" + ShellQuote(errPath);
    const int raw = std::system(full.c_str());
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    if (out) {
        *out = ReadAll(outPath);
    }
    if (err) {
        *err = ReadAll(errPath);
    }
    return status;
}

std::string ShellQuote(std::string_view text) {
#if defined(_WIN32)
    // Double quotes around the word, as Windows splits a command line into arguments (a path
    // holds no double quote); backslashes before the closing quote are doubled so that they
    // stay backslashes.
    std::string quoted = "\"" + std::string(text);
    for (std::size_t i = text.size(); i > 0 && text[i - 1] == '\\'; --i) {
        quoted += '\\';
    }
    return quoted + "\"";
#else
    std::string quoted = "'";
    for (const char c : text) {
        // A single quote closes the word, adds an escaped quote and opens the word again: it's
        // becomes 'it'\''s'.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
#endif
}

int RunCli(const std::string& args, std::string* out, std::string* err, const std::string& folder) {
    return RunCommand(ShellQuote(CliPath()) + " " + args, out, err, folder);
}

} // namespace vorlane::test
