/*
 * Exercises the hotkey settings against a fake platform and a config file in a temporary folder.
 * Keys typed into a slot change its box text, Enter registers what the box names, and text rows
 * are registered or revoked as a group by their check marks. On the fake, registrations() is the
 * log of requests, refused ones included, while activeCount() tells how many are held now, so the
 * two often differ. Many tests store values first and call Initialize afterwards, since that is
 * when the file is read.
 */
#include "hotkeys/HotkeySettings.h"

#include "platform/fake/FakeHotkeyPlatform.h"
#include "settings/SettingsFile.h"
#include "support/Files.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

constexpr int kCtrl = 1;
constexpr int kShift = 2;
constexpr int kBackspace = 8;

class HotkeySettingsTest : public ::testing::Test {
protected:
    std::string Stored(std::string_view key) {
        // The fallback tells a key that is absent from one stored with an empty value; the two
        // load differently for the text rows.
        return ReadSetting(config, "快捷", key, "<missing>");
    }
    void Store(std::string_view key, std::string_view value) {
        // A failed ASSERT leaves only this helper, so the calling test would still run on.
        ASSERT_TRUE(WriteSetting(config, "快捷", key, value));
    }
    // The slot registered with the key name through its box, as the user does it.
    void TypeAndEnter(int slot, int key, int state) {
        // The first call only puts the key's name in the box; key 13 is Enter, which registers
        // what the box then holds.
        settings.OnSlotKey(slot, key, state);
        settings.OnSlotKey(slot, 13, 0);
    }

    test::TempDir dir;
    std::string config = dir / "config";
    FakeHotkeyPlatform platform;
    HotkeySettings settings{platform, config};
};

TEST_F(HotkeySettingsTest, StartsFromTheDefaultsWhenNothingIsStored) {
    settings.Initialize();
    // Slots count from 1 and this array from 0, hence the slot - 1 below.
    const char* reference[] = {"Ctrl+ Space",    "Ctrl+ Shift+ Space", "Delete",       "Ctrl+ S",
                               "Ctrl+ Shift+ S", "Ctrl+ Alt+ X",       "Ctrl+ Alt+ K", "PageUp",
                               "PageDown"};
    for (int slot = 1; slot <= 9; ++slot) {
        EXPECT_EQ(settings.Slot(slot).boxText, reference[slot - 1]) << slot;
        EXPECT_EQ(settings.Slot(slot).registeredId, 0) << slot;
        EXPECT_FALSE(settings.Slot(slot).ticked) << slot;
    }
    ASSERT_EQ(settings.TextRows().size(), 1u);
    const TextHotkeyRow& row = settings.TextRows()[0];
    EXPECT_TRUE(row.checked);
    EXPECT_EQ(row.keyName, "Ctrl+ H");
    EXPECT_EQ(row.snippet, "（hh）");
    // 72 is the code of H, so the combo was parsed from the key name and not merely stored beside
    // it.
    EXPECT_EQ(row.combo, (KeyCombo{kCtrl, 72}));
    EXPECT_EQ(row.id, 0);
    EXPECT_EQ(row.status, "");
    EXPECT_TRUE(settings.noPromptOnClose());
    EXPECT_FALSE(settings.registerOnStart());
    EXPECT_TRUE(platform.registrations().empty());
    EXPECT_FALSE(IsFile(config)) << "reading must not create the file";
}

TEST_F(HotkeySettingsTest, RegistersEverythingAtStartOnlyWhenAskedExactlyWithTrue) {
    // None of these equals 真, the one value that turns the option on; even "true" leaves it off.
    for (const char* stored : {"1", "假", "true"}) {
        Store("打开后注册", stored);
        // A new platform and settings object per round keep one value's result from leaking into
        // the next.
        FakeHotkeyPlatform quiet;
        HotkeySettings other(quiet, config);
        other.Initialize();
        EXPECT_FALSE(other.registerOnStart()) << stored;
        EXPECT_TRUE(quiet.registrations().empty()) << stored;
    }
    Store("打开后注册", "真");
    // Ctrl+ S is the default key of slot 4, so exactly that slot fails below. Its request is still
    // logged, which is why ten are counted although nine succeed.
    platform.Refuse(kCtrl, 'S');
    settings.Initialize();
    EXPECT_TRUE(settings.registerOnStart());
    EXPECT_EQ(platform.registrations().size(), 10u); // nine slots and the one text row
    for (int slot = 1; slot <= 9; ++slot) {
        EXPECT_EQ(settings.Slot(slot).ticked, slot != 4) << slot;
    }
    EXPECT_EQ(settings.Slot(2).registeredName, "Ctrl+ Shift+ Space");
    EXPECT_EQ(settings.Slot(4).registeredName, "");
    EXPECT_EQ(settings.TextRows()[0].status, "注册成功");
    EXPECT_TRUE(platform.IsRegistered(settings.TextRows()[0].id));
}

TEST_F(HotkeySettingsTest, NoPromptOptionIsOnUnlessStoredAsFalse) {
    // The opposite rule to registering at start: this option is on by default and only the exact 假
    // turns it off, so "0" leaves it on.
    Store("无提示窗口", "0");
    settings.Initialize();
    EXPECT_TRUE(settings.noPromptOnClose());
    Store("无提示窗口", "假");
    settings.Initialize();
    EXPECT_FALSE(settings.noPromptOnClose());
}

TEST_F(HotkeySettingsTest, OptionsAreWrittenTheMomentTheyChange) {
    // No SaveHotkeySettings call follows; the setters themselves write to the file, and they do so
    // without a prior Initialize.
    settings.SetNoPromptOnClose(false);
    settings.SetRegisterOnStart(true);
    EXPECT_EQ(Stored("无提示窗口"), "假");
    EXPECT_EQ(Stored("打开后注册"), "真");
    settings.SetRegisterOnStart(false);
    EXPECT_EQ(Stored("打开后注册"), "假");
}

TEST_F(HotkeySettingsTest, TypingAKeyShowsItsNameAndEnterRegistersIt) {
    settings.Initialize();
    // The state is still 0 when Ctrl itself goes down, so the prefix comes from key code 17. The
    // next call has state 1 | 2 = 3 and replaces the box text instead of adding to it.
    settings.OnSlotKey(5, 17, 0); // Ctrl goes down first
    EXPECT_EQ(settings.Slot(5).boxText, "Ctrl+ ");
    settings.OnSlotKey(5, 'S', kCtrl | kShift);
    EXPECT_EQ(settings.Slot(5).boxText, "Ctrl+ Shift+ S");
    EXPECT_FALSE(settings.Slot(5).ticked);
    EXPECT_TRUE(platform.registrations().empty());
    // Typing into a slot moves the preset to Custom, even when the typed name equals the slot's
    // default, as it does here.
    EXPECT_EQ(settings.preset(), KeyPreset::Custom);

    settings.OnSlotKey(5, 13, 0);
    ASSERT_EQ(platform.registrations().size(), 1u);
    EXPECT_EQ(platform.registrations()[0].modifiers, 3);
    EXPECT_EQ(platform.registrations()[0].keyCode, 'S');
    EXPECT_TRUE(settings.Slot(5).ticked);
    EXPECT_EQ(settings.Slot(5).registeredName, "Ctrl+ Shift+ S");
    EXPECT_TRUE(platform.IsRegistered(settings.Slot(5).registeredId));
    EXPECT_EQ(settings.Slot(5).boxText, "Ctrl+ Shift+ S") << "Enter is no key name";
}

TEST_F(HotkeySettingsTest, BackspaceThenEnterRevokes) {
    settings.Initialize();
    TypeAndEnter(5, 'S', kCtrl | kShift);
    const int id = settings.Slot(5).registeredId;

    // Backspace has no key name, so the box shows 无. The held key is freed by this change alone,
    // before Enter.
    settings.OnSlotKey(5, kBackspace, 0);
    EXPECT_EQ(settings.Slot(5).boxText, "无");
    EXPECT_FALSE(platform.IsRegistered(id));
    EXPECT_FALSE(settings.Slot(5).ticked);

    settings.OnSlotKey(5, 13, 0);
    EXPECT_EQ(settings.Slot(5).registeredId, 0);
    EXPECT_FALSE(settings.Slot(5).ticked);
    // The one logged request is the earlier Ctrl+ Shift+ S; freeing a key does not shorten the
    // log.
    EXPECT_EQ(platform.registrations().size(), 1u) << "nothing is registered for 无";
    EXPECT_EQ(platform.activeCount(), 0u);
}

TEST_F(HotkeySettingsTest, ThePreviouslyRegisteredKeyIsRegisteredAgainAtOnce) {
    settings.Initialize();
    TypeAndEnter(4, 'S', kCtrl);
    const int first = settings.Slot(4).registeredId;

    // Changing the box frees Ctrl+ S but keeps it as registeredName, which the next step depends
    // on.
    settings.OnSlotKey(4, 'D', kCtrl);
    EXPECT_EQ(settings.Slot(4).boxText, "Ctrl+ D");
    EXPECT_FALSE(platform.IsRegistered(first));
    EXPECT_FALSE(settings.Slot(4).ticked);
    EXPECT_EQ(settings.Slot(4).registeredName, "Ctrl+ S");

    // No Enter is needed here: the typed name equals registeredName, so the slot registers at once
    // and gets a new id. The old id stays dead.
    settings.OnSlotKey(4, 'S', kCtrl);
    EXPECT_TRUE(settings.Slot(4).ticked);
    EXPECT_NE(settings.Slot(4).registeredId, first);
    EXPECT_TRUE(platform.IsRegistered(settings.Slot(4).registeredId));
    EXPECT_EQ(platform.activeCount(), 1u);
}

TEST_F(HotkeySettingsTest, ARefusedOrKeylessRegistrationLeavesTheTickClear) {
    settings.Initialize();
    TypeAndEnter(1, 'Q', kCtrl);
    ASSERT_TRUE(settings.Slot(1).ticked);

    platform.Refuse(kCtrl, 'W');
    // Typing W already frees Ctrl+ Q, so after the refusal the slot holds nothing, while
    // registeredName still names the last success.
    TypeAndEnter(1, 'W', kCtrl);
    EXPECT_FALSE(settings.Slot(1).ticked);
    EXPECT_EQ(settings.Slot(1).registeredId, 0);
    EXPECT_EQ(settings.Slot(1).registeredName, "Ctrl+ Q") << "only a success names the key";
    EXPECT_EQ(platform.activeCount(), 0u);

    // A modifier alone has no key: it is refused without asking the system.
    const std::size_t asked = platform.registrations().size();
    TypeAndEnter(2, 17, 0);
    EXPECT_EQ(settings.Slot(2).boxText, "Ctrl+ ");
    EXPECT_FALSE(settings.Slot(2).ticked);
    EXPECT_EQ(platform.registrations().size(), asked);

    // A second slot cannot hold a key the first one holds.
    TypeAndEnter(3, 'Q', kCtrl);
    // Slot 3 could take Ctrl+ Q because slot 1 gave it up above; slot 6 asks while slot 3 still
    // holds it and is refused.
    TypeAndEnter(6, 'Q', kCtrl);
    EXPECT_TRUE(settings.Slot(3).ticked);
    EXPECT_FALSE(settings.Slot(6).ticked);
}

TEST_F(HotkeySettingsTest, RegisterAllSlotsFreesOldRegistrationsAndSkipsNoHotkey) {
    // Three pieces fill slots 1 to 3 and the other six become 无. Only slots 1 and 3 name a key,
    // hence the two requests counted below.
    Store("其他", "Ctrl+ Q|无|Delete");
    settings.Initialize();
    settings.RegisterAllSlots();
    const int firstQ = settings.Slot(1).registeredId;
    EXPECT_TRUE(settings.Slot(1).ticked);
    EXPECT_FALSE(settings.Slot(2).ticked);
    EXPECT_TRUE(settings.Slot(3).ticked);
    EXPECT_EQ(platform.registrations().size(), 2u);

    // Old ids have to be freed before new ones are requested, or each slot would be refused by its
    // own earlier registration.
    settings.RegisterAllSlots();
    EXPECT_TRUE(settings.Slot(1).ticked) << "its own old registration must not block it";
    EXPECT_FALSE(platform.IsRegistered(firstQ));
    EXPECT_EQ(platform.activeCount(), 2u);
}

TEST_F(HotkeySettingsTest, NoHotkeyFreesARegistrationStillHeld) {
    // Slot 1 registered; then the stored settings come back with 无 in its box.
    settings.Initialize();
    TypeAndEnter(1, 'Q', kCtrl);
    const int id = settings.Slot(1).registeredId;
    // Reloading changes the box to 无 while slot 1 still holds Ctrl+ Q. Box text and registration
    // can therefore disagree, and confirming 无 has to free the id, not merely skip registering.
    Store("其他", "无");
    settings.LoadHotkeySettings();
    EXPECT_EQ(settings.Slot(1).registeredId, id) << "loading keeps slot registrations";

    settings.OnSlotKey(1, 13, 0);
    EXPECT_FALSE(platform.IsRegistered(id));
    EXPECT_EQ(settings.Slot(1).registeredId, 0);

    // The same mismatch for slot 2, this time resolved by RegisterAllSlots instead of Enter.
    TypeAndEnter(2, 'W', kCtrl);
    Store("其他", "无|无");
    settings.LoadHotkeySettings();
    settings.RegisterAllSlots();
    EXPECT_EQ(platform.activeCount(), 0u);
}

TEST_F(HotkeySettingsTest, ReferencePresetRewritesSlotsOneToSeven) {
    Store("其他", "A|B|C|D|E|F|G|H|I");
    settings.Initialize();
    settings.OnSlotKey(1, 'Z', 0);
    EXPECT_EQ(settings.preset(), KeyPreset::Custom);
    // Choosing Custom rewrites no box, so the typed Z stays.
    settings.ChoosePreset(KeyPreset::Custom);
    EXPECT_EQ(settings.Slot(1).boxText, "Z");

    // Slots 8 and 9 lie outside the preset and keep the stored H and I. Choosing a preset
    // registers nothing.
    settings.ChoosePreset(KeyPreset::Reference);
    EXPECT_EQ(settings.Slot(1).boxText, "Ctrl+ Space");
    EXPECT_EQ(settings.Slot(3).boxText, "Delete");
    EXPECT_EQ(settings.Slot(7).boxText, "Ctrl+ Alt+ K");
    EXPECT_EQ(settings.Slot(8).boxText, "H");
    EXPECT_EQ(settings.Slot(9).boxText, "I");
    EXPECT_TRUE(platform.registrations().empty());
}

TEST_F(HotkeySettingsTest, AddingATextHotkeyNeedsASnippetAndANewKeyName) {
    // A stored empty text means no rows; with the key absent, Initialize would supply the default
    // Ctrl+ H row.
    Store("文本", "");
    settings.Initialize();
    EXPECT_TRUE(settings.TextRows().empty());
    settings.OnTextKeyBoxKey('T', kCtrl | kShift);
    EXPECT_EQ(settings.TextKeyBox(), "Ctrl+ Shift+ T");
    EXPECT_FALSE(settings.AddTextHotkey(""));
    ASSERT_TRUE(settings.AddTextHotkey("你好"));
    // The key name alone decides whether a row is a duplicate, so a different snippet does not
    // help.
    EXPECT_FALSE(settings.AddTextHotkey("other")) << "the key name is taken";

    ASSERT_EQ(settings.TextRows().size(), 1u);
    const TextHotkeyRow& row = settings.TextRows()[0];
    // A new row starts unchecked and unregistered, so RegisterTextHotkeys passes over it until it
    // is checked.
    EXPECT_FALSE(row.checked);
    EXPECT_EQ(row.keyName, "Ctrl+ Shift+ T");
    EXPECT_EQ(row.snippet, "你好");
    EXPECT_EQ(row.combo, (KeyCombo{3, 'T'}));
    EXPECT_EQ(row.id, 0);
    EXPECT_TRUE(platform.registrations().empty());

    settings.OnTextKeyBoxKey(13, 0); // Enter is just a key here
    EXPECT_EQ(settings.TextKeyBox(), "无");
}

TEST_F(HotkeySettingsTest, RegisterAndRevokeTouchOnlyCheckedRows) {
    // One row per case: accepted, unchecked, refused by the platform, and a modifier without a
    // key. Only the first and third reach the platform, which makes two requests.
    Store("文本", "1||Ctrl+ H||a(/*)0||Ctrl+ J||b(/*)1||Ctrl+ K||c(/*)1||Alt+ ||d");
    platform.Refuse(kCtrl, 'K');
    settings.Initialize();
    settings.RegisterTextHotkeys();
    // The reference follows the live list, so the later expectations see new ids and statuses.
    const auto& rows = settings.TextRows();
    EXPECT_EQ(rows[0].status, "注册成功");
    EXPECT_EQ(rows[1].status, "") << "an unchecked row is left alone";
    EXPECT_EQ(rows[1].id, 0);
    EXPECT_EQ(rows[2].status, "注册失败");
    EXPECT_EQ(rows[3].status, "注册失败") << "a modifier alone";
    EXPECT_EQ(platform.registrations().size(), 2u) << "the keyless row is not asked for";

    // Registering again frees the old id first, so the row's own key is not in the way.
    const int first = rows[0].id;
    settings.RegisterTextHotkeys();
    EXPECT_EQ(rows[0].status, "注册成功");
    EXPECT_FALSE(platform.IsRegistered(first));

    // Checking the row only for the registration leaves it registered but unchecked, the state in
    // which revoking must skip it.
    settings.SetRowChecked(1, true);
    settings.RegisterTextHotkeys();
    settings.SetRowChecked(1, false);
    const int unchecked = rows[1].id;
    settings.RevokeTextHotkeys();
    EXPECT_EQ(rows[0].status, "撤销成功");
    EXPECT_EQ(rows[0].id, 0);
    // This row never got an id, so revoking leaves its earlier failure status in place.
    EXPECT_EQ(rows[2].status, "注册失败") << "nothing to revoke";
    EXPECT_EQ(rows[1].status, "注册成功");
    EXPECT_TRUE(platform.IsRegistered(unchecked));
    EXPECT_EQ(platform.activeCount(), 1u);
}

TEST_F(HotkeySettingsTest, CheckStatesAndTheSelectAllBox) {
    Store("文本", "0||A||a(/*)1||B||b");
    settings.Initialize();
    EXPECT_FALSE(settings.AllRowsChecked());
    // The marks go from 0,1 to 1,1, then 1,0, then 1,1 again, and the select-all state follows
    // them.
    settings.ToggleRowChecked(0);
    EXPECT_TRUE(settings.AllRowsChecked());
    settings.ToggleRowChecked(1);
    EXPECT_FALSE(settings.AllRowsChecked());
    settings.SetRowChecked(1, true);
    EXPECT_TRUE(settings.AllRowsChecked());
    // An empty list counts as not all checked, although no row in it is unchecked.
    settings.ClearTextRows();
    EXPECT_FALSE(settings.AllRowsChecked());
}

TEST_F(HotkeySettingsTest, DeletingRowsFreesTheirRegistrations) {
    Store("文本", "1||A||a(/*)1||B||b(/*)1||C||c");
    settings.Initialize();
    settings.RegisterTextHotkeys();
    const int a = settings.TextRows()[0].id;
    // Row indexes start at 0 and close up after a removal, so B moves to index 0. Removing a row
    // must free its id, since nothing else would remember it.
    settings.RemoveTextRow(0);
    EXPECT_FALSE(platform.IsRegistered(a));
    ASSERT_EQ(settings.TextRows().size(), 2u);
    EXPECT_EQ(settings.TextRows()[0].keyName, "B");
    // An index past the end is ignored; clearing then frees the keys of B and C.
    settings.RemoveTextRow(7); // no such row
    settings.ClearTextRows();
    EXPECT_TRUE(settings.TextRows().empty());
    EXPECT_EQ(platform.activeCount(), 0u);
}

TEST_F(HotkeySettingsTest, SavedSettingsLoadBackTheSame) {
    settings.Initialize();
    // Enter is not pressed, yet the new key is saved: the file takes the box texts, not the
    // registered names.
    settings.OnSlotKey(9, 'N', kCtrl | kShift);
    settings.OnTextKeyBoxKey('P', kCtrl);
    settings.AddTextHotkey("第二行");
    ASSERT_TRUE(settings.SaveHotkeySettings());
    EXPECT_EQ(Stored("其他"), "Ctrl+ Space|Ctrl+ Shift+ Space|Delete|Ctrl+ S|Ctrl+ Shift+ S|"
                              "Ctrl+ Alt+ X|Ctrl+ Alt+ K|PageUp|Ctrl+ Shift+ N");
    EXPECT_EQ(Stored("文本"), "1||Ctrl+ H||（hh）(/*)0||Ctrl+ P||第二行");

    FakeHotkeyPlatform otherPlatform;
    HotkeySettings loaded(otherPlatform, config);
    loaded.Initialize();
    EXPECT_EQ(loaded.Slot(9).boxText, "Ctrl+ Shift+ N");
    ASSERT_EQ(loaded.TextRows().size(), 2u);
    EXPECT_FALSE(loaded.TextRows()[1].checked);
    EXPECT_EQ(loaded.TextRows()[1].snippet, "第二行");
    EXPECT_EQ(loaded.TextRows()[1].combo, (KeyCombo{kCtrl, 'P'}));

    // An empty list is stored as an empty text and stays empty.
    loaded.ClearTextRows();
    ASSERT_TRUE(loaded.SaveHotkeySettings());
    EXPECT_EQ(Stored("文本"), "");
    // The first object reads what the second one wrote; the empty value must not bring the default
    // row back.
    settings.LoadHotkeySettings();
    EXPECT_TRUE(settings.TextRows().empty());
}

TEST_F(HotkeySettingsTest, ReadsHandEditedValues) {
    // Slots are split at a single |, so the doubled bar encloses an empty piece for slot 2 and F2
    // lands in slot 3.
    Store("其他", "Ctrl+ Q||F2");
    // Four rows, each irregular: no snippet, a lone check mark, a check mark that is no number
    // with a fourth field, and the number 2, which counts as checked.
    Store("文本", "1||Ctrl+ A(/*)0(/*)x||Ctrl+ B||b||c(/*)2||F3||y");
    settings.Initialize();
    EXPECT_EQ(settings.Slot(1).boxText, "Ctrl+ Q");
    EXPECT_EQ(settings.Slot(2).boxText, "无") << "an empty piece";
    EXPECT_EQ(settings.Slot(3).boxText, "F2");
    for (int slot = 4; slot <= 9; ++slot) {
        EXPECT_EQ(settings.Slot(slot).boxText, "无") << "missing piece " << slot;
    }
    const auto& rows = settings.TextRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].checked);
    EXPECT_EQ(rows[0].snippet, "") << "no snippet field";
    EXPECT_FALSE(rows[1].checked);
    EXPECT_EQ(rows[1].keyName, "");
    EXPECT_FALSE(rows[2].checked) << "not a number";
    EXPECT_EQ(rows[2].snippet, "b") << "a third || ends the snippet in the plain form";
    EXPECT_TRUE(rows[3].checked);
}

TEST_F(HotkeySettingsTest, SnippetsWithSeparatorsAndLineBreaksSurviveStorage) {
    const std::string snippets[] = {
        "line one\nline two", "a||b",  "x(/*)y",     "windows\r\nbreak", "ends with space ",
        "{\\esc}kept",        "表情😀", "C:\\dir\\n", "{\\an8}",          "（hh）",
        "tab\there",          "|",
    };
    Store("文本", "");
    settings.Initialize();
    for (const std::string& snippet : snippets) {
        // The key code grows with the row count, giving Ctrl+ A to Ctrl+ L, because a repeated key
        // name would be rejected.
        settings.OnTextKeyBoxKey('A' + static_cast<int>(settings.TextRows().size()), kCtrl);
        ASSERT_TRUE(settings.AddTextHotkey(snippet)) << snippet;
    }
    ASSERT_TRUE(settings.SaveHotkeySettings());
    const std::string stored = Stored("文本");
    // Line breaks must be escaped, never written raw, so that the value stays on one line.
    EXPECT_EQ(stored.find('\n'), std::string::npos);

    FakeHotkeyPlatform otherPlatform;
    HotkeySettings loaded(otherPlatform, config);
    loaded.Initialize();
    ASSERT_EQ(loaded.TextRows().size(), std::size(snippets)) << stored;
    for (std::size_t i = 0; i < std::size(snippets); ++i) {
        EXPECT_EQ(loaded.TextRows()[i].snippet, snippets[i]) << i;
        EXPECT_EQ(loaded.TextRows()[i].keyName, settings.TextRows()[i].keyName) << i;
    }
}

TEST_F(HotkeySettingsTest, FilesInThePlainFormLoadAsTheyAlwaysDid) {
    // Backslashes, braces and "\n" as two characters are ordinary text in the plain form.
    Store("文本", "1||Ctrl+ H||（hh）(/*)0||F5||{\\an8}\\N(/*)1||F6||a|b (c)");
    settings.Initialize();
    const auto& rows = settings.TextRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].snippet, "（hh）");
    EXPECT_EQ(rows[1].snippet, "{\\an8}\\N");
    EXPECT_EQ(rows[2].snippet, "a|b (c)");
    // Saving must give back the same text: nothing here needs escaping, so no marker may be added.
    ASSERT_TRUE(settings.SaveHotkeySettings());
    EXPECT_EQ(Stored("文本"), "1||Ctrl+ H||（hh）(/*)0||F5||{\\an8}\\N(/*)1||F6||a|b (c)");
}

TEST_F(HotkeySettingsTest, ReloadingFreesTheRegistrationsOfTheReplacedRows) {
    settings.Initialize();
    settings.RegisterTextHotkeys();
    const int id = settings.TextRows()[0].id;
    // Loading replaces the row objects and their ids with them. Were the old ids not freed first,
    // Ctrl+ H would stay taken and the new row could not register. Slot registrations, by
    // contrast, survive a load.
    settings.LoadHotkeySettings();
    EXPECT_FALSE(platform.IsRegistered(id));
    EXPECT_EQ(settings.TextRows()[0].id, 0);
    settings.RegisterTextHotkeys();
    EXPECT_EQ(settings.TextRows()[0].status, "注册成功") << "the key is free for the new row";
}

TEST_F(HotkeySettingsTest, CloseRequestKeepsOrDropsTheChanges) {
    settings.Initialize();
    settings.OnSlotKey(1, 'Q', kCtrl);
    settings.OnTextKeyBoxKey('Y', kCtrl);
    settings.AddTextHotkey("y");

    // With false the edits are dropped and the settings return to the stored or default ones. The
    // file held nothing before, yet afterwards it contains the default row.
    ASSERT_TRUE(settings.OnCloseRequest(false));
    EXPECT_EQ(settings.Slot(1).boxText, "Ctrl+ Space");
    EXPECT_EQ(settings.TextRows().size(), 1u);
    EXPECT_EQ(Stored("文本"), "1||Ctrl+ H||（hh）");

    settings.OnSlotKey(1, 'Q', kCtrl);
    ASSERT_TRUE(settings.OnCloseRequest(true));
    // Eight bytes cover the first piece and its bar, so only slot 1 is compared.
    EXPECT_EQ(Stored("其他").substr(0, 8), "Ctrl+ Q|");
}

TEST_F(HotkeySettingsTest, ReleaseAllFreesEveryRegistrationAndKeepsTheKeys) {
    Store("打开后注册", "真");
    Store("文本", "1||Ctrl+ H||a(/*)0||Ctrl+ J||b");
    // Nine slots less the refused Ctrl+ S, plus the one checked row, give the nine active keys
    // below.
    platform.Refuse(kCtrl, 'S');
    settings.Initialize();
    ASSERT_EQ(platform.activeCount(), 9u) << "eight slots and the checked row";

    settings.ReleaseAll();
    EXPECT_EQ(platform.activeCount(), 0u);
    for (int slot = 1; slot <= 9; ++slot) {
        EXPECT_EQ(settings.Slot(slot).registeredId, 0) << slot;
        EXPECT_FALSE(settings.Slot(slot).ticked) << slot;
    }
    // Box texts and rows outlive the release; only ids and ticks are reset.
    EXPECT_EQ(settings.Slot(4).boxText, "Ctrl+ S");
    ASSERT_EQ(settings.TextRows().size(), 2u);
    EXPECT_EQ(settings.TextRows()[0].id, 0);
    EXPECT_EQ(settings.TextRows()[0].keyName, "Ctrl+ H");
}

} // namespace
} // namespace vorlane
