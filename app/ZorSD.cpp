// Entry point: the application object, the main window and the message loop.
// Arguments name card images or devices; they are listed and the first one
// is taken as the card. SIGTERM and SIGINT close the window like "Выход",
// whenever they arrive: they are caught from the first moment on and handled
// by the message loop once the window exists.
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

// The handler only writes a byte; the window thread reads it. A signal that
// comes before the window exists waits in the pipe.
void CatchCloseSignals()
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalPipe) != 0)
        return;
    struct sigaction Action {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGINT, &Action, nullptr);
}

} // namespace

int main(int argc, char* argv[])
{
    CatchCloseSignals();
    zorsd::TZorApplication App(argc, argv);
    // The installed menu entry and icon: the desktop shows them for the window.
    App.setDesktopFileName(QStringLiteral("local.zorsd.ZorSD"));
    App.setWindowIcon(QIcon::fromTheme(QStringLiteral("zorsd")));
    try {
        zorsd::TMainWindowServices Services;
        for (const QString& Argument : App.arguments().mid(1))
            Services.ImagePaths << Argument;

        zorsd::TFormMainSd FormMainSd(Services);

        if (SignalPipe[0] >= 0) {
            auto* Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, &App);
            QObject::connect(Notifier, &QSocketNotifier::activated, &FormMainSd, [&FormMainSd] {
                char Bytes[16];
                while (read(SignalPipe[0], Bytes, sizeof Bytes) > 0) {
                }
                FormMainSd.D1Click();
            });
        }

        // The window is shown before its placement is restored: the frame the
        // desktop puts around it is known only then, and stored sizes are outer sizes.
        // A close meanwhile waits for the start-up steps, which run all the same.
        FormMainSd.show();
        QElapsedTimer Waited;
        Waited.start();
        while (FormMainSd.windowHandle() && !FormMainSd.windowHandle()->isExposed() && !FormMainSd.CloseWaiting() &&
               Waited.elapsed() < 2000)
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
