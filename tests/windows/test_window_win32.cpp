// The window on Windows (under Wine in the test run): drive E: of the Wine
// prefix is a card image; named on the command line as "E:", it is opened as
// the volume \\.\E:, scanned, and a chosen row opens its recording in the
// system's player (winmm's waveOut). Messages go to scripted dialogs.
// The played row holds a 400 Hz tone of 1024 ms: heard-under-wine.sh records
// the sound server's sink meanwhile and checks that this tone was heard.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QtTest>

#include <cstdlib>

#include "app/DrivePanel.h"
#include "app/RecordList.h"
#include "app/ThreadSd.h"
#include "app/Umain.h"
#include "audio/qt/WaveOutPlayer.h"
#include "support/Func.h"
#include "tests/app/aid_ScriptedDialogs.h"
#include "tests/testkit/CardFixture.h"
#include "tests/windows/aid_WineSound.h"

using namespace zorsd;
using zorsd::testaid::CompandedTone;
using zorsd::testaid::SoundRequired;
using zorsd::testkit::FixtureRecording;
using zorsd::testkit::TCardBuilder;

class TestWindowWin32 : public QObject {
    Q_OBJECT
private slots:
    void scansTheMappedCardAndPlaysTheChosenRow();
};

void TestWindowWin32::scansTheMappedCardAndPlaysTheChosenRow() {
    const char* Image = std::getenv("ZORSD_TEST_DRIVE_E");
    if (!Image || !*Image) QSKIP("no drive letter mapped to a card image");
    TCardBuilder Card;
    // The tone's audio (recording 3: from sector 3 x 4688 + 1) lies before the cut.
    TCardRecording Tone = FixtureRecording(2, 3, 16);
    Tone.Audio = CompandedTone(400, 16 * 512, 12000);
    Card.Recording(FixtureRecording(1, 1, 40, "Иванов", "ПУ-3")).Recording(Tone).CutAtSlot(5);
    Card.Write(Image);

    testaid::TScriptedDialogs Dialogs;
    TWaveOutPlayer Player;
    TMainWindowServices Services;
    Services.Dialogs = &Dialogs;
    Services.Player = &Player;
    Services.ImagePaths << QStringLiteral("E:");
    Services.WatchDrives = false;
    TFormMainSd F(Services);
    F.FormCreate();
    QVERIFY(QTest::qWaitFor(
        [&F] {
            ThreadSd* Scan = F.ScanThread();
            return (!Scan || Scan->Finished()) && F.PanelTop()->ProgressBar1()->isHidden();
        },
        60000));

    QCOMPARE(F.PanelTop()->ListBoxDisk()->count(), 1);
    QCOMPARE(F.PanelTop()->ListBoxDisk()->item(0)->text(), QStringLiteral("E:   REMOVABLE"));
    QCOMPARE(F.PanelTop()->LabelCylinders()->text(), QStringLiteral("Количество цилиндров: 1"));
    QCOMPARE(F.ListView1()->Count(), 2);
    QCOMPARE(F.ListView1()->Text(0, 1), QStringLiteral("Иванов"));
    QCOMPARE(F.ListView1()->Text(1, 0), QStringLiteral("Разговор 3"));

    // The second row chosen and played: its recording is extracted, opened in
    // the wave player and played to its end.
    F.ListView1()->ClearSelection();
    F.ListView1()->SelectRow(1);
    F.ListView1Click();
    F.BitBtnPlayClick();
    const QString NoOutput = QString::fromStdString("no wave output here: " + Player.ErrorText());
    if (!Player.IsOpen() && !Player.ErrorText().empty() && !SoundRequired()) QSKIP(qPrintable(NoOutput));
    QVERIFY2(Player.IsOpen(), qPrintable(NoOutput));
    QCOMPARE(Player.Length(), 1024);
    QVERIFY(QTest::qWaitFor([&Player] { return Player.Mode() == TPlayerMode::Playing || !Player.ErrorText().empty(); },
                            5000));
    if (!Player.ErrorText().empty() && !SoundRequired())
        QSKIP(qPrintable(QString::fromStdString("no wave output here: " + Player.ErrorText())));
    QVERIFY2(Player.ErrorText().empty(), Player.ErrorText().c_str());
    QVERIFY(QTest::qWaitFor([&Player] { return Player.Mode() == TPlayerMode::Stopped; }, 10000));
    QVERIFY2(Dialogs.CountOf("Error") == 0, "no error message");
    F.FormClose();
}

QTEST_MAIN(TestWindowWin32)
#include "test_window_win32.moc"
