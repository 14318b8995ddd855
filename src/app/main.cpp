// The vorlane executable: the main window, closed through its shutdown also when the session
// ends or Ctrl+C is pressed in a terminal (SIGTERM and SIGINT, or the console's events on
// Windows).
#include <QApplication>
#include <QMetaObject>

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

    // The notice arrives on a thread of its own; the window closes on its own thread like a
    // click on its close button, so the shutdown steps run.
    vorlane::sys::WatchQuitRequests([&window] {
        QMetaObject::invokeMethod(
            &window, [&window] { window.close(); }, Qt::QueuedConnection);
    });

    window.StartUp();
    const int code = app.exec();
    vorlane::sys::StopWatchingQuitRequests(); // before the window goes
    return code;
}
