// Entry point: the application object, the main window and the message loop.
// Arguments name card images or devices; they are listed and the first one
// is taken as the card. Requests from outside to end the program close the
// window like "Выход" (app/CloseSignals.h).
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QWindow>

#include <exception>

#include "app/CloseSignals.h"
#include "app/Umain.h"
#include "app/ZorApplication.h"

int main(int argc, char* argv[]) {
    zorsd::CatchCloseSignals();
    zorsd::TZorApplication App(argc, argv);
    // The installed menu entry and icon: the desktop shows them for the window.
    App.setDesktopFileName(QStringLiteral("local.zorsd.ZorSD"));
    App.setWindowIcon(QIcon::fromTheme(QStringLiteral("zorsd")));
    try {
        zorsd::TMainWindowServices Services;
        for (const QString& Argument : App.arguments().mid(1)) Services.ImagePaths << Argument;

        zorsd::TFormMainSd FormMainSd(Services);

        zorsd::DeliverCloseSignals(&FormMainSd, [&FormMainSd] { FormMainSd.D1Click(); });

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
