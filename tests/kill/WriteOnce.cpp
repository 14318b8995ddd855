// Performs one write of the kind Vorlane makes outside the command line, so that a harness can
// kill it at any moment: `vorlane-write-once settings CONFIG` stores a large value (about 4 MB,
// so the write takes a while) under a key of the config file.
#include "settings/SettingsFile.h"

#include <cstdio>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 3 || std::string_view(argv[1]) != "settings") {
        std::fprintf(stderr, "usage: vorlane-write-once settings CONFIG\n");
        return 2;
    }
    std::string value;
    for (int i = 0; value.size() < 4'000'000; ++i) {
        value += "snippet " + std::to_string(i) + "||";
    }
    return vorlane::WriteSetting(argv[2], "设置", "文本", value) ? 0 : 1;
}
