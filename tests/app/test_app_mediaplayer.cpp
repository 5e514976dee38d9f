// The real player end to end: a private PulseAudio server with a null sink is
// started by the test, recordings are played through TMediaPlayer, alone and
// from the main window, while parecord records the sink's monitor, and the
// recorded sound is measured.
#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <signal.h>
#include <sys/types.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/PlayPanel.h"
#include "app/Umain.h"
#include "audio/Mmio.h"
#include "audio/WavRead.h"
#include "audio/qt/MediaPlayer.h"
#include "store/builder/CardImage.h"
#include "support/File.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/app/aid_PulseServer.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;

namespace {

constexpr int Rate = 8000;

// A WAV of the recorder's format holding a tone of Hz for Ms milliseconds.
bool WriteToneWav(const QString& Path, int Hz, int Ms, int Amplitude) {
    std::string Pcm;
    // Number of 16-bit samples: 1200 ms at the 8000 per second rate is 9600 samples, 2 bytes each.
    const int Count = Rate * Ms / 1000;
    for (int I = 0; I < Count; ++I) {
        // A sine of Hz at sample I; with the amplitude of 12000 used here, every value fits an
        // int16_t.
        const auto S = static_cast<int16_t>(std::lround(Amplitude * std::sin(2 * M_PI * Hz * I / Rate)));
        // Low byte first, so the bytes are little-endian, the same s16le layout that pacat and
        // parecord are given below.
        Pcm.push_back(static_cast<char>(S & 0xFF));
        Pcm.push_back(static_cast<char>((S >> 8) & 0xFF));
    }
    // The bare PCM goes to a side file, which WriteWavFile wraps with the RecordWaveFormat header
    // into Path; the side file is then removed.
    const std::string Raw = Path.toStdString() + ".raw";
    TFile F(Raw, GENERIC_WRITE, FILE_SHARE_NONE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    if (!F.Write(Pcm.data(), static_cast<uint32_t>(Pcm.size()))) return false;
    F.Close();
    const bool Ok = WriteWavFile(RecordWaveFormat(), Raw, Path.toStdString());
    DeleteFileAt(Raw);
    return Ok;
}

// The recorder's companded bytes of a tone: for each sample the byte whose
// expansion comes nearest.
std::vector<uint8_t> CompandedTone(int Hz, size_t Count, int Amplitude) {
    // One byte per sample, e.g. 16 * 512 = 8192 bytes for 1024 ms at 8000 samples per second.
    std::vector<uint8_t> Bytes(Count);
    for (size_t I = 0; I < Count; ++I) {
        const double Want = Amplitude * std::sin(2 * M_PI * Hz * static_cast<double>(I) / Rate);
        // Tries every byte value against the wanted level; with the strict comparison a tie keeps
        // the lower byte, and byte 0 is the start.
        int Best = 0;
        for (int B = 1; B < 256; ++B)
            if (std::abs(ExpandSample(static_cast<uint8_t>(B)) - Want) <
                std::abs(ExpandSample(static_cast<uint8_t>(Best)) - Want))
                Best = B;
        Bytes[I] = static_cast<uint8_t>(Best);
    }
    return Bytes;
}

// One burst: StartMs is its offset from the start of the recording, LengthMs runs from its first
// to its last loud sample, and Hz is estimated from sign changes.
struct TBurst {
    int StartMs = 0;
    int LengthMs = 0;
    double Hz = 0;
};

// Runs of sound in a recording: loud stretches separated by 200 ms of quiet.
std::vector<TBurst> FindBursts(const TWavPcm& Wav) {
    // Reads Data as 16-bit little-endian mono samples, as parecord is asked to record; an odd
    // trailing byte is dropped.
    std::vector<int16_t> S(Wav.Data.size() / 2);
    for (size_t I = 0; I < S.size(); ++I) S[I] = static_cast<int16_t>(Wav.Data[2 * I] | Wav.Data[2 * I + 1] << 8);
    const int R = static_cast<int>(Wav.SampleRate);
    std::vector<TBurst> Out;
    size_t I = 0;
    // A burst starts at the first sample whose magnitude reaches 1500; quieter samples before it
    // are skipped.
    while (I < S.size()) {
        while (I < S.size() && std::abs(S[I]) < 1500) ++I;
        if (I >= S.size()) break;
        const size_t First = I;
        size_t Last = I;
        int Crossings = 0;
        // The burst grows while quiet gaps stay at most R / 5 samples (200 ms, 1600 samples at
        // 8000); a longer gap ends it, and the outer loop skips the rest of the quiet.
        for (; I < S.size(); ++I) {
            if (std::abs(S[I]) >= 1500)
                Last = I;
            else if (I - Last > static_cast<size_t>(R / 5))
                break;
            // Sign changes between neighbouring samples; a steady tone makes two per cycle.
            if (I > First && (S[I - 1] < 0) != (S[I] < 0)) ++Crossings;
        }
        TBurst B;
        // E.g. First = 12000 at R = 8000 gives StartMs 1500.
        B.StartMs = static_cast<int>(First * 1000 / R);
        B.LengthMs = static_cast<int>((Last - First + 1) * 1000 / R);
        // Two crossings per cycle over the loud span: a 1.2 s burst with 1200 crossings gives 1200
        // / 2 / 1.2 = 500 Hz.
        B.Hz = Crossings / 2.0 / ((Last - First + 1) / static_cast<double>(R));
        Out.push_back(B);
    }
    return Out;
}

// Polls the player the way the window's timer does until it stops.
void PlayToTheEnd(TMediaPlayer& Player, std::vector<int>& Positions) {
    // At most 1000 polls about 20 ms apart; each poll appends the position so the caller can check
    // that it only grows.
    for (int Guard = 0; Guard < 1000 && Player.Mode() == TPlayerMode::Playing; ++Guard) {
        Positions.push_back(Player.Position());
        QTest::qWait(20);
    }
}

} // namespace

// Every test shares one temporary folder; initTestCase writes the tone and the client config
// there, and FSkipReason, once set, makes the tests that need a sound server skip.
class TestMediaPlayer : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    std::unique_ptr<testaid::TPulseServer> FServer; // a private server with a null sink
    QString FSkipReason;

    QString PathOf(const QString& Name) const { return FDir.filePath(Name); }

    // Records the null sink's monitor into Name. A stream of silence keeps the
    // sink running, so its monitor delivers from the first moment.
    void StartListening(QProcess& Keeper, QProcess& Recorder, const QString& Name) {
        // Feeds endless zero samples into the sink named null at 8000 Hz mono s16le, keeping the
        // sink busy while the monitor is recorded.
        Keeper.start("pacat", {"--playback", "-d", "null", "--rate=8000", "--channels=1", "--format=s16le",
                               "--latency-msec=20", "--raw", "/dev/zero"});
        QVERIFY(Keeper.waitForStarted(5000));
        // Records the null sink's monitor as a WAV with the same rate, channels and sample format,
        // which is what FindBursts expects.
        Recorder.start("parecord", {"-d", "null.monitor", "--rate=8000", "--channels=1", "--format=s16le",
                                    "--file-format=wav", "--latency-msec=20", PathOf(Name)});
        QVERIFY(Recorder.waitForStarted(5000));
        // Gives both streams time to connect before anything plays, so each played tone lands
        // inside the recording.
        QTest::qWait(1500);
    }

    std::vector<TBurst> StopListening(QProcess& Keeper, QProcess& Recorder, const QString& Name) {
        // Lets the last played audio reach the recorder; parecord is then interrupted with SIGINT
        // rather than killed, so it can finish its WAV file.
        QTest::qWait(300);
        ::kill(static_cast<pid_t>(Recorder.processId()), SIGINT);
        Recorder.waitForFinished(5000);
        // The silence feed is stopped only after the recorder has ended.
        Keeper.kill();
        Keeper.waitForFinished(5000);
        TWavPcm Heard;
        std::string Error;
        // On a read failure the list is empty, so the caller's burst count check fails with the
        // warning logged.
        if (!ReadWavPcm(PathOf(Name).toStdString(), Heard, Error)) {
            qWarning("%s", Error.c_str());
            return {};
        }
        return FindBursts(Heard);
    }

private slots:
    // The tone and the config are written before the parecord and server checks, so tests that
    // need no server can still use them; a missing tool or a server that fails becomes a skip
    // reason instead of a failure.
    void initTestCase() {
        QVERIFY(FDir.isValid());
        QFile Conf(PathOf("client.conf"));
        QVERIFY(Conf.open(QIODevice::WriteOnly));
        // Used only through PULSE_CLIENTCONFIG in the probe child, so its client does not start a
        // server of its own.
        Conf.write("autospawn = no\n");
        Conf.close();
        QVERIFY(WriteToneWav(PathOf("tone.wav"), 500, 1200, 12000));
        if (QStandardPaths::findExecutable("parecord").isEmpty()) {
            FSkipReason = "parecord (package pulseaudio-utils) is not installed";
            return;
        }
        FServer = std::make_unique<testaid::TPulseServer>();
        if (!FServer->Ok()) FSkipReason = FServer->Why();
    }

    void cleanupTestCase() { FServer.reset(); }

    // The missing-file case needs no server and runs before the skip check.
    void openReadsTheWholeFileAndItsLength() {
        TMediaPlayer Player;
        Player.SetFileName(PathOf("missing.wav").toStdString());
        std::string Error;
        QVERIFY(!Player.Open(Error));
        QVERIFY(Error.find("missing.wav") != std::string::npos);
        QCOMPARE(Player.Mode(), TPlayerMode::NotReady);
        if (!FSkipReason.isEmpty()) QSKIP(qPrintable(FSkipReason));

        QVERIFY(QFile::copy(PathOf("tone.wav"), PathOf("open.wav")));
        Player.SetFileName(PathOf("open.wav").toStdString());
        QVERIFY2(Player.Open(Error), Error.c_str());
        // 1200 ms is the length of the tone written in initTestCase.
        QCOMPARE(Player.Length(), 1200);
        QCOMPARE(Player.Mode(), TPlayerMode::Stopped);
        // The open file may be replaced at once: nothing holds it.
        QVERIFY(QFile::remove(PathOf("open.wav")));
        // The replaced file holds only 100 ms, yet Length stays 1200: the player keeps what it
        // read at Open.
        QVERIFY(WriteToneWav(PathOf("open.wav"), 300, 100, 1000));
        QCOMPARE(Player.Length(), 1200);
        Player.Close();
        // Close keeps the file name but brings the player back to NotReady.
        QCOMPARE(Player.FileName(), PathOf("open.wav").toStdString());
        QCOMPARE(Player.Mode(), TPlayerMode::NotReady);
    }

    // Reruns this executable in probe mode with the runtime folders and the server socket pointed
    // at an empty folder and autospawn off, so no server can be reached.
    void noSoundServerGivesAClearError() {
        QDir().mkpath(PathOf("empty-runtime"));
        QProcess Child;
        QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
        Env.insert("XDG_RUNTIME_DIR", PathOf("empty-runtime"));
        Env.insert("PULSE_RUNTIME_PATH", PathOf("empty-runtime"));
        Env.insert("PULSE_SERVER", "unix:" + PathOf("empty-runtime") + "/native");
        Env.insert("PULSE_CLIENTCONFIG", PathOf("client.conf"));
        Child.setProcessEnvironment(Env);
        Child.start(QCoreApplication::applicationFilePath(), {"--probe-without-server", PathOf("tone.wav")});
        QVERIFY(Child.waitForFinished(30000));
        const QString Said = QString::fromUtf8(Child.readAllStandardOutput()).trimmed();
        // An exit code of 0 means the probe saw an error text and no running playback; its stdout
        // holds that error text.
        QVERIFY2(Child.exitCode() == 0, qPrintable(Said + " / " + Child.readAllStandardError()));
        QVERIFY2(Said.contains("звук"), qPrintable(Said));
    }

    void seekAndStartPositionWithoutPlaying() {
        if (!FSkipReason.isEmpty()) QSKIP(qPrintable(FSkipReason));
        TMediaPlayer Player;
        Player.SetFileName(PathOf("tone.wav").toStdString());
        std::string Error;
        QVERIFY2(Player.Open(Error), Error.c_str());
        Player.Seek(700);
        QCOMPARE(Player.Position(), 700);
        // A seek past the end is clamped to the length: 5000 becomes 1200.
        Player.Seek(5000);
        QCOMPARE(Player.Position(), 1200);
        // Playing from the length stops at once at the end.
        Player.SetStartPosition(1200);
        Player.Play();
        QCOMPARE(Player.Mode(), TPlayerMode::Stopped);
        QCOMPARE(Player.Position(), 1200);
    }

    // Plays the whole tone, then its second half, and listens to the sink.
    void playsIntoTheSoundServer() {
        if (!FSkipReason.isEmpty()) QSKIP(qPrintable(FSkipReason));
        QProcess Keeper, Recorder;
        StartListening(Keeper, Recorder, "heard.wav");
        TMediaPlayer Player;
        Player.SetFileName(PathOf("tone.wav").toStdString());
        std::string Error;
        QVERIFY2(Player.Open(Error), Error.c_str());
        std::vector<int> Positions;
        Player.Play();
        QVERIFY2(Player.Mode() == TPlayerMode::Playing, Player.ErrorText().c_str());
        PlayToTheEnd(Player, Positions);
        QCOMPARE(Player.Mode(), TPlayerMode::Stopped);
        QCOMPARE(Player.Position(), 1200);
        QVERIFY(Positions.size() > 5);
        // The positions gathered while playing must never go backwards.
        for (size_t I = 1; I < Positions.size(); ++I) QVERIFY(Positions[I] >= Positions[I - 1]);

        // A pause well over 200 ms, so FindBursts sees the second playback as a separate burst.
        QTest::qWait(600);
        // Starting at 600 of 1200 ms plays the last 600 ms, which is the length the second burst
        // is checked against.
        Player.SetStartPosition(600);
        Player.Play();
        PlayToTheEnd(Player, Positions);
        QCOMPARE(Player.Position(), 1200);

        const std::vector<TBurst> Bursts = StopListening(Keeper, Recorder, "heard.wav");
        QString Seen;
        for (const TBurst& B : Bursts)
            Seen += QString(" [%1 ms from %2, %3 Hz]").arg(B.LengthMs).arg(B.StartMs).arg(B.Hz);
        QVERIFY2(Bursts.size() == 2, qPrintable("bursts:" + Seen));
        // Each burst may differ from its played length by up to 40 ms and from 500 Hz by up to 25
        // Hz.
        QVERIFY2(std::abs(Bursts[0].LengthMs - 1200) <= 40, qPrintable(Seen));
        QVERIFY2(std::abs(Bursts[1].LengthMs - 600) <= 40, qPrintable(Seen));
        for (const TBurst& B : Bursts) QVERIFY2(std::abs(B.Hz - 500) <= 25, qPrintable(Seen));
        qInfo("heard:%s", qPrintable(Seen));
    }

    void stopKeepsThePositionReached() {
        if (!FSkipReason.isEmpty()) QSKIP(qPrintable(FSkipReason));
        TMediaPlayer Player;
        Player.SetFileName(PathOf("tone.wav").toStdString());
        std::string Error;
        QVERIFY2(Player.Open(Error), Error.c_str());
        Player.Play();
        QTRY_VERIFY_WITH_TIMEOUT(Player.Position() > 0, 5000);
        Player.Stop();
        const int At = Player.Position();
        QVERIFY(At > 0 && At < 1200);
        QCOMPARE(Player.Mode(), TPlayerMode::Stopped);
        // Nothing may move the position once Stop has returned.
        QTest::qWait(100);
        QCOMPARE(Player.Position(), At);
    }

    // The window with the real player: Play on the current row is heard for
    // the recording's length, the panel follows it and comes back to rest.
    void windowPlaysTheCurrentRowToTheEnd() {
        if (!FSkipReason.isEmpty()) QSKIP(qPrintable(FSkipReason));
        testkit::TempDir Dir;
        TCardRecording Tone;
        Tone.Slot = 1;
        Tone.Header = MakeRecordHeader(1, 16, 0, "5501", "1"); // 16 sectors: 1024 ms
        // 16 * 512 = 8192 one-byte samples, 1024 ms at 8000 per second, matching the header's 16
        // sectors.
        Tone.Audio = CompandedTone(400, 16 * 512, 12000);
        const std::string Image = testkit::TCardBuilder(1).Recording(Tone).Write(Dir.File("card.img"));
        // Declared before Rig, so it is destroyed after the window.
        TMediaPlayer RealPlayer; // outlives the window that uses it
        testaid::TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(Image)});
        Rig.Services.Player = &RealPlayer;
        TFormMainSd& F = Rig.Start();
        F.show();
        QVERIFY(Rig.WaitForScanEnd());

        QProcess Keeper, Recorder;
        StartListening(Keeper, Recorder, "window.wav");
        F.BitBtnPlayClick();
        QTRY_VERIFY_WITH_TIMEOUT(F.PosUpdateTimer()->isActive(), 5000);
        // The track bar's range is the recording's length in milliseconds.
        QCOMPARE(F.PanelPlay()->TrackBarPos()->maximum(), 1024);
        // 1024 ms is shown as 00:01 once playback starts from 00:00.
        QTRY_VERIFY_WITH_TIMEOUT(F.PanelPlay()->LabelPos()->text() == "00:00/00:01", 5000);
        // The position timer stops when playback ends; after that the panel is back at rest.
        QTRY_VERIFY_WITH_TIMEOUT(!F.PosUpdateTimer()->isActive(), 10000);
        QCOMPARE(F.PanelPlay()->LabelPos()->text(), QStringLiteral("00:00/00:00"));
        QCOMPARE(F.PanelPlay()->TrackBarPos()->value(), 0);
        QVERIFY(RealPlayer.IsOpen());
        // The player stays open and returns to position 0 after the window's playback ends.
        QCOMPARE(RealPlayer.Position(), 0);
        QCOMPARE(Rig.Dialogs.CountOf("Error"), 0);
        const std::vector<TBurst> Bursts = StopListening(Keeper, Recorder, "window.wav");

        QString Seen;
        for (const TBurst& B : Bursts) Seen += QString(" [%1 ms, %2 Hz]").arg(B.LengthMs).arg(B.Hz);
        QVERIFY2(Bursts.size() == 1, qPrintable("bursts:" + Seen));
        // One burst within 40 ms of 1024 and within 20 Hz of the 400 Hz tone.
        QVERIFY2(std::abs(Bursts[0].LengthMs - 1024) <= 40, qPrintable(Seen));
        QVERIFY2(std::abs(Bursts[0].Hz - 400) <= 20, qPrintable(Seen));
        qInfo("window heard:%s", qPrintable(Seen));
        Rig.Close();
    }

    // Runs last: it takes the server away in the middle of a playback.
    void losingTheServerStopsThePlayback() {
        // The server process is killed here and never restarted, so this slot is declared last;
        // QTest runs slots in declaration order.
        if (!FSkipReason.isEmpty()) QSKIP(qPrintable(FSkipReason));
        TMediaPlayer Player;
        Player.SetFileName(PathOf("tone.wav").toStdString());
        std::string Error;
        QVERIFY2(Player.Open(Error), Error.c_str());
        Player.Play();
        // Waiting for more than 100 ms of progress makes the kill land in the middle of the 1200
        // ms tone.
        QTRY_VERIFY_WITH_TIMEOUT(Player.Position() > 100, 5000);
        ::kill(static_cast<pid_t>(FServer->Pid()), SIGKILL);
        QTRY_VERIFY_WITH_TIMEOUT(Player.Mode() != TPlayerMode::Playing, 10000);
        QCOMPARE(Player.Mode(), TPlayerMode::Stopped);
        QVERIFY(Player.Position() < 1200);
        QVERIFY(!Player.ErrorText().empty());
    }
};

// A server that is not there: Open names the missing sound output. Run in a
// child process, as the sound connection is made once per process.
static int ProbeWithoutServer(const char* WavPath) {
    // QCoreApplication keeps references to argc and argv, so they are static and outlive App.
    static int Argc = 1;
    static char Name[] = "probe";
    static char* Argv[] = {Name, nullptr};
    QCoreApplication App(Argc, Argv);
    TMediaPlayer Player;
    Player.SetFileName(WavPath);
    std::string Error;
    // Without a server the error may come from Open or, if Open succeeds, from Play.
    const bool Opened = Player.Open(Error);
    if (Opened) {
        Player.Play();
        Error = Player.ErrorText();
    }
    std::printf("%s\n", Error.c_str());
    // Returns 0 only when there is an error text and the player is not playing.
    return !Error.empty() && (!Opened || Player.Mode() != TPlayerMode::Playing) ? 0 : 1;
}

int main(int argc, char** argv) {
    // Probe mode is chosen before any QApplication exists, so the child creates only the
    // QCoreApplication in ProbeWithoutServer.
    if (argc == 3 && std::string(argv[1]) == "--probe-without-server") return ProbeWithoutServer(argv[2]);
    QApplication App(argc, argv);
    TestMediaPlayer Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "test_app_mediaplayer.moc"
