// The play panel driven through a scripted player whose clock the test moves:
// the states Idle, Opened, Playing and Finished, the position text, the bar
// and waveform seeks, and the extraction behind every Play.
#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include "app/DebugPanel.h"
#include "app/PlayPanel.h"
#include "app/RecordList.h"
#include "app/Umain.h"
#include "audio/qt/Ufrwave.h"
#include "support/File.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using namespace zorsd::testaid;
using zorsd::testkit::FixtureRecording;
using zorsd::testkit::TCardBuilder;
using zorsd::testkit::TempDir;

namespace {

// Row 0: recording 1, 40 sectors (2560 ms, 256 envelope blocks).
// Row 1: recording 9 whose audio lies beyond the end of the image.
struct TPlayerRig {
    TempDir Dir;
    std::unique_ptr<TMainWindowRig> Rig;
    TFormMainSd* F = nullptr;
    TScriptedPlayer* P = nullptr;

    TPlayerRig() {
        TCardBuilder Card;
        Card.Recording(FixtureRecording(1, 1, 40)).Recording(FixtureRecording(2, 9, 4)).CutAtSlot(5);
        const std::string Image = Card.Write(Dir.File("card.img"));
        Rig = std::make_unique<TMainWindowRig>(Dir.Path(), QStringList{QString::fromStdString(Image)});
        F = &Rig->Start();
        P = &Rig->Player;
        F->resize(849, 800);
        F->show(); // the bar and the view take their widths from the laid-out panel
    }
    bool Ready() {
        return QTest::qWaitForWindowExposed(F) && Rig->WaitForScanEnd() && F->ListView1()->Count() == 2 &&
               F->PanelPlay()->isVisible();
    }
    QString Wav() const { return QString::fromStdString(Rig->WorkFolderPath() + "record.wav"); }
    void DeliverQueuedStart() { QCoreApplication::sendPostedEvents(F, 0); }
    // Play from 0 and take the queued start: the Playing state.
    void StartPlaying() {
        F->BitBtnPlayClick();
        DeliverQueuedStart();
    }
    bool Idle() const { return !P->IsOpen() && !F->PosUpdateTimer()->isActive(); }
    bool Opened() const { return P->IsOpen() && P->Mode() == TPlayerMode::Stopped && !F->PosUpdateTimer()->isActive(); }
    bool Playing() const { return P->Mode() == TPlayerMode::Playing && F->PosUpdateTimer()->isActive(); }
    bool Finished() const {
        return P->IsOpen() && P->Mode() == TPlayerMode::Stopped && P->Position() == 0 &&
               !F->PosUpdateTimer()->isActive();
    }
    bool DisplayReset() const {
        return F->PanelPlay()->LabelPos()->text() == "00:00/00:00" && F->PanelPlay()->TrackBarPos()->value() == 0 &&
               F->PanelPlay()->FrameWave1()->PlayPosition() == 0;
    }
};

} // namespace

class TestPlayer : public QObject {
    Q_OBJECT
private slots:
    void formatPlayTime_data() {
        QTest::addColumn<int>("Ms");
        QTest::addColumn<QString>("Text");
        QTest::newRow("zero") << 0 << "00:00";
        QTest::newRow("just under a minute") << 59999 << "00:59";
        QTest::newRow("a minute and a second") << 61000 << "01:01";
        QTest::newRow("100 minutes") << 6000000 << "100:00";
    }
    void formatPlayTime() {
        QFETCH(int, Ms);
        QFETCH(QString, Text);
        QCOMPARE(TFormMainSd::FormatPlayTime(Ms), Text);
    }

    void playFollowsTheStatesToTheNaturalEnd() {
        TPlayerRig R;
        QVERIFY(R.Ready());
        // The scan's automatic row click prepared row 0 but opened nothing.
        QVERIFY(R.Idle());
        QVERIFY(R.P->FileName().empty());
        QCOMPARE(R.F->PanelPlay()->FrameWave1()->EnvelopeCount(), 256);
        QCOMPARE(R.F->PanelPlay()->FrameWave1()->toolTip(), QStringLiteral("Запись 1\nАдрес ПУ-1 2.6 сек"));
        QCOMPARE(QString::fromStdString(R.F->SaveFileName), QStringLiteral("1_Адрес 14_07_00 25_Oct_2016.wav"));

        R.F->BitBtnPlayClick();
        QVERIFY(R.Opened());
        QCOMPARE(QString::fromStdString(R.P->FileName()), R.Wav());
        QCOMPARE(R.F->PanelPlay()->TrackBarPos()->maximum(), 2560);
        QCOMPARE(R.P->Count("play"), 0); // the start is queued
        R.DeliverQueuedStart();
        QVERIFY(R.Playing());
        QCOMPARE(R.P->Calls.back(), std::string("play 0"));

        R.P->Advance(1250);
        R.F->PosUpdateTimerTimer();
        QCOMPARE(R.F->PanelPlay()->LabelPos()->text(), QStringLiteral("00:01/00:02"));
        QCOMPARE(R.F->PanelPlay()->TrackBarPos()->value(), 1250);
        QCOMPARE(R.F->PanelPlay()->FrameWave1()->PlayPosition(), 1250);
        QVERIFY(R.Playing());

        R.P->Advance(5000); // past the end: the player stops at the length
        R.F->PosUpdateTimerTimer();
        QVERIFY(R.Finished());
        QVERIFY(R.DisplayReset());
        QCOMPARE(R.P->FileName(), R.Wav().toStdString());

        // Stop, Esc and row clicks leave a finished player alone.
        R.P->ClearCalls();
        R.F->OpenPlayerFile(QString());
        QVERIFY(R.P->Calls.empty());
        QVERIFY(R.Finished());
    }

    void stopWhilePlayingGoesIdleAndKeepsTheName() {
        TPlayerRig R;
        QVERIFY(R.Ready());
        R.StartPlaying();
        R.P->Advance(700);
        R.F->PosUpdateTimerTimer();
        R.P->ClearCalls();
        R.F->BitBtnStopClick();
        QCOMPARE(R.P->Calls, (std::vector<std::string>{"stop", "seek 0", "close"}));
        QVERIFY(R.Idle());
        QVERIFY(R.DisplayReset());
        QCOMPARE(R.P->FileName(), R.Wav().toStdString());
        R.P->ClearCalls();
        R.F->BitBtnStopClick();
        QVERIFY(R.P->Calls.empty());
    }

    void playAgainExtractsAfreshAndRestartsFromZero() {
        TPlayerRig R;
        QVERIFY(R.Ready());
        R.StartPlaying();
        R.P->Advance(900);
        QVERIFY(DeleteFileAt(R.Wav().toStdString()));
        R.P->ClearCalls();
        R.StartPlaying();
        QVERIFY(FileExists(R.Wav().toStdString()));
        QCOMPARE(R.P->Calls.front(), std::string("stop"));
        QCOMPARE(R.P->Calls.back(), std::string("play 0"));
        QVERIFY(R.Playing());
    }

    void pressOnTheBarSeeksOnlyWhilePlaying() {
        TPlayerRig R;
        QVERIFY(R.Ready());
        R.P->LengthOverride = 10000;
        const int W = R.F->PanelPlay()->TrackBarPos()->width();
        QVERIFY(W > 0);

        R.F->TrackBarPosMouseDown(W / 2); // Idle: nothing
        QCOMPARE(R.P->Count("play"), 0);

        R.StartPlaying();
        const struct {
            int X;
            int From;
        } Presses[] = {{W / 2, 10000 * (W / 2) / W}, {-40, 0}, {W / 4, 10000 * (W / 4) / W}};
        for (const auto& Press : Presses) {
            R.P->ClearCalls();
            R.F->TrackBarPosMouseDown(Press.X);
            QCOMPARE(R.P->Calls, (std::vector<std::string>{"stop", "play " + std::to_string(Press.From)}));
            QCOMPARE(R.F->PanelPlay()->TrackBarPos()->value(), Press.From);
            QVERIFY(R.Playing());
        }

        // Dragging with the left button held seeks; moving without it does not.
        auto Move = [&](int X, Qt::MouseButtons Buttons) {
            QMouseEvent Event(QEvent::MouseMove, QPointF(X, 5),
                              R.F->PanelPlay()->TrackBarPos()->mapToGlobal(QPointF(X, 5)), Qt::NoButton, Buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(R.F->PanelPlay()->TrackBarPos(), &Event);
        };
        R.P->ClearCalls();
        Move(W / 2, Qt::NoButton);
        QVERIFY(R.P->Calls.empty());
        Move(W + 60, Qt::LeftButton); // past the right end: starts at the length
        QCOMPARE(R.P->Calls.back(), std::string("play 10000"));
        R.F->PosUpdateTimerTimer(); // ... which the next poll takes for the end
        QVERIFY(R.Finished());
        QVERIFY(R.DisplayReset());
    }

    void waveformClicksFollowThePlayerState() {
        TPlayerRig R;
        QVERIFY(R.Ready());
        TFrameWave* Wave = R.F->PanelPlay()->FrameWave1();
        QVERIFY(Wave->width() >= 256); // one column per 10 ms block

        // Never opened: a click plays the current row from 0.
        R.F->FrameWave1PaintBox1MouseDown(100);
        QVERIFY(R.Opened());
        R.DeliverQueuedStart();
        QCOMPARE(R.P->Calls.back(), std::string("play 0"));

        // Playing: a click before the end seeks, at or beyond it does nothing.
        R.P->ClearCalls();
        R.F->FrameWave1PaintBox1MouseDown(100);
        QCOMPARE(R.P->Calls, (std::vector<std::string>{"stop", "play 1000"}));
        R.P->ClearCalls();
        R.F->FrameWave1PaintBox1MouseDown(256);
        QVERIFY(R.P->Calls.empty());

        // Finished: re-open the same file and start at the click.
        R.P->Advance(5000);
        R.F->PosUpdateTimerTimer();
        QVERIFY(R.Finished());
        R.P->ClearCalls();
        R.F->FrameWave1PaintBox1MouseDown(50);
        QVERIFY(R.Opened());
        QCOMPARE(R.P->Count("close"), 1);
        QCOMPARE(R.P->Count("open " + R.Wav().toStdString()), 1);
        QCOMPARE(R.F->PlayStartPosition, 500);
        R.DeliverQueuedStart();
        QCOMPARE(R.P->Calls.back(), std::string("play 500"));

        // Idle after Stop, with the name kept: the same re-open.
        R.F->BitBtnStopClick();
        R.P->ClearCalls();
        R.F->FrameWave1PaintBox1MouseDown(30);
        R.DeliverQueuedStart();
        QCOMPARE(R.P->Calls.back(), std::string("play 300"));

        // No envelope: clicks are ignored.
        R.F->BitBtnStopClick();
        Wave->ClearWave();
        R.P->ClearCalls();
        R.F->FrameWave1PaintBox1MouseDown(30);
        QVERIFY(R.P->Calls.empty());
    }

    void aPlayerThatCannotOpenOrPlayShowsWhy() {
        TPlayerRig R;
        QVERIFY(R.Ready());
        R.P->FailOpen = true;
        R.F->BitBtnPlayClick();
        QCOMPARE(R.Rig->Dialogs.CountOf("Error"), 1);
        QCOMPARE(R.Rig->Dialogs.Calls.back().Text, QString::fromStdString(R.P->OpenErrorText));
        R.DeliverQueuedStart();
        QCOMPARE(R.P->Count("play"), 0);
        QVERIFY(R.Idle());

        R.P->FailOpen = false;
        R.P->FailPlay = true;
        R.StartPlaying();
        QCOMPARE(R.Rig->Dialogs.CountOf("Error"), 2);
        QCOMPARE(R.Rig->Dialogs.Calls.back().Text, QString::fromStdString(R.P->PlayErrorText));
        QVERIFY(!R.F->PosUpdateTimer()->isActive());
    }

    void aSoundOutputLostMidPlayEndsTheFollowingWithItsReason() {
        TPlayerRig R;
        QVERIFY(R.Ready());
        R.StartPlaying();
        R.P->Advance(500);
        R.F->PosUpdateTimerTimer();
        QVERIFY(R.Playing());
        R.P->LoseOutput("Воспроизведение прервано");
        R.F->PosUpdateTimerTimer();
        QVERIFY(!R.F->PosUpdateTimer()->isActive());
        QCOMPARE(R.Rig->Dialogs.CountOf("Error"), 1);
        QCOMPARE(R.Rig->Dialogs.Calls.back().Text, QString("Воспроизведение прервано"));
        QCOMPARE(R.F->PanelPlay()->LabelPos()->text(), QString("00:00/00:02"));
    }

    void preparationFollowsTheFirstSelectedRow() {
        TPlayerRig R;
        QVERIFY(R.Ready());
        TRecordList* List = R.F->ListView1();
        R.StartPlaying();

        // No row selected: false, and the playback goes on.
        List->ClearSelection();
        QVERIFY(!R.F->PrepareCurrentRecord());
        QVERIFY(R.Playing());

        // Row 9's audio cannot be read: the view keeps its envelope, loses its hint.
        List->SelectRow(1);
        const int Lines = R.F->PanelDebug()->ListBox1()->count();
        QVERIFY(!R.F->PrepareCurrentRecord());
        QVERIFY(R.Idle()); // the extraction stopped the playback first
        QCOMPARE(R.F->PanelPlay()->FrameWave1()->EnvelopeCount(), 256);
        QCOMPARE(R.F->PanelPlay()->FrameWave1()->toolTip(), QString());
        QCOMPARE(R.F->SaveFileName, std::string());
        QCOMPARE(R.F->PanelDebug()->ListBox1()->count(), Lines + 1);
        QCOMPARE(R.F->PanelDebug()->ListBox1()->item(Lines)->text(),
                 QStringLiteral("Не удалось прочитать сектор 42193 ..."));
        QVERIFY(!FileExists(R.Wav().toStdString()));

        // Play does nothing more when the preparation fails.
        R.P->ClearCalls();
        R.F->BitBtnPlayClick();
        QCOMPARE(R.P->Count("open"), 0);

        // Both rows selected: row 0 is the current one.
        List->SelectRow(0);
        QVERIFY(R.F->PrepareCurrentRecord());
        QCOMPARE(R.F->PanelPlay()->FrameWave1()->toolTip(), QStringLiteral("Запись 1\nАдрес ПУ-1 2.6 сек"));
    }
};

QTEST_MAIN(TestPlayer)
#include "test_app_player.moc"
