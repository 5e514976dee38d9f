// Errors that escape a handler end that action only: the application object
// shows them and the message loop goes on.
#include <QTimer>
#include <QtTest>

#include <stdexcept>

#include "app/ZorApplication.h"

using namespace zorsd;

class TestMainErrors : public QObject {
    Q_OBJECT
private slots:
    void escapedErrorsAreShownAndTheLoopGoesOn();
};

void TestMainErrors::escapedErrorsAreShownAndTheLoopGoesOn() {
    auto* App = static_cast<TZorApplication*>(QCoreApplication::instance());
    QStringList Shown;
    App->ErrorDisplay = [&Shown](const QString& Text) { Shown << Text; };

    bool LaterRan = false;
    QTimer::singleShot(0, [] { throw std::runtime_error("Указанное устройство не открыто"); });
    QTimer::singleShot(0, [] { throw 42; }); // not a standard exception: empty text
    QTimer::singleShot(0, [&LaterRan] { LaterRan = true; });
    QTRY_VERIFY(LaterRan);
    QCOMPARE(Shown, QStringList({QStringLiteral("Указанное устройство не открыто"), QString()}));
    App->ErrorDisplay = &TZorApplication::ShowError;
}

int main(int argc, char** argv) {
    TZorApplication App(argc, argv);
    TestMainErrors Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "test_app_main_errors.moc"
