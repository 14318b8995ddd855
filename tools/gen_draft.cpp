// vorlane-gen-draft: writes a synthetic JianYing draft document or a whole draft root, for
// demos, benchmarks and trying the reader on drafts of any size.

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "draftgen/DraftGenerator.h"
#include "support/Files.h"

namespace {

using vorlane::gen::ContentStyle;

constexpr const char* kUsage =
    "usage:\n"
    "  vorlane-gen-draft draft OUT.json [--tracks N] [--segments M]\n"
    "        [--content markup|json|json-text-first|plain|mixed] [--full-styles] [--seed S]\n"
    "  vorlane-gen-draft root DIR [--drafts N] [--tracks T] [--segments M] [--old-catalog]\n"
    "        [--no-subfolders] [--full-styles] [--seed S]\n";

// Returns the exit status 2 so that main can write `return BadUsage(...)`. Failures on disk return
// 1 instead, which lets a script tell a wrong command line from a failed write.
int BadUsage(const std::string& why) {
    std::fprintf(stderr, "vorlane-gen-draft: %s\n%s", why.c_str(), kUsage);
    return 2;
}

// A whole non-negative decimal number, no larger than `limit`.
bool ReadCount(std::string_view text, long long limit, long long& value) {
    const char* end = text.data() + text.size();
    // from_chars skips no spaces and takes no plus sign, but it stops quietly at the first
    // character that does not fit: "12x" yields 12 with ptr at the x, so ptr must also equal end.
    // Empty or overflowing text sets ec and leaves value as it was. A minus sign does parse, hence
    // the test against zero.
    const auto result = std::from_chars(text.data(), end, value);
    return result.ec == std::errc() && result.ptr == end && value >= 0 && value <= limit;
}

// The match is exact and case-sensitive. An unknown name returns false and leaves `style`
// untouched.
bool ReadContent(std::string_view text, ContentStyle& style) {
    struct Name {
        std::string_view name;
        ContentStyle style;
    };
    static constexpr Name kNames[] = {{"markup", ContentStyle::Markup},
                                      {"json", ContentStyle::JsonStylesFirst},
                                      {"json-text-first", ContentStyle::JsonTextFirst},
                                      {"plain", ContentStyle::Plain},
                                      {"mixed", ContentStyle::Mixed}};
    for (const auto& n : kNames) {
        if (n.name == text) {
            style = n.style;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return BadUsage("a mode and a target are needed");
    }
    const std::string_view mode = argv[1];
    const std::string target = argv[2];
    if (mode != "draft" && mode != "root") {
        return BadUsage("unknown mode '" + std::string(mode) + "'");
    }
    const bool root = mode == "root";
    vorlane::gen::RootSpec rootSpec;
    // A reference into rootSpec, so both modes fill the same draft settings: draft mode uses this
    // part alone, root mode passes on the whole spec.
    vorlane::gen::DraftSpec& draft = rootSpec.draft;
    for (int i = 3; i < argc; ++i) {
        const std::string_view option = argv[i];
        const bool draftOnly = option == "--content";
        const bool rootOnly =
            option == "--drafts" || option == "--old-catalog" || option == "--no-subfolders";
        // Tested before the option is applied or its value consumed, so a misplaced option is
        // reported as such even when its value is missing.
        if ((draftOnly && root) || (rootOnly && !root)) {
            return BadUsage("option " + std::string(option) + " does not apply to " +
                            std::string(mode));
        }
        if (option == "--full-styles") {
            draft.fullStyles = true;
        } else if (option == "--old-catalog") {
            rootSpec.oldCatalog = true;
        } else if (option == "--no-subfolders") {
            // The options without a value must be matched before the test for a following
            // argument, or `--no-subfolders` as the last argument would be refused.
            rootSpec.subfolders = false;
        } else if (i + 1 >= argc) {
            return BadUsage("unknown option or missing value at the end: " + std::string(option));
        } else {
            // Steps onto the value, and the loop's own increment then moves past it: with
            // `--tracks 5 --seed 7`, i goes from 3 to 4 here and on to 5 for `--seed`.
            const std::string_view value = argv[++i];
            long long number = 0;
            bool ok = false;
            if (option == "--content") {
                ok = ReadContent(value, draft.content);
            } else if (option == "--tracks") {
                ok = ReadCount(value, 1000, number);
                // Stored before `ok` is tested; a rejected number is never used, because the check
                // after this chain returns first.
                draft.textTracks = static_cast<int>(number);
            } else if (option == "--segments") {
                ok = ReadCount(value, 1000000, number);
                draft.segmentsPerTrack = static_cast<int>(number);
            } else if (option == "--drafts") {
                ok = ReadCount(value, 10000, number);
                rootSpec.drafts = static_cast<int>(number);
            } else if (option == "--seed") {
                // The limit is the largest 32-bit unsigned value, so the cast below loses nothing
                // from an accepted seed.
                ok = ReadCount(value, 0xFFFFFFFFll, number);
                draft.seed = static_cast<std::uint32_t>(number);
                rootSpec.seed = draft.seed;
            } else {
                return BadUsage("unknown option " + std::string(option));
            }
            if (!ok) {
                return BadUsage("bad value '" + std::string(value) + "' for " +
                                std::string(option));
            }
        }
    }
    // Each segment takes one to three kilobytes; refuse what could not fit in memory.
    if (static_cast<long long>(draft.textTracks) * draft.segmentsPerTrack > 2000000) {
        // The separate limits alone would allow 1000 x 1000000 segments. With 1000 tracks, 2000
        // segments each still pass and 2001 do not. The product covers one draft; `--drafts` does
        // not enter it.
        return BadUsage("at most 2000000 segments in all (tracks x segments)");
    }

    // The target might be a real draft or draft root given by mistake: replace nothing.
    std::error_code ec;
    // An existing empty folder is accepted as a root. If is_empty fails it returns false, so a
    // folder that cannot be read counts as occupied and is refused.
    if (vorlane::IsFile(target) ||
        (root && vorlane::IsFolder(target) && !std::filesystem::is_empty(target, ec))) {
        std::fprintf(stderr, "vorlane-gen-draft: %s already exists; not replaced\n",
                     target.c_str());
        return 1;
    }
    if (!root) {
        const std::string json = vorlane::gen::GenerateDraftJson(draft);
        if (!vorlane::WriteFileAtomic(target, json)) {
            std::fprintf(stderr, "vorlane-gen-draft: cannot write %s\n", target.c_str());
            return 1;
        }
        std::printf("wrote %s: %d text tracks x %d segments, %zu bytes\n", target.c_str(),
                    draft.textTracks, draft.segmentsPerTrack, json.size());
        return 0;
    }
    const auto drafts = vorlane::gen::GenerateDraftRoot(target, rootSpec);
    // An empty list means failure only when drafts were asked for; `--drafts 0` goes on and
    // reports zero.
    if (drafts.empty() && rootSpec.drafts > 0) {
        std::fprintf(stderr, "vorlane-gen-draft: cannot write the draft root %s\n", target.c_str());
        return 1;
    }
    std::printf("wrote draft root %s: %zu drafts, %d text tracks x %d segments each\n",
                target.c_str(), drafts.size(), draft.textTracks, draft.segmentsPerTrack);
    // One tab-separated line for each draft, after the summary line, for use by other tools.
    for (const auto& d : drafts) {
        std::printf("%s\t%s\t%lld\n", d.name.c_str(), d.document.c_str(),
                    static_cast<long long>(d.modified));
    }
    return 0;
}
