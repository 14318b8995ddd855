// The vorlane executable: the main window, closed through its shutdown also when the session
// ends (SIGTERM) or Ctrl+C is pressed in a terminal (SIGINT).
#include <QApplication>
#include <QSocketNotifier>

#include "app/ui/MainWindow.h"
#include "app/ui/QtChinese.h"
#include "hotkeys/ui/SystemHotkeys.h"
#include "support/Files.h"
#include "support/System.h"
#include "ui/AppSession.h"

int main(int argc, char** argv) {
    // Before the toolkit's first call into the display libraries.
    vorlane::PrepareSystemHotkeys();
    // The dates the Qt file dialogs show follow the system locale's time format, which Qt takes
    // from LC_TIME when it starts: the program speaks Chinese whatever the session's language.
    qputenv("LC_TIME", "zh_CN.UTF-8");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlane"));
    vorlane::InstallQtChineseTranslation(app);

    // The session outlives the window, whose pages and workers use it until they are gone.
    vorlane::AppSession session(vorlane::ProgramFolder());
    vorlane::MainWindow window(session);

    // A signal handler may only write to a descriptor; the window thread reads it and closes
    // the window like a click on its close button, so the shutdown steps run.
    const int quitNotices = vorlane::sys::WatchQuitSignals();
    if (quitNotices >= 0) {
        auto* notifier = new QSocketNotifier(quitNotices, QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window, quitNotices] {
            vorlane::sys::ReadQuitNotice(quitNotices);
            window.close();
        });
    }

    window.StartUp();
    return app.exec();
}
