/*
 * Checks that a pressed hotkey ends in the right effect and no other. The fixture stores settings,
 * loads them so that slots and text rows register with a fake platform, and passes the fake's
 * presses to OnHotkey by id. A slot's id leads to one call on the recording commands, a text row's
 * id to text typed on the fake, and an id nobody holds to neither.
 */
#include "hotkeys/HotkeyDispatcher.h"

#include "hotkeys/HotkeyCommands.h"
#include "hotkeys/HotkeySettings.h"
#include "platform/fake/FakeHotkeyPlatform.h"
#include "settings/SettingsFile.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// Appends the name of the called command to calls, so a test can compare which commands ran, how
// often and in what order.
class RecordingCommands final : public HotkeyCommands {
public:
    void MergeDown() override { calls.push_back("MergeDown"); }
    void SplitHalf() override { calls.push_back("SplitHalf"); }
    void DeleteRow() override { calls.push_back("DeleteRow"); }
    void Save() override { calls.push_back("Save"); }
    void SaveAs() override { calls.push_back("SaveAs"); }
    void ShowBatchWindow() override { calls.push_back("ShowBatchWindow"); }
    void ShowHotkeyWindow() override { calls.push_back("ShowHotkeyWindow"); }
    void NextTrack() override { calls.push_back("NextTrack"); }
    void PreviousTrack() override { calls.push_back("PreviousTrack"); }

    std::vector<std::string> calls;
};

class HotkeyDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both values must be in the file before Initialize, which reads them and registers at
        // once; the tests need live ids from the start.
        ASSERT_TRUE(WriteSetting(config, "快捷", "打开后注册", "真"));
        ASSERT_TRUE(
            WriteSetting(config, "快捷", "文本", "1||Ctrl+ H||（hh）(/*)1||Ctrl+ J||中文 snippet"));
        platform.SetPressHandler([this](int id) { dispatcher.OnHotkey(id); });
        platform.SetWindowUnderPointer(0x2a);
        settings.Initialize();
    }

    test::TempDir dir;
    std::string config = dir / "config";
    // Declared before settings and dispatcher, which are built from it, so it outlives both.
    FakeHotkeyPlatform platform;
    HotkeySettings settings{platform, config};
    RecordingCommands commands;
    HotkeyDispatcher dispatcher{settings, commands, platform};
};

TEST_F(HotkeyDispatcherTest, EachSlotRunsItsCommand) {
    struct Case {
        KeyCombo keys;
        const char* command;
    };
    // Modifiers add up from 1 for Ctrl, 2 for Shift and 4 for Alt, so {5, 'X'} is Ctrl+ Alt+ X.
    // The entries follow slots 1 to 9 with their default keys.
    const Case cases[] = {
        {{1, 32}, "MergeDown"},         {{3, 32}, "SplitHalf"},
        {{0, 46}, "DeleteRow"},         {{1, 'S'}, "Save"},
        {{3, 'S'}, "SaveAs"},           {{5, 'X'}, "ShowBatchWindow"},
        {{5, 'K'}, "ShowHotkeyWindow"}, {{0, 33}, "NextTrack"},
        {{0, 34}, "PreviousTrack"},
    };
    for (const Case& c : cases) {
        commands.calls.clear();
        ASSERT_TRUE(platform.PressKeys(c.keys.modifiers, c.keys.keyCode)) << c.command;
        EXPECT_EQ(commands.calls, std::vector<std::string>{c.command});
    }
    EXPECT_TRUE(platform.typed().empty());
}

TEST_F(HotkeyDispatcherTest, ATextHotkeyTypesItsSnippetIntoTheWindowUnderThePointer) {
    ASSERT_TRUE(platform.PressKeys(1, 'H'));
    ASSERT_TRUE(platform.PressKeys(1, 'J'));
    ASSERT_EQ(platform.typed().size(), 2u);
    EXPECT_EQ(platform.typed()[0].window, 0x2au);
    EXPECT_EQ(platform.typed()[0].text, "（hh）");
    EXPECT_EQ(platform.typed()[1].text, "中文 snippet");
    EXPECT_TRUE(commands.calls.empty());
}

TEST_F(HotkeyDispatcherTest, RevokedAndUnknownIdsDoNothing) {
    // The ids are read first, because revoking resets the stored ones to 0.
    const int rowId = settings.TextRows()[0].id;
    const int slotId = settings.Slot(1).registeredId;
    settings.RevokeTextHotkeys();
    settings.OnSlotKey(1, 8, 0);
    settings.OnSlotKey(1, 13, 0);
    EXPECT_FALSE(dispatcher.OnHotkey(rowId));
    EXPECT_FALSE(dispatcher.OnHotkey(slotId));
    EXPECT_FALSE(dispatcher.OnHotkey(0)) << "0 is the id of every slot without a hotkey";
    EXPECT_FALSE(dispatcher.OnHotkey(9999));
    EXPECT_TRUE(commands.calls.empty());
    EXPECT_TRUE(platform.typed().empty());
}

} // namespace
} // namespace vorlane
