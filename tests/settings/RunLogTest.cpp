/*
 * Checks a log that takes lines from several threads and appends them as GBK, each as its time,
 * three spaces and the text. Lines are queued by Add and written in the background; Flush, or the
 * end of the log's life, brings the queue to the file. That is why many tests hold the log in a
 * block and read the file after it. A file that runs newest first or would pass its size bound is
 * moved to the older log, and a new one begins.
 */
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

// std::tm counts years from 1900 and months from 0, so April 2022 becomes tm_year 122 and tm_mon
// 3. The weekday and the day of the year stay 0.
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

// The log as UTF-8 lines, oldest first.
std::vector<std::string> LogLines(const std::string& path) {
    // The CR LF that closes the file must give no empty last element, because the tests compare
    // the size with the number of lines added.
    return CutTextCopy(GbkToText(test::ReadAll(path)), "\r\n");
}

TEST(DateTimeText, UsesTheShortestTimeOfDay) {
    struct Case {
        std::tm when;
        const char* text;
    };
    // Zero units are dropped from the end only. 10:00:07 keeps its minutes as 10时0分7秒, and 0:05:00
    // keeps its hour as 0时5分, while midnight leaves the date alone.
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
    // The current time cannot be foreseen, so this looks for 年, which every form above contains.
    EXPECT_NE(DateTimeTextNow().find("年"), std::string::npos);
}

TEST(RunLog, AppendsEachLineAfterWhatTheFileHeld) {
    test::TempDir dir;
    const std::string path = dir / "run.log";
    test::WriteAll(path, TextToGbk("2022年4月19日9时   earlier\r\n"));
    {
        RunLog log(path);
        log.Add("草稿：一  读取中", At(2022, 4, 20, 10, 5, 3));
        // An empty text still gets a line, with the three spaces after its time. That time is
        // earlier than the one before it: lines follow the order of Add, not of their times.
        log.Add("", At(2022, 4, 20, 0, 0, 0));
        log.Flush();
        // Added after the Flush, so this line relies on the end of the block to be in the file
        // before it is read.
        log.Add("草稿：一  保存成功！", At(2022, 4, 20, 10, 6, 0));
    }
    EXPECT_EQ(test::ReadAll(path), TextToGbk("2022年4月19日9时   earlier\r\n"
                                             "2022年4月20日10时5分3秒   草稿：一  读取中\r\n"
                                             "2022年4月20日   \r\n"
                                             "2022年4月20日10时6分   草稿：一  保存成功！\r\n"));
    // A log that is merely continued must not be moved aside.
    EXPECT_FALSE(IsFile(RunLog::OlderLogPath(path)));
}

TEST(RunLog, ALogWrittenNewestFirstIsKeptAsTheOlderLog) {
    test::TempDir dir;
    const std::string path = dir / "run.log";
    // The first line is later than the second, 10:06 against 10:05:03, which shows the file to be
    // newest first. Appending to it would mix two orders, so it is moved byte for byte.
    const std::string before = TextToGbk("2022年4月20日10时6分   second\r\n"
                                         "2022年4月20日10时5分3秒   first\r\n");
    test::WriteAll(path, before);
    {
        RunLog log(path);
        log.Add("third", At(2022, 4, 21, 8, 0, 0));
    }
    EXPECT_EQ(test::ReadAll(dir / "run.old.log"), before);
    EXPECT_EQ(test::ReadAll(path), TextToGbk("2022年4月21日8时   third\r\n"));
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
                    // Thread and running number make each line traceable, as in `t2 17`. Without a
                    // given time, Add supplies one.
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
    std::map<int, int> lastSeen; // going down the file each thread's numbers must rise
    for (const std::string& line : lines) {
        const auto gap = line.find("   t");
        ASSERT_NE(gap, std::string::npos) << line;
        // `gap` is at the three spaces, so gap + 4 skips them and the t. For `   t2 17` the first
        // stoi reads 2 and stops at the blank, and the second starts behind that blank and reads
        // 17.
        const int thread = std::stoi(line.substr(gap + 4));
        const int number = std::stoi(line.substr(line.find(' ', gap + 4) + 1));
        const auto seen = lastSeen.find(thread);
        if (seen != lastSeen.end()) {
            // A step of exactly one shows a lost line as a jump and a doubled or reordered one as
            // a number that fails to rise. Lines of different threads may mix freely.
            EXPECT_EQ(number, seen->second + 1) << line;
        } else {
            EXPECT_EQ(number, 0) << line;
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
    // The wait ends once the file exists; ten seconds is just the limit for a slow machine.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!IsFile(path) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(IsFile(path));
    EXPECT_TRUE(GbkToText(test::ReadAll(path)).ends_with("   迁移成功\r\n"));
}

TEST(RunLog, PastItsBoundTheLogBecomesTheOlderLogAndANewOneBegins) {
    test::TempDir dir;
    const std::string path = dir / "run.log";
    std::string full;
    for (int i = 0; i < 13; ++i) {
        full += "2022年4月19日   line " + std::to_string(1000 + i) + "\r\n";
    }
    full = TextToGbk(full);
    test::WriteAll(path, full);
    // There is one older log, so this content is overwritten when the full log moves there.
    test::WriteAll(dir / "run.old.log", "the log before that\r\n");
    {
        // The bound leaves ten bytes of room. In GBK the new line takes 21: 13 for the date, 3
        // spaces, 3 letters and CR LF. It would pass the bound, so the file moves first.
        RunLog log(path, full.size() + 10);
        log.Add("new", At(2022, 4, 20, 0, 0, 0));
    }
    EXPECT_EQ(test::ReadAll(dir / "run.old.log"), full);
    EXPECT_EQ(test::ReadAll(path), TextToGbk("2022年4月20日   new\r\n"));

    {
        RunLog tiny(path, 10); // a line longer than the bound alone is still written
        tiny.Add("newer", At(2022, 4, 20, 0, 0, 0));
    }
    // The 21 bytes already in the file exceed the bound of 10, so they replace the thirteen lines
    // in the older log. The new line has 23 bytes and is written all the same.
    EXPECT_EQ(test::ReadAll(dir / "run.old.log"), TextToGbk("2022年4月20日   new\r\n"));
    EXPECT_EQ(test::ReadAll(path), TextToGbk("2022年4月20日   newer\r\n"));
}

TEST(RunLog, AnUnwritableLogNeitherThrowsNorBlocksAndIsTriedAgain) {
    test::TempDir dir;
    {
        // A folder cannot be written as a file, so every attempt fails. Flush has to return after
        // a failed attempt instead of waiting for a success.
        RunLog onFolder(dir.path());
        for (int i = 0; i < 1000; ++i) {
            onFolder.Add("x");
        }
        onFolder.Flush();
    }
    const std::string path = dir / "later/run.log";
    // The last argument limits the queue to three lines while writing fails, and the folder
    // `later` does not exist yet.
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
        EXPECT_EQ(lines.front(), "2022年1月1日   4");
        lines.erase(lines.begin());
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"2022年1月1日   5", "2022年1月1日   6",
                                               "2022年1月1日   7"}));
}

} // namespace
} // namespace vorlane
