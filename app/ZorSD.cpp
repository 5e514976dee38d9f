// Entry point: the application object, the main window and the message loop.
// Arguments name card images or devices; they are listed and the first one
// is taken as the card. Requests from outside to end the program close the
// window like "Выход" (app/CloseSignals.h).
#include <QIcon>

#include <iostream>

#include "app/CloseSignals.h"
#include "app/CommandLine.h"
#include "app/Umain.h"
#include "app/ZorApplication.h"

int main(int argc, char* argv[]) {
    if (const int Answered = zorsd::AnswerCommandLineOptions(argc, argv, std::cout); Answered >= 0) return Answered;
    zorsd::CatchCloseSignals();
    zorsd::TZorApplication App(argc, argv);
    // The installed menu entry and icon: the desktop shows them for the window.
    App.setDesktopFileName(QStringLiteral("local.zorsd.ZorSD"));
    App.setWindowIcon(QIcon::fromTheme(QStringLiteral("zorsd")));
    return App.RunMainWindow([](zorsd::TFormMainSd& FormMainSd) {
        zorsd::DeliverCloseSignals(&FormMainSd, [&FormMainSd] { FormMainSd.D1Click(); });
    });
}
