// TZorApplication: the application object. An error that escapes an event
// handler ends that action only: it is shown in a message box and the
// message loop goes on.
#pragma once

#include <QApplication>

#include <functional>

namespace zorsd {

class TFormMainSd;

class TZorApplication : public QApplication {
public:
    TZorApplication(int& Argc, char** Argv);

    bool notify(QObject* Receiver, QEvent* Event) override;

    // The program's run on every platform: the main window over the cards
    // named as arguments, BeforeShow (the platform's close requests), the
    // window shown, its start-up steps, the message loop. Exit code 0.
    int RunMainWindow(const std::function<void(TFormMainSd&)>& BeforeShow = {});

    // The standard error display: a message box with the error's text.
    static void ShowError(const QString& Text);
    // Where escaped errors go; tests record them instead of showing a box.
    std::function<void(const QString&)> ErrorDisplay = &TZorApplication::ShowError;
};

} // namespace zorsd
