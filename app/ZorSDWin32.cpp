// Entry point on Windows: the application object, the main window and the
// message loop. Arguments name card images or drives; they are listed and the
// first one is taken as the card. Closing the session reaches the window as a
// close event through Qt, so there are no signals to catch here.
#include <QApplication>
#include <QElapsedTimer>
#include <QIcon>
#include <QWindow>

#include <exception>

#include "app/Umain.h"
#include "app/ZorApplication.h"

int main(int argc, char* argv[]) {
    zorsd::TZorApplication App(argc, argv);
    try {
        zorsd::TMainWindowServices Services;
        for (const QString& Argument : App.arguments().mid(1)) Services.ImagePaths << Argument;

        zorsd::TFormMainSd FormMainSd(Services);

        // The window is shown before its placement is restored: the frame
        // around it is known only then, and stored sizes are outer sizes.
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
