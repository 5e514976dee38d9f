// Entry point: the application object, the main window and the message loop.
// Arguments name card images or devices; they are listed and the first one
// is taken as the card. SIGTERM and SIGINT close the window like "Выход".
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QWindow>
#include <QSocketNotifier>

#include <csignal>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

#include "app/Umain.h"
#include "app/ZorApplication.h"

namespace {

int SignalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char Byte = 1;
    [[maybe_unused]] ssize_t Written = write(SignalPipe[1], &Byte, 1);
}

} // namespace

int main(int argc, char* argv[])
{
    zorsd::TZorApplication App(argc, argv);
    // The installed menu entry and icon: the desktop shows them for the window.
    App.setDesktopFileName(QStringLiteral("local.zorsd.ZorSD"));
    App.setWindowIcon(QIcon::fromTheme(QStringLiteral("zorsd")));
    try {
        zorsd::TMainWindowServices Services;
        for (const QString& Argument : App.arguments().mid(1))
            Services.ImagePaths << Argument;

        zorsd::TFormMainSd FormMainSd(Services);

        // The signal handler only writes a byte; the window thread reads it.
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) == 0) {
            auto* Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &App);
            QObject::connect(Notifier, &QSocketNotifier::activated, &FormMainSd, [&FormMainSd] {
                char Byte;
                [[maybe_unused]] ssize_t Read = read(SignalPipe[0], &Byte, 1);
                FormMainSd.D1Click();
            });
            struct sigaction Action {};
            Action.sa_handler = OnSignal;
            sigemptyset(&Action.sa_mask);
            Action.sa_flags = SA_RESTART;
            sigaction(SIGTERM, &Action, nullptr);
            sigaction(SIGINT, &Action, nullptr);
        }

        // The window is shown before its placement is restored: the frame the
        // desktop puts around it is known only then, and stored sizes are outer sizes.
        FormMainSd.show();
        QElapsedTimer Waited;
        Waited.start();
        while (FormMainSd.windowHandle() && !FormMainSd.windowHandle()->isExposed() && Waited.elapsed() < 2000)
            App.processEvents(QEventLoop::WaitForMoreEvents, 50);
        FormMainSd.FormCreate();
        App.exec();
    } catch (const std::exception& Error) {
        zorsd::TZorApplication::ShowError(QString::fromStdString(Error.what()));
    } catch (...) {
        zorsd::TZorApplication::ShowError(QString());
    }
    return 0;
}
