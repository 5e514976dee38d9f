// The program as a process: started on a card image, it lists and prepares
// the first recording; SIGTERM and SIGINT close it like "Выход": exit code 0,
// settings written, work files gone.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <filesystem>

#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TCardBuilder;
using zorsd::testkit::TempDir;

class TestMainProcess : public QObject {
    Q_OBJECT
private slots:
    void signalClosesLikeExit_data();
    void signalClosesLikeExit();
};

void TestMainProcess::signalClosesLikeExit_data()
{
    QTest::addColumn<int>("Signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestMainProcess::signalClosesLikeExit()
{
    QFETCH(int, Signal);
    const QString Program = QCoreApplication::applicationDirPath() + "/../../app/zorsd";
    if (!QFileInfo(Program).isExecutable())
        QSKIP("the zorsd program is not built");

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

QTEST_GUILESS_MAIN(TestMainProcess)
#include "test_app_main_process.moc"
