/*
 * Checks reading and writing of single values in a GBK settings file, where each call works on the
 * file itself. WriteSetting changes or adds one line and leaves the other bytes as they were, and
 * IniDocument reads the same files to show that both agree on the format. They differ on escaped
 * line breaks: ReadSetting returns the escape as text, IniDocument decodes it. Later tests cover
 * failures and writers in several threads.
 */
#include "settings/SettingsFile.h"

#include "settings/IniDocument.h"
#include "support/Files.h"
#include "support/Gbk.h"
#include "support/System.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace vorlane {
namespace {

TEST(WriteSetting, ChangesOnlyTheLineOfTheKeyOrAddsOne) {
    struct Case {
        const char* name;
        std::string before; // bytes on disk
        const char* section;
        const char* key;
        std::string after;
    };
    // Comments, blank lines, a lone LF, bytes that are not GBK and a missing final CR LF must
    // all come back exactly as they were.
    const std::string odd = "; note\r\n\xFF\xFE junk\r\nx=1\nstill x\r\n";
    // \xA1\xA1 is the ideographic space in GBK. The first case keeps the indent and the blank
    // before the =, while all that follows the = is replaced, its leading blank too. With k=1 and
    // k=2 in one section the second line changes, because the last value wins on reading and a
    // change to the first would have no effect. `[a` opens no section, so the k=2 below it still
    // belongs to b and a new [a] is appended.
    const Case cases[] = {
        {"an existing key keeps its line up to the =",
         odd + "[a]\r\n \xA1\xA1k = old\r\n\r\n[b]\r\nk=1", "a", "k",
         odd + "[a]\r\n \xA1\xA1k =new\r\n\r\n[b]\r\nk=1"},
        {"a new key goes after the last line of its section, before blank lines",
         odd + "[a]\r\nk=1\r\n; c\r\n\r\n[b]\r\nj=2\r\n", "a", "n",
         odd + "[a]\r\nk=1\r\n; c\r\nn=new\r\n\r\n[b]\r\nj=2\r\n"},
        {"a new key at the end of the file ends the old last line", "[a]\r\nk=1", "a", "n",
         "[a]\r\nk=1\r\nn=new\r\n"},
        {"a missing section is appended", odd + "[a]\r\nk=1", "b", "n",
         odd + "[a]\r\nk=1\r\n[b]\r\nn=new\r\n"},
        {"an empty file gets the section", "", "a", "n", "[a]\r\nn=new\r\n"},
        {"a repeated section grows at its last part", "[a]\r\nk=1\r\n[b]\r\n[a]\r\nj=2\r\n[c]\r\n",
         "a", "n", "[a]\r\nk=1\r\n[b]\r\n[a]\r\nj=2\r\nn=new\r\n[c]\r\n"},
        {"a repeated key changes where its value is read from", "[a]\r\nk=1\r\nk=2\r\n", "a", "k",
         "[a]\r\nk=1\r\nk=new\r\n"},
        {"keys outside the section are not the key", "k=0\r\n[b]\r\nk=1\r\n[a\r\nk=2\r\n", "a", "k",
         "k=0\r\n[b]\r\nk=1\r\n[a\r\nk=2\r\n[a]\r\nk=new\r\n"},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string path = dir / "config";
        test::WriteAll(path, c.before);
        ASSERT_TRUE(WriteSetting(path, c.section, c.key, "new")) << c.name;
        EXPECT_EQ(test::ReadAll(path), c.after) << c.name;
        // Reading back shows that the changed line is also the one that counts among duplicates
        // and odd bytes.
        EXPECT_EQ(ReadSetting(path, c.section, c.key, "def"), "new") << c.name;
    }
}

TEST(WriteSetting, CreatesTheFileInGbkAndBothReadersSeeTheValue) {
    test::TempDir dir;
    const std::string path = dir / "config";
    ASSERT_TRUE(WriteSetting(path, "读取", "路径", "D:\\剪映"));
    // The second write must find the section the first one made and add to it, not open another.
    ASSERT_TRUE(WriteSetting(path, "读取", "锁定", BoolText(false)));
    // Spelled out in bytes, so that an error in the GBK conversion cannot cancel itself out.
    EXPECT_EQ(test::ReadAll(path), "[\xB6\xC1\xC8\xA1]\r\n\xC2\xB7\xBE\xB6=D:\\\xBC\xF4\xD3\xB3\r\n"
                                   "\xCB\xF8\xB6\xA8=\xBC\xD9\r\n");
    EXPECT_EQ(ReadSetting(path, "读取", "路径", ""), "D:\\剪映");
    IniDocument doc;
    ASSERT_TRUE(doc.LoadFile(path));
    EXPECT_EQ(doc.ReadValue("读取", "锁定", ""), "假");
}

TEST(ReadSetting, GivesTheDefaultWhenFileSectionOrKeyIsMissing) {
    test::TempDir dir;
    const std::string path = dir / "config";
    // A missing file is no error for a reader and gives the default, just as a missing key does.
    EXPECT_EQ(ReadSetting(path, "读取", "读取时隔", "2"), "2");
    test::WriteAll(path, TextToGbk("[读取]\r\n读取时隔=\r\n模式=1\r\n"));
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // The default stands for absence only: `读取时隔=` is there and gives an empty string. 模式 exists
    // under 读取 alone, so asking for it under 保存 shows that the section counts.
    const Case cases[] = {
        {"读取", "模式", "1"},   {"读取", "读取时隔", ""}, {"读取", "路径", "def"},
        {"保存", "模式", "def"}, {"", "模式", "def"},      {"读取", "", "def"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadSetting(path, c.section, c.key, "def"), c.expected)
            << c.section << "/" << c.key;
    }
}

TEST(ReadSetting, CutsLongValuesToWholeCharactersWithin10239GbkBytes) {
    test::TempDir dir;
    const std::string path = dir / "config";
    // Exactly at the limit. One more letter is cut off, and after 10238 letters the two bytes of 中
    // would end at 10240, so the character goes whole and 10238 bytes remain. Keeping its first
    // byte would leave half a character.
    const std::string fits(10239, 'a');
    const std::string oneOver = fits + "b";
    const std::string splitsAChar = std::string(10238, 'a') + "中文";
    ASSERT_TRUE(WriteSetting(path, "s", "fits", fits));
    ASSERT_TRUE(WriteSetting(path, "s", "over", oneOver));
    ASSERT_TRUE(WriteSetting(path, "s", "split", splitsAChar));
    EXPECT_EQ(ReadSetting(path, "s", "fits", ""), fits);
    EXPECT_EQ(ReadSetting(path, "s", "over", ""), fits);
    EXPECT_EQ(ReadSetting(path, "s", "split", ""), std::string(10238, 'a'));
}

TEST(WriteSetting, RefusesNamesAndEscapesValuesThatWouldAddLines) {
    test::TempDir dir;
    const std::string path = dir / "config";
    // `a\r\n[b` would write a second header, `k=v` would read back as the key k, and `[x]` as a
    // header, with or without blanks in front.
    const std::pair<const char*, const char*> refused[] = {
        {"", "k"},    {"a]", "k"},  {"a\r\n[b", "k"}, {"a", ""},
        {"a", "k=v"}, {"a", "k\n"}, {"a", "[x]"},     {"a", "  [x]"},
    };
    for (const auto& [section, key] : refused) {
        EXPECT_FALSE(WriteSetting(path, section, key, "v")) << section << "/" << key;
    }
    // Names are refused before anything is created on disk.
    EXPECT_FALSE(IsFile(path));

    // CR LF, a lone CR and a lone LF each become the same escape. `evil=1` thus stays inside the
    // value of k, and no section b comes into being.
    ASSERT_TRUE(WriteSetting(path, "a", "k", "x\r\n[b]\r\nevil=1\rcr\nlf"));
    EXPECT_EQ(test::ReadAll(path), "[a]\r\nk=x{\\r\\n}[b]{\\r\\n}evil=1{\\r\\n}cr{\\r\\n}lf\r\n");
    EXPECT_EQ(ReadSetting(path, "b", "evil", "none"), "none");
    EXPECT_EQ(ReadSetting(path, "a", "k", ""), "x{\\r\\n}[b]{\\r\\n}evil=1{\\r\\n}cr{\\r\\n}lf");
    IniDocument doc;
    doc.LoadFile(path);
    // Every escape decodes to CR LF, so the lone CR and the lone LF come back as CR LF and not as
    // they were typed.
    EXPECT_EQ(doc.ReadValue("a", "k", ""), "x\r\n[b]\r\nevil=1\r\ncr\r\nlf");
}

TEST(WriteSetting, NamesGbkLacksAreFoundAgainInsteadOfAddedTwice) {
    test::TempDir dir;
    const std::string path = dir / "config";
    ASSERT_TRUE(WriteSetting(path, "a", "k😀", "1"));
    // The emoji has no GBK form and is stored as `?`. The name has to be compared in its stored
    // form, since the UTF-8 name would never match `k?` and each write would add another line.
    ASSERT_TRUE(WriteSetting(path, "a", "k😀", "2"));
    EXPECT_EQ(test::ReadAll(path), "[a]\r\nk?=2\r\n");
    EXPECT_EQ(ReadSetting(path, "a", "k😀", ""), "2");
}

TEST(WriteSetting, FailsAndKeepsTheFileWhenItCannotBeReadOrReplaced) {
    test::TempDir dir;
    EXPECT_FALSE(WriteSetting(dir.path(), "a", "k", "v"));
    EXPECT_FALSE(WriteSetting(dir / "missing-folder/config", "a", "k", "v"));
    // What follows depends on file modes being enforced, which does not hold for root, for
    // example.
    VORLANE_REQUIRE_DENYING_PERMISSIONS();
    const std::string path = dir / "config";
    test::WriteAll(path, "[a]\r\nk=1\r\n");
    // Mode 0200 allows writing but not reading. A writer that took the unreadable file for an
    // empty one would replace it and lose k=1.
    sys::SetMode(path, 0200);
    EXPECT_FALSE(WriteSetting(path, "a", "j", "2"));
    // Made readable again so that the content can be compared.
    sys::SetMode(path, 0600);
    EXPECT_EQ(test::ReadAll(path), "[a]\r\nk=1\r\n");
}

TEST(WriteSetting, ConcurrentWritersAndSaveSectionLoseNoKey) {
    test::TempDir dir;
    const std::string path = dir / "config";
    constexpr int kThreads = 6;
    constexpr int kKeys = 20;
    IniDocument rules;
    rules.WriteValue("修改", "默认", "1||a||b");
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k) {
                // t % 2 puts three threads on each of two sections, so writers meet within a
                // section and across sections. The thread number in the key keeps all 120 keys
                // distinct.
                EXPECT_TRUE(WriteSetting(path, "s" + std::to_string(t % 2), //
                                         "k" + std::to_string(t) + "_" + std::to_string(k),
                                         std::to_string(k)));
            }
        });
    }
    // Rewrites its own section while the others add keys. If reading and replacing the file were
    // not one step towards the other writers, a save based on an older copy would wipe out keys
    // added in between.
    threads.emplace_back([&] {
        for (int i = 0; i < kKeys; ++i) {
            EXPECT_TRUE(rules.SaveSection(path, "修改"));
        }
    });
    for (auto& thread : threads) {
        thread.join();
    }
    IniDocument doc;
    ASSERT_TRUE(doc.LoadFile(path));
    // The count finds missing or extra keys, and the loop after it finds wrong values.
    EXPECT_EQ(doc.ListKeys("s0").size() + doc.ListKeys("s1").size(),
              static_cast<std::size_t>(kThreads * kKeys));
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "k" + std::to_string(t) + "_" + std::to_string(k);
            EXPECT_EQ(doc.ReadValue("s" + std::to_string(t % 2), key, ""), std::to_string(k))
                << key;
        }
    }
    EXPECT_EQ(doc.ReadValue("修改", "默认", ""), "1||a||b");
}

TEST(Settings, BooleansAndTheConfigPath) {
    // Only the exact text 假 is false. An empty string and 假 with a blank behind it both count as
    // ticked, so the comparison must not trim.
    EXPECT_TRUE(IsTicked("真"));
    EXPECT_TRUE(IsTicked(""));
    EXPECT_TRUE(IsTicked("假 "));
    EXPECT_FALSE(IsTicked("假"));
    EXPECT_EQ(BoolText(true), "真");
    EXPECT_EQ(BoolText(false), "假");
}

} // namespace
} // namespace vorlane
