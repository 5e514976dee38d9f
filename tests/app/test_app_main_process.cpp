// The program as a process: started on a card image, it lists and prepares
// the first recording; SIGTERM and SIGINT close it like "Выход": exit code 0,
// settings written, work files gone.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>
#include <filesystem>
#include <utility>
#include <vector>
#include <sstream>
#include <string>

#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TCardBuilder;
using zorsd::testkit::TempDir;

namespace {

// Whether the process has a handler for SIGTERM ("SigCgt" of its status).
bool CatchesSigterm(qint64 Pid) {
    std::istringstream Status(ReadWholeFile("/proc/" + std::to_string(Pid) + "/status"));
    for (std::string Line; std::getline(Status, Line);)
        if (Line.rfind("SigCgt:", 0) == 0) return (std::stoull(Line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

class TestMainProcess : public QObject {
    Q_OBJECT
private slots:
    void signalClosesLikeExit_data();
    void signalClosesLikeExit();
    void signalAtAnyMomentOfStartUpClosesCleanly();
    void helpAndVersionAnswerWithoutAWindow();
};

// --help and --version answer on standard output with no display and make
// nothing: no window, no work folder, no card named "--help". After "--" the
// same word is a card's path again.
void TestMainProcess::helpAndVersionAnswerWithoutAWindow() {
    const QString Program = QCoreApplication::applicationDirPath() + "/../../app/zorsd";
    QVERIFY2(QFileInfo(Program).isExecutable(), "the zorsd program is built with the tests");
    TempDir Dir;
    QProcessEnvironment Env;
    Env.insert("PATH", qEnvironmentVariable("PATH"));
    Env.insert("HOME", QString::fromStdString(Dir.File("home")));
    Env.insert("XDG_DATA_HOME", QString::fromStdString(Dir.File("data")));
    for (const auto& [Arguments, Expected] :
         std::vector<std::pair<QStringList, QString>>{{{"--help"}, "Usage: zorsd [CARD...]\n"},
                                                      {{"-h", "/dev/sdb"}, "Usage: zorsd [CARD...]\n"},
                                                      {{"--version"}, "zorsd "}}) {
        QProcess Zorsd;
        Zorsd.setProcessEnvironment(Env); // no DISPLAY, no QT_QPA_PLATFORM: a window could not start
        Zorsd.start(Program, Arguments);
        QVERIFY(Zorsd.waitForFinished(30000));
        const QString Out = QString::fromUtf8(Zorsd.readAllStandardOutput());
        QVERIFY2(Zorsd.exitStatus() == QProcess::NormalExit && Zorsd.exitCode() == 0,
                 qPrintable(Arguments.join(' ') + ": " + QString::fromUtf8(Zorsd.readAllStandardError())));
        QVERIFY2(Out.startsWith(Expected), qPrintable(Out));
        if (Arguments[0] == "--version")
            QVERIFY2(QRegularExpression("^zorsd \\d+\\.\\d+(\\.\\d+)?\n$").match(Out).hasMatch(), qPrintable(Out));
    }
    QVERIFY2(!std::filesystem::exists(Dir.File("data/ZorSD")), "an answered option makes no work folder");
    // After "--" the word is a path: the window would start, and with no display it cannot.
    QProcess Zorsd;
    Zorsd.setProcessEnvironment(Env);
    Zorsd.start(Program, {"--", "--help"});
    QVERIFY(Zorsd.waitForFinished(30000));
    QVERIFY(!QString::fromUtf8(Zorsd.readAllStandardOutput()).startsWith("Usage"));
}

void TestMainProcess::signalClosesLikeExit_data() {
    QTest::addColumn<int>("Signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestMainProcess::signalClosesLikeExit() {
    QFETCH(int, Signal);
    const QString Program = QCoreApplication::applicationDirPath() + "/../../app/zorsd";
    if (!QFileInfo(Program).isExecutable()) QSKIP("the zorsd program is not built");

    TempDir Dir;
    TCardBuilder Card;
    Card.Recording(1).Recording(4);
    const std::string Image = Card.Write(Dir.File("card.img"));
    const std::string Work = Dir.File("data/ZorSD/");

    QProcess Zorsd;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("XDG_DATA_HOME", QString::fromStdString(Dir.File("data")));
    Env.insert("QT_QPA_PLATFORM", "offscreen");
    Zorsd.setProcessEnvironment(Env);
    Zorsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Zorsd.start(Program, {QString::fromStdString(Image)});
    QVERIFY(Zorsd.waitForStarted());

    // The first row is prepared once the window is up and the scan has ended.
    QVERIFY(QTest::qWaitFor([&] { return std::filesystem::exists(Work + "sdrecord.raw"); }, 60000));
    ::kill(static_cast<pid_t>(Zorsd.processId()), Signal);
    QVERIFY(Zorsd.waitForFinished(60000));
    QCOMPARE(Zorsd.exitStatus(), QProcess::NormalExit);
    QCOMPARE(Zorsd.exitCode(), 0);
    QVERIFY(ReadWholeFile(Work + "ZorSD.ini").rfind("[FormMainSd]\r\nStyle=3\r\nSkin=Calcium\r\n", 0) == 0);
    QVERIFY(!std::filesystem::exists(Work + "sdrecord.raw"));
    QVERIFY(!std::filesystem::exists(Work + "record.wav"));
}

// SIGTERM at moments spread over the first 300 ms: before the window exists,
// while it is shown, before and during the start-up steps, during the scan of
// a card so large that it never ends by itself (its end steps prepare the
// recording in slot 1). Every run ends, as "Выход" ends it.
void TestMainProcess::signalAtAnyMomentOfStartUpClosesCleanly() {
    const QString Program = QCoreApplication::applicationDirPath() + "/../../app/zorsd";
    if (!QFileInfo(Program).isExecutable()) QSKIP("the zorsd program is not built");
    TempDir Dir;
    TCardBuilder Card(130000);
    Card.Recording(1);
    const QString Image = QString::fromStdString(Card.Write(Dir.File("big.img")));
    const QRegularExpression Complete("^\\[FormMainSd\\]\r\nStyle=3\r\nSkin=Calcium\r\nAllDrives=0\r\nHints=1\r\n"
                                      "Left=-?\\d+\r\nTop=-?\\d+\r\nWidth=\\d+\r\nHeight=\\d+\r\n$");

    // The first moments are the narrowest: several runs at once.
    for (int Run = 0; Run < 30; ++Run) {
        const int DelayMs = Run < 6 ? 0 : (Run - 6) * 13;
        const QString Which = QStringLiteral("SIGTERM after %1 ms").arg(DelayMs);
        const std::string Data = Dir.File("data" + std::to_string(Run));
        const std::string Work = Data + "/ZorSD/";
        QProcess Zorsd;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("XDG_DATA_HOME", QString::fromStdString(Data));
        Env.insert("QT_QPA_PLATFORM", "offscreen");
        Zorsd.setProcessEnvironment(Env);
        Zorsd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        Zorsd.start(Program, {Image});
        QVERIFY(Zorsd.waitForStarted());
        // Counted from the moment the program's own code catches the signal;
        // before that (while the loader runs) no program can.
        QVERIFY(QTest::qWaitFor([&] { return CatchesSigterm(Zorsd.processId()); }, 20000));
        if (DelayMs > 0) QTest::qWait(DelayMs);
        ::kill(static_cast<pid_t>(Zorsd.processId()), SIGTERM);
        QVERIFY2(Zorsd.waitForFinished(20000), qPrintable(Which + ": still running"));
        QVERIFY2(Zorsd.exitStatus() == QProcess::NormalExit && Zorsd.exitCode() == 0, qPrintable(Which));
        const QString Ini = QString::fromStdString(ReadWholeFile(Work + "ZorSD.ini"));
        QVERIFY2(Complete.match(Ini).hasMatch(), qPrintable(Which + ": settings " + Ini));
        QVERIFY2(!std::filesystem::exists(Work + "sdrecord.raw"), qPrintable(Which));
        QVERIFY2(!std::filesystem::exists(Work + "record.wav"), qPrintable(Which));
    }
}

QTEST_GUILESS_MAIN(TestMainProcess)
#include "test_app_main_process.moc"
