// Every write of an overwrite, a restore, a migration and a settings save fails in turn, as on a
// full disk or a refused write: nothing is lost, and a failure that leaves the work undone says so.
#include "MigrationFixture.h"
#include "TestSupport.h"
#include "draftgen/DraftGenerator.h"
#include "drafts/Backup.h"
#include "drafts/DraftReader.h"
#include "drafts/Migration.h"
#include "drafts/MigrationJournal.h"
#include "drafts/Overwrite.h"
#include "settings/SettingsFile.h"
#include "support/FileFaults.h"
#include "support/Files.h"
#include "support/Gbk.h"

#include <gtest/gtest.h>

namespace vorlane {
namespace {

// Runs `operation(faults)` with its nth write failing, for n = 1, 2, ... until a run makes
// fewer writes than n (the fault never came); `prepare` sets up the files before each run and
// `check(ok)` judges each faulted run, whose own reads and writes meet no faults. Returns the
// number of faults injected.
template <class Prepare, class Operation, class Check>
int EveryWriteFailingInTurn(Prepare prepare, Operation operation, Check check) {
    for (int nth = 1;; ++nth) {
        prepare();
        FileFaults faults;
        faults.FailNthWrite(nth);
        const bool ok = operation(faults);
        const int writes = faults.WritesCounted();
        if (writes < nth) {
            EXPECT_TRUE(ok) << "without a fault the operation fails";
            ::testing::Test::RecordProperty("faults_injected", nth - 1);
            return nth - 1;
        }
        SCOPED_TRACE("write " + std::to_string(nth) + " of " + std::to_string(writes) + " fails");
        check(ok);
        if (::testing::Test::HasFatalFailure()) {
            return nth;
        }
    }
}

std::vector<std::string> TracksIn(const std::string& path) {
    NullReportSink quiet;
    return ReadDraftFile(path, "", quiet).store.All();
}

TEST(WriteFaults, OverwriteKeepsTheDraftOrWritesItWhole) {
    gen::DraftSpec shape;
    shape.textTracks = 2;
    shape.segmentsPerTrack = 20;
    const std::string original = gen::GenerateDraftJson(shape);
    TrackStore store;
    store.Insert(1, "00:00:01,000||00:00:02,000||新的一行\r\n00:00:03,000||00:00:04,000||第二行");
    store.Insert(2, "00:00:05,000||00:00:06,000||另一条");
    const std::vector<std::string> written = store.All();

    test::TempDir dir;
    const std::string path = dir / "草稿/draft_content.json";
    const std::string backups = dir / "backup";
    test::RecordingReportSink sink;
    const int faults = EveryWriteFailingInTurn(
        [&] {
            std::filesystem::remove_all(test::FsPath(dir / "草稿"));
            std::filesystem::remove_all(backups);
            std::filesystem::create_directories(backups);
            test::WriteAll(path, original);
            sink.outcomes.clear();
        },
        [&](FileFaults& faults) {
            RestoreRecord record;
            OverwriteOptions options;
            options.faults = &faults;
            return OverwriteDraft("草稿", path, store, backups, sink, record, "草稿：", options) ==
                   OverwriteOutcome::Written;
        },
        [&](bool ok) {
            const std::string now = test::ReadAll(path);
            // A failure says why: the fault stands for a full disk.
            if (!ok) {
                ASSERT_FALSE(sink.outcomes.empty());
                EXPECT_NE(sink.outcomes.back().find("磁盘已满)！"), std::string::npos)
                    << sink.outcomes.back();
            }
            if (ok) {
                EXPECT_EQ(TracksIn(path), written);
                const auto backup = LatestBackup(backups, path);
                ASSERT_TRUE(backup.has_value());
                EXPECT_EQ(test::ReadAll(*backup), original);
            } else {
                EXPECT_EQ(now, original);
            }
            // Nothing but the draft beside it.
            EXPECT_EQ(test::ReadTree(dir / "草稿").size(), 1u);
        });
    EXPECT_GT(faults, 3);
}

// A restore puts the state back whole or leaves the draft as it was, and the state leaves the
// history only once the draft holds it.
TEST(WriteFaults, RestoreKeepsTheDraftOrPutsTheStateBackWhole) {
    test::TempDir dir;
    const std::string path = dir / "草稿/draft_content.json";
    const std::string backups = dir / "backup";
    const std::string kept = R"({"tracks":[],"state":"kept"})";
    const std::string now = R"({"tracks":[],"state":"now"})";
    test::RecordingReportSink sink;
    const int faults = EveryWriteFailingInTurn(
        [&] {
            std::filesystem::remove_all(test::FsPath(dir / "草稿"));
            std::filesystem::remove_all(backups);
            test::WriteAll(path, now);
            EXPECT_TRUE(WriteVerifiedBackup(backups, path, kept));
            sink.outcomes.clear();
        },
        [&](FileFaults& faults) {
            return RestoreDraft({"草稿", path}, backups, sink, "草稿：", &faults) ==
                   RestoreOutcome::Restored;
        },
        [&](bool ok) {
            ASSERT_FALSE(sink.outcomes.empty());
            if (ok) {
                EXPECT_EQ(test::ReadAll(path), kept);
                EXPECT_TRUE(ListBackups(backups, path).empty());
            } else {
                EXPECT_EQ(sink.outcomes.back(), "草稿：草稿  恢复失败(磁盘已满)！备份仍保留");
                EXPECT_EQ(test::ReadAll(path), now);
                const auto backup = LatestBackup(backups, path);
                ASSERT_TRUE(backup.has_value());
                EXPECT_EQ(test::ReadAll(*backup), kept);
            }
            EXPECT_EQ(test::ReadTree(dir / "草稿").size(), 1u);
        });
    EXPECT_GE(faults, 3);
}

TEST(WriteFaults, MigrationLeavesEveryDraftWholeAndLinked) {
    std::unique_ptr<test::MigrationFixture> f;
    int reportedFailures = 0;
    const int faults = EveryWriteFailingInTurn(
        [&] {
            f.reset(); // a fresh data folder per run
            f = std::make_unique<test::MigrationFixture>();
        },
        [&](FileFaults& faults) {
            MigrationRequest request;
            request.draftRoot = f->root;
            request.migrateTarget = f->target;
            MigrationOptions options;
            options.faults = &faults;
            test::RecordingSink sink;
            return RunMigration(request, sink, options).failed == 0;
        },
        [&](bool ok) {
            test::ExpectWholeAndLinked(*f);
            // A journal stays only for the next start to finish with, which it then does.
            if (IsFile(MigrationJournalPath(f->root))) {
                test::RecordingSink next;
                EXPECT_NE(RecoverInterruptedMigration(f->root, next), RecoveryOutcome::Failed);
                test::ExpectWholeAndLinked(*f);
            }
            EXPECT_FALSE(IsFile(MigrationJournalPath(f->root)));
            // A draft left behind is a failure the run reports.
            bool allMoved = true;
            for (const auto& d : f->drafts) {
                allMoved = allMoved && test::EntryOf(f->Catalog(), d.name).folder != d.folder;
            }
            if (!allMoved) {
                EXPECT_FALSE(ok);
            }
            reportedFailures += ok ? 0 : 1;
        });
    EXPECT_GT(faults, 3);
    EXPECT_GT(reportedFailures, 0);
}

TEST(WriteFaults, SettingsSaveKeepsTheFileOrWritesItWhole) {
    test::TempDir dir;
    const std::string config = dir / "config";
    const std::string before = TextToGbk("[设置]\r\n字体=宋体\r\n");
    const int faults = EveryWriteFailingInTurn(
        [&] { test::WriteAll(config, before); },
        [&](FileFaults& faults) { return WriteSetting(config, "设置", "字号", "12", &faults); },
        [&](bool ok) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(test::ReadAll(config), before);
            EXPECT_EQ(test::ReadTree(dir.path()).size(), 1u); // no temporary file left
        });
    EXPECT_GE(faults, 3);
}

} // namespace
} // namespace vorlane
