#include "app/ZorApplication.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QWindow>

#include <exception>

#include "app/Umain.h"

namespace zorsd {

TZorApplication::TZorApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {
    setApplicationName(QStringLiteral("ZorSD"));
}

bool TZorApplication::notify(QObject* Receiver, QEvent* Event) {
    try {
        return QApplication::notify(Receiver, Event);
    } catch (const std::exception& Error) {
        ErrorDisplay(QString::fromStdString(Error.what()));
    } catch (...) {
        // Not a standard exception: shown with an empty text.
        ErrorDisplay(QString());
    }
    return false;
}

void TZorApplication::ShowError(const QString& Text) {
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), Text);
}

int TZorApplication::RunMainWindow(const std::function<void(TFormMainSd&)>& BeforeShow) {
    try {
        TMainWindowServices Services;
        for (const QString& Argument : arguments().mid(1)) Services.ImagePaths << Argument;

        TFormMainSd FormMainSd(Services);
        if (BeforeShow) BeforeShow(FormMainSd);

        // The window is shown before its placement is restored: the frame the
        // desktop puts around it is known only then, and stored sizes are outer sizes.
        // A close meanwhile waits for the start-up steps, which run all the same.
        FormMainSd.show();
        QElapsedTimer Waited;
        Waited.start();
        while (FormMainSd.windowHandle() && !FormMainSd.windowHandle()->isExposed() && !FormMainSd.CloseWaiting() &&
               Waited.elapsed() < 2000)
            processEvents(QEventLoop::WaitForMoreEvents, 50);
        FormMainSd.FormCreate();
        exec();
    } catch (const std::exception& Error) {
        ShowError(QString::fromStdString(Error.what()));
    } catch (...) {
        ShowError(QString());
    }
    return 0;
}

} // namespace zorsd
