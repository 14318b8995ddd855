/*
 * Drives the command line program through a table of argument strings and checks three things for
 * each row: the exit code, a phrase on standard error, and whether anything was written. The
 * inputs are prepared once in a temporary folder and shared by all rows, so each row first removes
 * the export target and takes a new copy of the good draft's text to compare with.
 */
#include "TestSupport.h"
#include "draftgen/DraftGenerator.h"
#include "support/Files.h"
#include "support/Gbk.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vorlane {
namespace {

using test::ShellQuote;

// Every command over a good, a damaged, an encrypted (or, for subtitle files, cue-less) and a
// missing input: a command that cannot read its input exits 1 with the reader's words and
// writes nothing; one that wrote nothing never exits 0.
TEST(CliExitCodes, EveryCommandOverEveryKindOfInput) {
    test::TempDir dir;
    const std::string good = gen::GenerateDraftJson(gen::DraftSpec{});
    test::WriteAll(dir / "good/draft_content.json", good);
    // Cut off in the middle of a string, so it cannot be parsed as JSON.
    test::WriteAll(dir / "damaged/draft_content.json", R"({"tracks":[{"type":"te)");
    test::WriteAll(dir / "encrypted/draft_content.json",
                   "h4g8XOe61B0b0IMRMLzcc3jJ8IBRca+gm4ja8tX5");
    // The folder exists but holds no draft_content.json: what is missing is the file itself.
    std::filesystem::create_directories(dir / "missing");
    // The text is stored as GBK, which the reader has to detect; the expected message for this
    // file names that encoding.
    test::WriteAll(dir / "good.srt",
                   "1\r\n00:00:01,000 --> 00:00:02,000\r\n" + TextToGbk("你好世界") + "\r\n");
    // The byte 0xFF cannot begin a character in UTF-8 or in GBK, so the cue has a proper time line
    // but text that cannot be decoded.
    test::WriteAll(dir / "damaged.srt", "1\r\n00:00:01,000 --> 00:00:02,000\r\n\xFF\x81\r\n");
    test::WriteAll(dir / "cueless.srt", "h4g8XOe61B0b0IMRMLzcc3jJ8IBRca+gm4ja8tX5\n");
    std::filesystem::create_directories(dir / "backups");
    test::WriteAll(dir / "damaged root/root_meta_info.json", R"({"all_draft_store":[{"dra)");

    const auto draft = [&](const char* kind) {
        return ShellQuote(dir / (std::string(kind) + "/draft_content.json"));
    };
    const auto srt = [&](const char* kind) {
        return ShellQuote(dir / (std::string(kind) + ".srt"));
    };
    const std::string out = dir / "out.srt";
    const std::string backups = " --backup-dir " + ShellQuote(dir / "backups");

    struct Case {
        std::string args;
        int exitCode;
        const char* words; // in stderr
        bool writes;       // out.srt or the good draft written
    };
    // The overwrite that succeeds changes the good draft, so it stands after the rows that read or
    // export that draft. Moved up, it would hand them a different input.
    const Case cases[] = {
        {"read " + draft("good"), 0, "解析成功", false},
        {"read " + draft("damaged"), 1, "草稿已损坏，无法读取", false},
        {"read " + draft("encrypted"), 1, "草稿已加密，无法读取", false},
        {"read " + draft("missing"), 1, "cannot read", false},

        {"export " + draft("good") + " --format srt --out " + ShellQuote(out), 0, "解析成功", true},
        {"export " + draft("damaged") + " --format srt --out " + ShellQuote(out), 1,
         "草稿已损坏，无法读取", false},
        {"export " + draft("encrypted") + " --format srt --out " + ShellQuote(out), 1,
         "草稿已加密，无法读取", false},
        {"export " + draft("missing") + " --format srt --out " + ShellQuote(out), 1, "cannot read",
         false},

        {"export " + srt("good") + " --format srt --out " + ShellQuote(out), 0,
         "文件：good  解析成功！(GBK)", true},
        {"export " + srt("damaged") + " --format srt --out " + ShellQuote(out), 1,
         "文件：damaged  无法识别文件的文字编码，未导入！", false},
        {"export " + srt("cueless") + " --format srt --out " + ShellQuote(out), 1,
         "文件：cueless  未找到字幕，未导入！", false},
        {"export " + srt("missing") + " --format srt --out " + ShellQuote(out), 1, "cannot read",
         false},

        {"overwrite " + draft("damaged") + " --srt " + srt("good") + backups, 1,
         "草稿已损坏，无法读取", false},
        {"overwrite " + draft("encrypted") + " --srt " + srt("good") + backups, 1,
         "草稿已加密，无法读取", false},
        {"overwrite " + draft("missing") + " --srt " + srt("good") + backups, 1, "cannot read",
         false},
        {"overwrite " + draft("good") + " --srt " + srt("damaged") + backups, 1,
         "无法识别文件的文字编码", false},
        {"overwrite " + draft("good") + " --srt " + srt("cueless") + backups, 1, "未找到字幕",
         false},
        {"overwrite " + draft("good") + " --srt " + srt("missing") + backups, 1, "cannot read",
         false},
        {"overwrite " + draft("good") + " --srt " + srt("good") + backups, 0, "覆写成功(仅写入)！",
         true},

        {"restore " + draft("missing") + backups, 1, "no backup", false},
        {"catalog " + ShellQuote(dir / "good"), 0, "", false},
        {"catalog " + ShellQuote(dir / "damaged root"), 1, "cannot read the catalog", false},
        {"catalog " + ShellQuote(dir / "no such root"), 1, "no such folder", false},
    };
    for (const auto& c : cases) {
        // Removes what an earlier export left behind; otherwise a later row that writes nothing
        // would seem to have written.
        DeleteFileAt(out);
        // Read again for each row, so a change made by one row is not counted against the next.
        const std::string before = test::ReadAll(dir / "good/draft_content.json");
        std::string stdoutText, stderrText;
        EXPECT_EQ(test::RunCli(c.args, &stdoutText, &stderrText), c.exitCode) << c.args;
        // An empty phrase is found in any text, so for the row that lists the good folder this
        // line checks nothing and only the exit code and the writes count.
        EXPECT_NE(stderrText.find(c.words), std::string::npos) << c.args << "\n" << stderrText;
        // There are two places a command could write: export creates out.srt, and overwrite
        // changes the draft in place. Either one counts.
        const bool wrote = IsFile(out) || test::ReadAll(dir / "good/draft_content.json") != before;
        EXPECT_EQ(wrote, c.writes) << c.args;
    }
}

} // namespace
} // namespace vorlane
