/*
 * Checks the rules that delete or replace text in subtitle tracks: their stored text form, their
 * editing, their grouping into named classes in a config file, and their application to tracks.
 * BatchRules holds the rules of the selected class as a working list, and switching classes puts
 * that list away and brings out another. Applying rules rewrites the track snapshots in the store
 * and, on request, reloads the visible list from them. ApplyRulesFromConfig does the same work
 * straight from a config file, without a list or a selection.
 */
#include "editing/BatchRules.h"

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/SubtitleList.h"
#include "core/TrackStore.h"
#include "editing/EditingFixtures.h"
#include "editing/RowOperations.h"
#include "support/Gbk.h"

namespace vorlane {
namespace {

using test::R;
using test::Read;
using Names = std::vector<std::string>;
using Rules = std::vector<BatchRule>;

// A config file with the given UTF-8 content, written in its GBK form.
void WriteConfig(const std::string& path, std::string_view content) {
    // The literals here are UTF-8 but the config is read as GBK; unconverted, a key such as 默认
    // would not be recognised.
    test::WriteAll(path, TextToGbk(content));
}

TEST(RuleList, ReadsAndWritesTheStoredForm) {
    struct Case {
        const char* name;
        const char* text;
        Rules rules;
        const char* written; // ToText of the rules read
    };
    const Case cases[] = {
        {"empty", "", {}, ""},
        {"two rules",
         "1||嗯||(/*)0||的确||确实",
         {{1, "嗯", ""}, {0, "的确", "确实"}},
         "1||嗯||(/*)0||的确||确实"},
        {"missing parts are empty", "1||a", {{1, "a", ""}}, "1||a||"},
        {"a tick that is no number is 0", "x||a||b", {{0, "a", "b"}}, "0||a||b"},
        {"parts after the third are dropped", "1||a||b||c", {{1, "a", "b"}}, "1||a||b"},
        {"an empty piece is an empty rule",
         "1||a||b(/*)(/*)0||c||d",
         {{1, "a", "b"}, {0, "", ""}, {0, "c", "d"}},
         "1||a||b(/*)0||||(/*)0||c||d"},
        {"other ticks are kept as read", "2||a||b", {{2, "a", "b"}}, "2||a||b"},
    };
    for (const auto& c : cases) {
        const RuleList list = RuleList::FromText(c.text);
        EXPECT_EQ(list.Rules(), c.rules) << c.name;
        EXPECT_EQ(list.ToText(), c.written) << c.name;
    }
}

TEST(RuleList, TextsHoldingTheSeparatorsDoNotSurviveAStore) {
    // A single bar or a line break does no harm, since neither is a separator.
    EXPECT_TRUE(RuleList::SurvivesStore({1, "a|b", "c\r\nd"}));
    EXPECT_TRUE(RuleList::SurvivesStore({0, "", ""}));
    // Stored, this pattern would come back as pattern "a" with replacement "b". In the last case
    // below, "y" would be a fourth part and be dropped.
    EXPECT_FALSE(RuleList::SurvivesStore({1, "a||b", ""}));
    EXPECT_FALSE(RuleList::SurvivesStore({1, "(/*)", ""}));
    EXPECT_FALSE(RuleList::SurvivesStore({1, "a", "x||y"}));
}

TEST(RuleList, AddsFilterWordsByThePrefixTest) {
    struct Case {
        const char* name;
        Rules before;
        Names words;
        Names patterns; // afterwards
    };
    // A word is skipped when an existing pattern begins with it: 好的 begins with 好, but not the
    // other way round. The empty word begins every pattern, so it gets in only while the list is
    // empty.
    const Case cases[] = {
        {"new word", {}, {"嗯"}, {"嗯"}},
        {"a longer rule covers the word", {{0, "好的", ""}}, {"好"}, {"好的"}},
        {"a shorter rule does not cover", {{0, "好", ""}}, {"好的"}, {"好", "好的"}},
        {"earlier words of the same call count", {}, {"这", "这个", "这"}, {"这", "这个"}},
        {"empty word on an empty list", {}, {""}, {""}},
        {"empty word otherwise", {{0, "a", ""}}, {""}, {"a"}},
    };
    for (const auto& c : cases) {
        // A fresh list for each case, as the words added stay in it.
        RuleList list(c.before);
        list.AddFilterWords(c.words);
        Names patterns;
        for (const auto& rule : list.Rules()) {
            patterns.push_back(rule.pattern);
            EXPECT_TRUE(rule.replacement.empty()) << c.name;
        }
        EXPECT_EQ(patterns, c.patterns) << c.name;
    }
    RuleList list;
    list.AddFilterWords({"嗯"});
    EXPECT_EQ(list.Rules()[0].tick, 0); // new rules come unticked
}

TEST(RuleList, PresetSeparatorsAreNeverWords) {
    std::vector<bool> ticked(kPresetFilterWords.size(), false);
    ticked[1] = ticked[5] = ticked[9] = ticked[25] = true; // 5 is a separator
    // Four ticks give three words, because the separator at 5 yields none. The empty vector below
    // shows that the ticks may be fewer than the presets.
    EXPECT_EQ(TickedPresetWords(ticked), (Names{"啊", "这样的", "我觉得"}));
    EXPECT_TRUE(TickedPresetWords({}).empty());
}

TEST(RuleList, AddsOrUpdatesReplaceRules) {
    RuleList list({{1, "的确", "确实"}});
    // The pattern is matched whole. 的确 is found, so its replacement changes while its tick and
    // place stay; 的 is merely part of it, so it becomes a new unticked rule. An empty pattern is
    // refused and adds nothing.
    EXPECT_TRUE(list.AddReplaceRule("的确", "真的"));
    EXPECT_TRUE(list.AddReplaceRule("的", ""));
    EXPECT_FALSE(list.AddReplaceRule("", "x"));
    EXPECT_EQ(list.Rules(), (Rules{{1, "的确", "真的"}, {0, "的", ""}}));
}

TEST(RuleList, TicksFollowTheWindowsRules) {
    // Toggling turns 1 into 0 and any other value here into 1, so the ticks 1, 2, 0 become 0, 1,
    // 1. Index 7 is past the end and is ignored.
    RuleList list({{1, "a", ""}, {2, "b", ""}, {0, "c", ""}});
    list.ToggleTick(0);
    list.ToggleTick(1);
    list.ToggleTick(2);
    list.ToggleTick(7);
    EXPECT_EQ(list.ToText(), "0||a||(/*)1||b||(/*)1||c||");
    EXPECT_FALSE(list.AllTicked());
    list.SetAllTicks(true);
    EXPECT_TRUE(list.AllTicked());
    // With no rule to contradict it, an empty list counts as fully ticked.
    EXPECT_TRUE(RuleList().AllTicked());
    list.Remove(0);
    EXPECT_EQ(list.Count(), 2);
}

// The example rules: ticked 嗯 deleted, unticked 啊, ticked 的确 → 确实.
RuleList ExampleRules() {
    return RuleList({{1, "嗯", ""}, {0, "啊", ""}, {1, "的确", "确实"}});
}

TEST(BatchRules, ApplyChangesEveryTrackAndReloadsTheList) {
    SourceState source;
    SubtitleList list;
    // Each string is one track, and the store numbers them from 1. The list shows the first track
    // after the read.
    Read(source, list,
         {"00:00:01,000||00:00:02,000||嗯的确是啊", "00:00:03,000||00:00:04,000||嗯的确是啊"});
    BatchRules rules;
    rules.Rules() = ExampleRules();
    ASSERT_TRUE(rules.ApplyRules(true, source, list));
    // 嗯 is deleted and 的确 becomes 确实, while 啊 stays because its rule is unticked. The row comes
    // from track 1, reloaded because the first argument was true.
    EXPECT_EQ(list.Rows(), std::vector<SubtitleRow>{R("00:00:01,000", "00:00:02,000", "确实是啊")});
    EXPECT_EQ(source.store.Get(1), "00:00:01,000||00:00:02,000||确实是啊");
    EXPECT_EQ(source.store.Get(2), "00:00:03,000||00:00:04,000||确实是啊");
}

TEST(BatchRules, ApplyingTwiceAppliesTwice) {
    SourceState source;
    SubtitleList list;
    Read(source, list, {"1||2||ab"});
    BatchRules rules;
    // The replacement contains its own pattern, so the result shows how often the rule ran: ab
    // becomes aab, then aaaab. Text just inserted is not searched again within a run, and the
    // second run starts from the first one's result.
    rules.Rules() = RuleList({{1, "a", "aa"}});
    rules.ApplyRules(true, source, list);
    rules.ApplyRules(true, source, list);
    EXPECT_EQ(source.store.Get(1), "1||2||aaaab");
}

TEST(BatchRules, AfterAReadOnlyTheSnapshotsChange) {
    SourceState source;
    SubtitleList list;
    Read(source, list, {"1||2||嗯的确", "3||4||嗯"});
    // This edit lives in the list alone, not in the track snapshot. It contains 嗯, which a ticked
    // rule deletes, so any change to the list by the call below would show.
    ASSERT_TRUE(CommitCell(list, 0, 4, "list edit 嗯"));
    BatchRules rules;
    rules.Rules() = ExampleRules();
    ASSERT_TRUE(rules.ApplyRules(false, source, list));
    // The second track's text becomes empty, but its row and times remain.
    EXPECT_EQ(source.store.All(), (std::vector<std::string>{"1||2||确实", "3||4||"}));
    EXPECT_EQ(test::Texts(list), Names{"list edit 嗯"});
}

TEST(BatchRules, ApplyDoesNothingWithoutRulesOrASource) {
    SourceState source;
    SubtitleList list;
    BatchRules rules;
    rules.Rules() = ExampleRules();
    // Rules are present but no source; further down it is the reverse, so each refusal has a
    // single cause.
    EXPECT_FALSE(rules.ApplyRules(true, source, list)); // nothing read
    Read(source, list, {"1||2||嗯"});
    rules.Rules().Clear();
    EXPECT_FALSE(rules.ApplyRules(true, source, list));
    EXPECT_EQ(source.store.Get(1), "1||2||嗯");
}

TEST(BatchRules, ListsTheConfigsClassesAfterTheDefault) {
    test::TempDir dir;
    const std::string config = dir / "config";
    // 默认 stands second in the file yet must be listed first, and B counts as a class although its
    // value is empty.
    WriteConfig(config,
                "[修改]\r\nA=1||a||b\r\n默认=1||嗯||\r\nB=\r\n[窗口]\r\n修改读取后应用=真\r\n");
    BatchRules rules;
    rules.Load(config);
    EXPECT_EQ(rules.ClassNames(), (Names{"默认", "A", "B"}));
    EXPECT_EQ(rules.CurrentClassIndex(), 0);
    EXPECT_EQ(rules.Rules().Rules(), (Rules{{1, "嗯", ""}}));

    BatchRules missing;
    // A config that does not exist still leaves the default class to work with, without rules.
    missing.Load(dir / "none");
    EXPECT_EQ(missing.ClassNames(), Names{"默认"});
    EXPECT_TRUE(missing.Rules().empty());
}

TEST(BatchRules, ClassRulesSurviveSelectionAndARestart) {
    test::TempDir dir;
    const std::string config = dir / "config";
    WriteConfig(config, "[窗口]\r\n修改读取后应用=假\r\n");
    {
        BatchRules rules;
        rules.Load(config);
        // The line break in the pattern matters later: a config entry takes one line, so the break
        // has to be stored in an escaped form.
        rules.Rules().AddReplaceRule("第一行\r\n第二行", "x");
        // Adding a class also selects it. The default's rules, so far only in the working list,
        // must be kept at this moment or the switch back below would find nothing.
        ASSERT_TRUE(rules.AddClass("A"));
        EXPECT_EQ(rules.CurrentClassIndex(), 1);
        EXPECT_TRUE(rules.Rules().empty());
        rules.Rules().AddFilterWords({"嗯"});
        rules.SelectClass(0);
        EXPECT_EQ(rules.Rules().Rules(), (Rules{{0, "第一行\r\n第二行", "x"}}));
        rules.SelectClass(1);
        EXPECT_EQ(rules.Rules().Rules(), (Rules{{0, "嗯", ""}}));
        // Class A is selected while saving, yet the rules of both classes must reach the file.
        ASSERT_TRUE(rules.SaveRules(config));
    }
    const std::string file = GbkToText(test::ReadAll(config));
    EXPECT_NE(file.find("默认=0||第一行{\\r\\n}第二行||x\r\n"), std::string::npos) << file;
    // Saving rules must leave the other sections of the config as they were.
    EXPECT_NE(file.find("修改读取后应用=假"), std::string::npos) << file;

    // A new object knows nothing but the file, so this is the restart. Loading selects the default
    // class again.
    BatchRules rules;
    rules.Load(config);
    EXPECT_EQ(rules.ClassNames(), (Names{"默认", "A"}));
    EXPECT_EQ(rules.Rules().Rules(), (Rules{{0, "第一行\r\n第二行", "x"}}));
    rules.SelectClass(1);
    EXPECT_EQ(rules.Rules().Rules(), (Rules{{0, "嗯", ""}}));
}

TEST(BatchRules, RefusesClassNamesThatWouldLoseRules) {
    struct Case {
        const char* name;
        const char* className;
        bool added;
    };
    // A class name becomes a key in the config, so it must read back unchanged. An equals sign
    // would end the key early, a leading bracket would look like a section, and " A" would be
    // trimmed to the existing A.
    const Case cases[] = {
        {"new name", "综艺", true},
        {"a closing bracket reads back fine", "a]b", true},
        {"empty", "", false},
        {"the default", "默认", false},
        {"already listed", "A", false},
        {"equals sign", "a=b", false},
        {"opening bracket first", "[x]", false},
        {"line break", "a\r\nb", false},
        {"blank around it, trimmed on reading", " A", false},
        {"ideographic blank", "A　", false},
        {"not in GBK, read back as ?", "😀", false},
    };
    for (const auto& c : cases) {
        // Every case starts from the same two classes, since a name that is accepted changes the
        // list.
        BatchRules rules;
        IniDocument document;
        document.ParseText(TextToGbk("[修改]\r\n默认=\r\nA=1||a||b\r\n"));
        rules.Load(std::move(document));
        EXPECT_EQ(rules.AddClass(c.className), c.added) << c.name;
        if (c.added) {
            EXPECT_EQ(rules.ClassNames(), (Names{"默认", "A", c.className})) << c.name;
            continue;
        }
        EXPECT_EQ(rules.ClassNames(), (Names{"默认", "A"})) << c.name;
        EXPECT_EQ(rules.CurrentClassIndex(), 0) << c.name;
        // A refused name must not touch stored rules either, least of all those of the class it
        // would have collided with.
        EXPECT_EQ(rules.Document().ReadValue("修改", "A", ""), "1||a||b") << c.name;
    }
}

TEST(BatchRules, DeletingAClassShowsTheOneBefore) {
    test::TempDir dir;
    const std::string config = dir / "config";
    WriteConfig(config, "[修改]\r\n默认=1||嗯||\r\nA=0||a||\r\nB=0||b||\r\n");
    BatchRules rules;
    rules.Load(config);
    EXPECT_FALSE(rules.DeleteClass()); // "默认" stays
    rules.SelectClass(1);
    // These words exist only in the working list of class A. They have to vanish with it; the
    // checks below show that neither 默认 nor B inherits them.
    rules.Rules().AddFilterWords({"typed, not stored"});
    ASSERT_TRUE(rules.DeleteClass());
    EXPECT_EQ(rules.ClassNames(), (Names{"默认", "B"}));
    // Index 1 was deleted, so the selection moves to 0 rather than to B, which has slid into the
    // free place.
    EXPECT_EQ(rules.CurrentClassIndex(), 0);
    EXPECT_EQ(rules.Rules().ToText(), "1||嗯||");
    ASSERT_TRUE(rules.SaveRules(config));
    EXPECT_EQ(GbkToText(test::ReadAll(config)), "[修改]\r\n默认=1||嗯||\r\nB=0||b||\r\n");
}

TEST(BatchRules, RenamesTheCurrentClassWithItsRules) {
    BatchRules rules;
    IniDocument document;
    document.ParseText(TextToGbk("[修改]\r\n默认=1||嗯||\r\nA=0||a||\r\nB=0||b||\r\n"));
    rules.Load(std::move(document));
    // The default class keeps its name, as it keeps its place when deletion is tried.
    EXPECT_FALSE(rules.RenameClass("X")); // typing while "默认" is selected
    EXPECT_EQ(rules.ClassNames(), (Names{"默认", "A", "B"}));

    rules.SelectClass(1);
    EXPECT_FALSE(rules.RenameClass(""));
    EXPECT_FALSE(rules.RenameClass("默认"));
    EXPECT_FALSE(rules.RenameClass("B")); // would overwrite B's rules
    EXPECT_FALSE(rules.RenameClass("C="));
    ASSERT_TRUE(rules.RenameClass("C"));
    EXPECT_EQ(rules.ClassNames(), (Names{"默认", "C", "B"}));
    EXPECT_EQ(rules.Document().ReadValue("修改", "C", ""), "0||a||");
    EXPECT_EQ(rules.Document().ReadValue("修改", "B", ""), "0||b||");
    // The class list keeps C where A was, but in the document the renamed key comes last, so the
    // two orders differ from here on.
    EXPECT_EQ(rules.Document().ListKeys("修改"), (Names{"默认", "B", "C"}));
}

TEST(ApplyRulesFromConfig, AppliesTheTickedRulesOfTheClassToEveryTrack) {
    test::TempDir dir;
    const std::string config = dir / "config";
    WriteConfig(config,
                "[修改]\r\n默认=1||嗯||(/*)0||啊||(/*)1||的确||确实\r\n综艺=1||是||就是\r\n");
    struct Case {
        const char* name;
        const char* className;
        RulesFromConfig outcome;
        const char* track1;
    };
    // The outcome holds whether the config was read, whether the class was found, the ticked rules
    // and the tracks changed. An empty name means 默认: two of its three rules are ticked, and both
    // tracks contain 嗯. An unknown class does not fall back to the default.
    const Case cases[] = {
        {"default class", "", {true, true, 2, 2}, "1||2||确实是啊"},
        {"named class", "综艺", {true, true, 1, 2}, "1||2||嗯的确就是啊"},
        {"missing class changes nothing", "电影", {true, false, 0, 0}, "1||2||嗯的确是啊"},
    };
    for (const auto& c : cases) {
        TrackStore store;
        store.All() = {"1||2||嗯的确是啊", "3||4||嗯是"};
        const RulesFromConfig outcome = ApplyRulesFromConfig(store, config, c.className);
        EXPECT_EQ(outcome.configRead, c.outcome.configRead) << c.name;
        EXPECT_EQ(outcome.classFound, c.outcome.classFound) << c.name;
        EXPECT_EQ(outcome.activeRules, c.outcome.activeRules) << c.name;
        EXPECT_EQ(outcome.changedTracks, c.outcome.changedTracks) << c.name;
        EXPECT_EQ(store.Get(1), c.track1) << c.name;
    }
    TrackStore store;
    store.All() = {"1||2||嗯"};
    // A config that cannot be read is reported in the outcome, and the tracks stay as they were.
    EXPECT_FALSE(ApplyRulesFromConfig(store, dir / "none").configRead);
    EXPECT_EQ(store.Get(1), "1||2||嗯");
}

} // namespace
} // namespace vorlane
