#include "settings/RunLog.h"

#include "core/DateTimeText.h"
#include "core/TextCut.h"
#include "support/Files.h"
#include "support/Gbk.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

namespace vorlane {
namespace {

std::tm At(int year, int month, int day, int hour, int minute, int second) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return when;
}

// The log as UTF-8 lines, newest first.
std::vector<std::string> LogLines(const std::string& path) {
    return CutTextCopy(GbkToText(test::ReadAll(path)), "\r\n");
}

TEST(DateTimeText, UsesTheShortestTimeOfDay) {
    struct Case {
        std::tm when;
        const char* text;
    };
    const Case cases[] = {
        {At(2022, 4, 20, 10, 5, 3), "2022年4月20日10时5分3秒"},
        {At(2022, 4, 20, 10, 5, 0), "2022年4月20日10时5分"},
        {At(2022, 4, 20, 10, 0, 0), "2022年4月20日10时"},
        {At(2022, 4, 20, 0, 0, 0), "2022年4月20日"},
        {At(2022, 4, 20, 10, 0, 7), "2022年4月20日10时0分7秒"},
        {At(2022, 4, 20, 0, 5, 0), "2022年4月20日0时5分"},
        {At(2022, 12, 31, 23, 59, 59), "2022年12月31日23时59分59秒"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTimeText(c.when), c.text);
    }
    EXPECT_NE(DateTimeTextNow().find("年"), std::string::npos);
}

TEST(RunLog, PutsTheNewestLineFirstAboveWhatTheFileHeld) {
    test::TempDir dir;
    const std::string path = dir / "run.log";
    {
        RunLog log(path);
        log.Add("草稿：一  读取中", At(2022, 4, 20, 10, 5, 3));
        log.Add("", At(2022, 4, 20, 0, 0, 0));
        log.Flush();
        log.Add("草稿：一  保存成功！", At(2022, 4, 20, 10, 6, 0));
    }
    EXPECT_EQ(test::ReadAll(path), TextToGbk("2022年4月20日10时6分   草稿：一  保存成功！\r\n"
                                             "2022年4月20日   \r\n"
                                             "2022年4月20日10时5分3秒   草稿：一  读取中\r\n"));
}

TEST(RunLog, KeepsEveryLineOfManyThreadsOnceInOrder) {
    test::TempDir dir;
    const std::string path = dir / "run.log";
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2500;
    {
        RunLog log(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&log, t] {
                for (int i = 0; i < kPerThread; ++i) {
                    log.Add("t" + std::to_string(t) + " " + std::to_string(i));
                }
            });
        }
        for (auto& thread : threads) {
            thread.join();
        }
        log.Flush();
    }
    const std::vector<std::string> lines = LogLines(path);
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kPerThread));
    std::map<int, int> lastSeen; // going down the file each thread's numbers must fall
    for (const std::string& line : lines) {
        const auto gap = line.find("   t");
        ASSERT_NE(gap, std::string::npos) << line;
        const int thread = std::stoi(line.substr(gap + 4));
        const int number = std::stoi(line.substr(line.find(' ', gap + 4) + 1));
        const auto seen = lastSeen.find(thread);
        if (seen != lastSeen.end()) {
            EXPECT_EQ(number, seen->second - 1) << line;
        } else {
            EXPECT_EQ(number, kPerThread - 1) << line;
        }
        lastSeen[thread] = number;
    }
    EXPECT_EQ(lastSeen.size(), static_cast<std::size_t>(kThreads));
}

TEST(RunLog, WritesReportsWithoutBeingFlushed) {
    test::TempDir dir;
    const std::string path = dir / "run.log";
    RunLog log(path);
    log.Add("迁移成功");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsFile(path) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(IsFile(path));
    EXPECT_TRUE(GbkToText(test::ReadAll(path)).ends_with("   迁移成功\r\n"));
}

TEST(RunLog, DropsTheOldestWholeLinesPastItsCap) {
    test::TempDir dir;
    const std::string path = dir / "run.log";
    std::string old;
    for (int i = 0; i < 100; ++i) {
        old += "old line " + std::to_string(1000 + i) + "\r\n"; // 15 bytes each
    }
    test::WriteAll(path, old);
    {
        RunLog log(path, 200);
        log.Add("new", At(2022, 4, 20, 0, 0, 0));
    }
    const std::string kept = test::ReadAll(path);
    const std::string newest = TextToGbk("2022年4月20日   new\r\n");
    EXPECT_LE(kept.size(), 200u);
    EXPECT_GT(kept.size(), 200u - 15u);
    ASSERT_TRUE(kept.starts_with(newest));
    EXPECT_TRUE(old.starts_with(kept.substr(newest.size())));
    EXPECT_TRUE(kept.ends_with("\r\n"));

    {
        RunLog tiny(path, 10); // a line longer than the cap alone is still kept
        tiny.Add("newer", At(2022, 4, 20, 0, 0, 0));
    }
    EXPECT_EQ(test::ReadAll(path), TextToGbk("2022年4月20日   newer\r\n"));
}

TEST(RunLog, AnUnwritableLogNeitherThrowsNorBlocksAndIsTriedAgain) {
    test::TempDir dir;
    {
        RunLog onFolder(dir.path());
        for (int i = 0; i < 1000; ++i) {
            onFolder.Add("x");
        }
        onFolder.Flush();
    }
    const std::string path = dir / "later/run.log";
    RunLog log(path, RunLog::kDefaultMaxBytes, 3);
    log.Add("1", At(2022, 1, 1, 0, 0, 0));
    log.Flush();
    EXPECT_FALSE(IsFile(path));
    for (int i = 2; i <= 6; ++i) {
        log.Add(std::to_string(i), At(2022, 1, 1, 0, 0, 0));
    }
    log.Flush();
    test::WriteAll(dir / "later/other", ""); // the folder appears: the next batch succeeds
    log.Add("7", At(2022, 1, 1, 0, 0, 0));
    log.Flush();
    // While failing, only the newest lines stay queued (three, or four when the writer's own
    // retry won the race against "7"); none is reordered.
    std::vector<std::string> lines = LogLines(path);
    if (lines.size() == 4) {
        EXPECT_EQ(lines.back(), "2022年1月1日   4");
        lines.pop_back();
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"2022年1月1日   7", "2022年1月1日   6",
                                               "2022年1月1日   5"}));
}

} // namespace
} // namespace vorlane
