#include "app/ZorApplication.h"

#include <QMessageBox>

#include <exception>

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

} // namespace zorsd
