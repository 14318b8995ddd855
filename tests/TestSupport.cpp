#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>

namespace fs = std::filesystem;

namespace vorlane::test {

std::string FixturePath(std::string_view relative) {
    const fs::path path = fs::path(VORLANE_FIXTURES_DIR) / fs::path(std::string(relative));
    if (!fs::exists(path)) {
        ADD_FAILURE() << "missing test fixture: " << path.string();
    }
    return path.string();
}

std::string RealFixturesDir() {
    return fs::weakly_canonical(fs::path(VORLANE_SHARED_REAL_DIR)).string();
}

bool HaveRealFixtures() {
    return fs::is_directory(RealFixturesDir()) &&
           fs::exists(fs::path(RealFixturesDir()) / "SOURCES.md");
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "vorlane-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot create a temporary folder";
    }
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only entries behind; make everything writable first.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view name) const {
    return (fs::path(path_) / fs::path(std::string(name))).string();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        return {};
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, std::string_view bytes) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

std::map<std::string, std::string> ReadTree(const std::string& folder) {
    std::map<std::string, std::string> tree;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        tree[relative] = it->is_directory() ? "<folder>" : ReadAll(it->path().string());
    }
    return tree;
}

std::string CliPath() {
    return VORLANE_CLI_PATH;
}

int RunCommand(const std::string& command, std::string* out, std::string* err) {
    TempDir scratch;
    const std::string outPath = scratch / "out";
    const std::string errPath = scratch / "err";
    const std::string full = command + " >'" + outPath + "' 2>'" + errPath + "'";
    const int status = std::system(full.c_str());
    if (out) {
        *out = ReadAll(outPath);
    }
    if (err) {
        *err = ReadAll(errPath);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

int RunCli(const std::string& args, std::string* out, std::string* err) {
    return RunCommand(ShellQuote(CliPath()) + " " + args, out, err);
}

} // namespace vorlane::test
