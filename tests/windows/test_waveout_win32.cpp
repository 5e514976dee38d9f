// TWaveOutPlayer on Wine's wave output, alone: positions while playing, the
// end, a start position, a stop and a seek. heard-under-wine.sh records the
// sound server's sink meanwhile and checks what was heard, in this order: the
// whole 1200 ms tone at 500 Hz, its second half, a stretch stopped by hand,
// and its last 300 ms after a seek. Between the cases the output stays quiet
// long enough to part the bursts. The last case runs under
// sound-server-lost.sh, with a sound server of its own that it has ended.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <string>
#include <vector>

#include "audio/qt/WaveOutPlayer.h"
#include "tests/testkit/WavOracle.h"
#include "tests/windows/aid_WineSound.h"

using namespace zorsd;

namespace {

// Polls the player the way the window's timer does until it stops.
std::vector<int> PlayToTheEnd(TWaveOutPlayer& Player) {
    std::vector<int> Positions;
    for (int Guard = 0; Guard < 500 && Player.Mode() == TPlayerMode::Playing; ++Guard) {
        Positions.push_back(Player.Position());
        QTest::qWait(20);
    }
    return Positions;
}

bool Rising(const std::vector<int>& Positions) {
    for (size_t I = 1; I < Positions.size(); ++I)
        if (Positions[I] < Positions[I - 1]) return false;
    return true;
}

} // namespace

class TestWaveOutWin32 : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    std::string FTone;

    // Opens the tone: empty, or why it did not open.
    std::string OpenTone(TWaveOutPlayer& Player) const {
        Player.SetFileName(FTone);
        std::string Error;
        if (Player.Open(Error)) return {};
        return Error.empty() ? "the player did not open" : Error;
    }

    // A WAV of a 500 Hz tone of Ms milliseconds in the temporary folder.
    std::string WriteTone(const char* Name, int Ms) const {
        const std::string Path = FDir.filePath(Name).toStdString();
        std::ofstream File(Path, std::ios::binary);
        File << testkit::OracleRecordWav(testaid::CompandedTone(500, size_t(Ms) * 8, 12000));
        return File.good() ? Path : std::string();
    }

private slots:
    void initTestCase() {
        QVERIFY(FDir.isValid());
        FTone = WriteTone("tone.wav", 1200);
        QVERIFY(!FTone.empty());
    }

    void cleanup() { QTest::qWait(600); }

    void playsTheWholeToneThenItsSecondHalf() {
        TWaveOutPlayer Player;
        const std::string Error = OpenTone(Player);
        if (!Error.empty() && !testaid::SoundRequired())
            QSKIP(qPrintable(QString::fromStdString("no wave output here: " + Error)));
        QVERIFY2(Error.empty(), Error.c_str());
        QCOMPARE(Player.Length(), 1200);
        QCOMPARE(Player.Mode(), TPlayerMode::Stopped);
        QCOMPARE(Player.Position(), 0);
        Player.Play();
        QVERIFY2(Player.Mode() == TPlayerMode::Playing, Player.ErrorText().c_str());
        std::vector<int> Positions = PlayToTheEnd(Player);
        QCOMPARE(Player.Mode(), TPlayerMode::Stopped);
        QCOMPARE(Player.Position(), 1200);
        QVERIFY(Positions.size() > 5);
        QVERIFY(Rising(Positions));

        QTest::qWait(600);
        Player.SetStartPosition(600);
        Player.Play();
        QVERIFY2(Player.Mode() == TPlayerMode::Playing, Player.ErrorText().c_str());
        Positions = PlayToTheEnd(Player);
        QVERIFY(!Positions.empty() && Positions.front() >= 600);
        QVERIFY(Rising(Positions));
        QCOMPARE(Player.Position(), 1200);
    }

    void stopKeepsThePositionReached() {
        TWaveOutPlayer Player;
        const std::string Error = OpenTone(Player);
        if (!Error.empty() && !testaid::SoundRequired())
            QSKIP(qPrintable(QString::fromStdString("no wave output here: " + Error)));
        QVERIFY2(Error.empty(), Error.c_str());
        Player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(Player.Position() > 300, 5000);
        Player.Stop();
        const int At = Player.Position();
        QVERIFY2(At > 300 && At < 1200, qPrintable(QString::number(At)));
        QCOMPARE(Player.Mode(), TPlayerMode::Stopped);
        QTest::qWait(100);
        QCOMPARE(Player.Position(), At);
    }

    void seekWhileStoppedPlaysFromThere() {
        TWaveOutPlayer Player;
        const std::string Error = OpenTone(Player);
        if (!Error.empty() && !testaid::SoundRequired())
            QSKIP(qPrintable(QString::fromStdString("no wave output here: " + Error)));
        QVERIFY2(Error.empty(), Error.c_str());
        Player.Seek(900);
        QCOMPARE(Player.Position(), 900);
        Player.Play();
        QVERIFY2(Player.Mode() == TPlayerMode::Playing, Player.ErrorText().c_str());
        const std::vector<int> Positions = PlayToTheEnd(Player);
        QVERIFY(!Positions.empty() && Positions.front() >= 900);
        QCOMPARE(Player.Position(), 1200);
    }

    // The output goes away for good mid-play (the sound server ends): the
    // device never returns the block, so the standing position tells.
    void losingTheSoundServerStopsThePlayback() {
        const QString EndServer = qEnvironmentVariable("ZORSD_TEST_END_SOUND_SERVER");
        if (EndServer.isEmpty()) QSKIP("needs a sound server of its own to end (sound-server-lost.sh)");
        TWaveOutPlayer Player;
        Player.SetFileName(WriteTone("long.wav", 5000));
        std::string Error;
        QVERIFY2(Player.Open(Error), Error.c_str());
        Player.Play();
        QVERIFY2(Player.Mode() == TPlayerMode::Playing, Player.ErrorText().c_str());
        QTRY_VERIFY_WITH_TIMEOUT(Player.Position() > 300, 5000);
        QFile Ask(EndServer);
        QVERIFY(Ask.open(QIODevice::WriteOnly));
        Ask.close();
        QTRY_VERIFY_WITH_TIMEOUT(Player.Mode() != TPlayerMode::Playing, 20000);
        QCOMPARE(Player.Mode(), TPlayerMode::Stopped);
        const int At = Player.Position();
        QVERIFY2(At > 300 && At < 5000, qPrintable(QString::number(At)));
        QVERIFY2(Player.ErrorText().rfind("Воспроизведение прервано: звуковой вывод недоступен (ошибка ", 0) == 0,
                 Player.ErrorText().c_str());
        QTest::qWait(100);
        QCOMPARE(Player.Position(), At);
    }
};

QTEST_GUILESS_MAIN(TestWaveOutWin32)
#include "test_waveout_win32.moc"
