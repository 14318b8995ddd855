// The real main window, started as the program starts it, with probes on its list: prints the
// moments (CLOCK_MONOTONIC nanoseconds, as Python's time.monotonic_ns) at which the list first
// shows rows (with the resident memory then and once the window is built, "rss_" lines in KB), and,
// after a JianYing save of the shown draft made by the probe itself, when the poll took the new
// version up and when the list showed it. With each list shown it prints what it shows (the rows
// and the draft's document, "_rows" and "_document" lines), so the figures are known to be of the
// newest draft's list on every tree the probe is built against. bench/window_start.py starts it
// as a whole process beside vorlane-cli and turns the moments into figures.
//
// Usage: WindowStartProbe PROGRAM_FOLDER [--save]
//   PROGRAM_FOLDER holds the config naming the draft root; --save also measures a save.
#include <QAbstractItemModel>
#include <QApplication>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/ui/MainWindow.h"
#include "app/ui/QtChinese.h"
#include "core/JianYingFiles.h"
#include "core/JsonDoc.h"
#include "drafts/ui/ReadController.h"
#include "editing/ui/SubtitleTableModel.h"
#include "support/Files.h"
#include "ui/AppSession.h"

namespace {

long long Now() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The resident memory of this process in KB now (Linux: /proc/self/statm), 0 where unknown.
long long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    if (!(statm >> pages >> resident)) {
        return 0;
    }
    return resident * ::sysconf(_SC_PAGESIZE) / 1024;
}

// What JianYing does when it saves a draft, as far as the poll sees it: the catalog entry's
// stamp moves on. The document itself is left as it is (its read costs the same).
bool MoveStampOn(const std::string& root, const std::string& document) {
    const std::string catalog = vorlane::JoinPath(root, vorlane::kNewCatalogFile);
    const auto bytes = vorlane::ReadFileBytes(catalog);
    vorlane::JsonDoc doc;
    if (!bytes || !doc.Parse(*bytes)) {
        return false;
    }
    const int count = doc.GetCount("['all_draft_store']");
    for (int i = 0; i < count; ++i) {
        const std::string entry = "['all_draft_store'][" + std::to_string(i) + "]";
        const std::string folder = doc.GetText(entry + "['draft_fold_path']");
        if (!folder.empty() && document.starts_with(folder)) {
            const double stamp = doc.GetNumber(entry + "['tm_draft_modified']");
            doc.SetNumber(entry + "['tm_draft_modified']", stamp + 1000000);
            return vorlane::WriteFileAtomic(catalog, doc.Serialize());
        }
    }
    return false;
}

// Follows the list through its phases: first rows shown, then (with a save) the read of the
// new version started and its rows shown.
class Probe final : public QObject {
public:
    Probe(vorlane::MainWindow& window, bool measureSave) : window_(window), save_(measureSave) {
        window.listView()->viewport()->installEventFilter(this);
        connect(window.listModel(), &QAbstractItemModel::modelReset, this,
                [this] { filled_ = true; });
        connect(&window.reads(), &vorlane::ReadController::readStarted, this, [this] {
            if (phase_ == Phase::AwaitSave) {
                std::printf("save_read_started %lld\n", Now());
                phase_ = Phase::SaveRead;
            }
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && filled_ && window_.listModel()->rowCount() > 0) {
            filled_ = false;
            if (phase_ == Phase::First) {
                PrintShown("list");
                std::printf("rss_listed %lld\n", ResidentKb());
                if (!save_) {
                    Finish();
                } else {
                    phase_ = Phase::AwaitSave;
                    QTimer::singleShot(0, this, [this] {
                        const auto& source = window_.session().source;
                        std::printf("saved %lld\n", Now());
                        if (!MoveStampOn(window_.DraftRoot(), source.currentDraftFile)) {
                            std::printf("save_failed 0\n");
                            Finish();
                        }
                    });
                }
            } else if (phase_ == Phase::SaveRead) {
                PrintShown("save_list");
                Finish();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    enum class Phase { First, AwaitSave, SaveRead, Done };

    // The clock is read before anything else is printed, so the printing costs the moment nothing.
    void PrintShown(const char* moment) {
        std::printf("%s_shown %lld\n", moment, Now());
        std::printf("%s_rows %d\n", moment, window_.listModel()->rowCount());
        std::printf("%s_document %s\n", moment, window_.session().source.currentDraftFile.c_str());
    }

    void Finish() {
        phase_ = Phase::Done;
        std::fflush(stdout);
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }

    vorlane::MainWindow& window_;
    bool save_ = false;
    bool filled_ = false;
    Phase phase_ = Phase::First;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: WindowStartProbe PROGRAM_FOLDER [--save]\n");
        return 2;
    }
    std::printf("process_started %lld\n", Now());
    vorlane::SetProgramFolderForTesting(argv[1]);
    const bool measureSave = argc > 2 && std::string(argv[2]) == "--save";
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlane"));
    vorlane::InstallQtChineseTranslation(app);
    vorlane::AppSession session(vorlane::ProgramFolder());
    vorlane::MainWindow window(session);
    Probe probe(window, measureSave);
    window.StartUp();
    // The window built and shown, before any rows: Qt and the window alone.
    std::printf("rss_window %lld\n", ResidentKb());
    return app.exec();
}
