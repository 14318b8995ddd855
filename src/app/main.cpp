// The vorlane executable: the main window, closed through its shutdown also when the session
// ends (SIGTERM) or Ctrl+C is pressed in a terminal (SIGINT).
#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/ui/MainWindow.h"
#include "app/ui/QtChinese.h"
#include "support/Files.h"
#include "ui/AppSession.h"

namespace {

int g_signalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signalPipe[0], &byte, 1);
}

} // namespace

int main(int argc, char** argv) {
    // The dates the Qt file dialogs show follow the system locale's time format, which Qt takes
    // from LC_TIME when it starts: the program speaks Chinese whatever the session's language.
    qputenv("LC_TIME", "zh_CN.UTF-8");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vorlane"));
    vorlane::InstallQtChineseTranslation(app);

    // The session outlives the window, whose pages and workers use it until they are gone.
    vorlane::AppSession session(vorlane::ProgramFolder());
    vorlane::MainWindow window(session);

    // A signal handler may only write to a pipe; the window thread reads it and closes the
    // window like a click on its close button, so the shutdown steps run.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) == 0) {
        auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &window, [&window] {
            char byte = 0;
            [[maybe_unused]] const auto got = ::read(g_signalPipe[1], &byte, 1);
            window.close();
        });
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
    }

    window.StartUp();
    return app.exec();
}
