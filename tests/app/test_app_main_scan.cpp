// The main window with a card image: choosing it, the scan worker, the rows it
// lists, the status bar, and stopping a scan by a rescan or by closing.
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTableView>
#include <QtTest>

#include "app/DebugPanel.h"
#include "app/DrivePanel.h"
#include "app/MainMenus.h"
#include "app/PlayPanel.h"
#include "app/RecordList.h"
#include "app/ThreadSd.h"
#include "app/Umain.h"
#include "support/Func.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using namespace zorsd::testaid;
using zorsd::testkit::TCardBuilder;
using zorsd::testkit::TempDir;

class TestMainScan : public QObject {
    Q_OBJECT
private slots:
    void choosingAnImageShowsGeometryAndListsRecordings();
    void readFailureKeepsTheRowsFoundSoFar();
    void usedShareDependsOnSlotCount_data();
    void usedShareDependsOnSlotCount();
    void rowClickDuringScanDoesNothingAndUserChoiceSurvives();
    void rescanDuringScanStopsTheFirst();
    void closingDuringScanWaitsAndWritesSettings();
    void emptyRowClickHidesPlayPanel();
    void openImageCommandListsAndChoosesIt();
    void noCardMeansNoScan();
};

// 4 cylinders = 64260 sectors = 13 slots; recordings in slots 1, 2 and 5
// (the one in slot 5 numbered 7).
void TestMainScan::choosingAnImageShowsGeometryAndListsRecordings() {
    TempDir Dir;
    TCardBuilder Card;
    Card.Recording(1, 4).Recording(2, 2000).Recording(zorsd::testkit::FixtureRecording(5, 7, 40, "Иванов", "ПУ-3"));
    const std::string Image = Card.Write(Dir.File("card.img"));
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(Image)});
    TFormMainSd& F = Rig.Start();
    QVERIFY(Rig.WaitForScanEnd());

    QCOMPARE(F.PanelTop()->ListBoxDisk()->count(), 1);
    QCOMPARE(F.PanelTop()->ListBoxDisk()->currentRow(), 0);
    QCOMPARE(F.PanelTop()->ListBoxDisk()->item(0)->text(), QStringLiteral("card.img:   REMOVABLE"));
    QCOMPARE(F.PanelTop()->LabelCylinders()->text(), QStringLiteral("Количество цилиндров: 4"));
    QCOMPARE(F.PanelTop()->LabelTracksPerCylinder()->text(), QStringLiteral("Дорожек на цилиндре: 255"));
    QCOMPARE(F.PanelTop()->LabelSectorsPerTrack()->text(), QStringLiteral("Секторов на дорожке: 63"));
    QCOMPARE(F.PanelTop()->LabelBytesPerSector()->text(), QStringLiteral("Байтов в секторе: 512"));
    QCOMPARE(F.PanelTop()->LabelDiskSize()->text(), QStringLiteral("Размер диска: 32901120 (байтов) 0.0 Гб"));
    QCOMPARE(F.TotalSectors, 64260);
    for (QAction* Command : {F.Menus()->mRead(), F.Menus()->mSave(), F.Menus()->mReadFS(), F.Menus()->mWriteFS()})
        QVERIFY2(Command->isEnabled(), qPrintable(Command->text()));
    QVERIFY(F.Menus()->mWriteFS()->associatedObjects().isEmpty()); // in no menu

    const QStringList Expected[] = {
        {"Разговор 1", "Адрес", "ПУ-1", "25.10.2016 14:07", "0.3 сек", "8 кБ"},
        {"Разговор 2", "Адрес", "ПУ-1", "25.10.2016 14:07", "128.0 сек", "3 928 кБ"},
        {"Разговор 7", "Иванов", "ПУ-3", "25.10.2016 14:07", "2.6 сек", "80 кБ"},
    };
    QCOMPARE(F.ListView1()->Count(), 3);
    for (int Row = 0; Row < 3; ++Row)
        for (int Column = 0; Column < 6; ++Column) QCOMPARE(F.ListView1()->Text(Row, Column), Expected[Row][Column]);
    // Each row keeps the header it was listed from.
    QCOMPARE(F.ListView1()->Header(2)[50], uint8_t(7));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(F.ListView1()->Header(0).data()), 11), QByteArray("AUDIORECORD"));

    QCOMPARE(F.StatusPanel(0)->text(), QStringLiteral("Записей: 3"));
    QCOMPARE(F.StatusPanel(1)->text(), QStringLiteral("Всего записей: 13"));
    QCOMPARE(F.StatusPanel(2)->text(), QStringLiteral("Использовано: 23.1 %"));
    QCOMPARE(F.ListView1()->SelectedCount(), 1);
    QCOMPARE(F.ListView1()->CurrentRow(), 0);
    QVERIFY(!F.PanelPlay()->isHidden());
    QVERIFY(F.PanelTop()->ProgressBar1()->isHidden());
    QVERIFY(F.ListView1()->updatesEnabled()); // painted per row again once the scan is over
}

void TestMainScan::readFailureKeepsTheRowsFoundSoFar() {
    TempDir Dir;
    TCardBuilder Card;
    Card.Recording(1).Recording(2).CutAtSlot(3);
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    // The cut file is shorter than the card it claims to be.
    F.DrivePath = Card.Write(Dir.File("cut.img"));
    F.TotalSectors = Card.TotalSectors();
    F.ButtonFindSDClick();
    QVERIFY(Rig.WaitForScanEnd());

    QCOMPARE(F.ListView1()->Count(), 2);
    QCOMPARE(F.PanelDebug()->ListBox1()->count(), 1);
    QCOMPARE(F.PanelDebug()->ListBox1()->item(0)->text(),
             QStringLiteral("Не удалось прочитать сектор 14064 (Запись 3) ..."));
    QCOMPARE(F.StatusPanel(2)->text(), QStringLiteral("Использовано: 15.4 %"));
    QVERIFY(F.PanelDebug()->isHidden()); // the log fills while hidden
    QVERIFY(F.ListView1()->updatesEnabled());
}

// The worker is fed the card's sector count directly, so small counts are possible.
void TestMainScan::usedShareDependsOnSlotCount_data() {
    QTest::addColumn<int>("TotalSectors");
    QTest::addColumn<QString>("Panel1");
    QTest::addColumn<QString>("Panel2");
    QTest::newRow("no slot") << 4687 << "Всего: 0"
                             << "";
    QTest::newRow("slot 0 only") << 4688 << "Всего: 1"
                                 << "Использовано: 0.0 %";
    QTest::newRow("13 slots, none used") << 64260 << "Всего: 13"
                                         << "Использовано: 0.0 %";
}

void TestMainScan::usedShareDependsOnSlotCount() {
    QFETCH(int, TotalSectors);
    QFETCH(QString, Panel1);
    QFETCH(QString, Panel2);
    TempDir Dir;
    const std::string Image = TCardBuilder().Write(Dir.File("empty.img"));
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    F.DrivePath = Image;
    F.TotalSectors = TotalSectors;
    F.ButtonFindSDClick();
    QCOMPARE(F.StatusPanel(0)->text(), QStringLiteral("Записей: 0"));
    QVERIFY(Rig.WaitForScanEnd());
    QCOMPARE(F.StatusPanel(1)->text(), Panel1);
    QCOMPARE(F.StatusPanel(2)->text(), Panel2);
    QVERIFY(F.PanelPlay()->isHidden());
    QVERIFY(F.ListView1()->updatesEnabled());
}

// The worker waits inside each of its calls until the window thread runs it,
// so the test decides how far the scan gets: it runs the event loop until two
// rows are listed, and the scan cannot end while the test acts.
void TestMainScan::rowClickDuringScanDoesNothingAndUserChoiceSurvives() {
    TempDir Dir;
    TCardBuilder Card(40); // 137 slots
    Card.Recording(1).Recording(2).Recording(100);
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(Card.Write(Dir.File("card.img")))});
    TFormMainSd& F = Rig.Start();
    // The user acts right when the second row comes: the worker waits inside
    // that call, so the scan is still running, whatever the machine's load.
    bool Acted = false, ProgressShown = false, PaintedByTimer = false, PanelHidden = false;
    connect(F.ListView1()->ReportView()->model(), &QAbstractItemModel::rowsInserted, &F, [&] {
        if (Acted || F.ListView1()->Count() != 2) return;
        Acted = true;
        ProgressShown = !F.PanelTop()->ProgressBar1()->isHidden();
        PaintedByTimer = !F.ListView1()->updatesEnabled(); // painted by a timer while rows pour in
        F.ListView1()->SelectRow(1);
        F.ListView1Click();
        PanelHidden = F.PanelPlay()->isHidden();
    });
    QTRY_VERIFY_WITH_TIMEOUT(Acted, 60000);
    QVERIFY(ProgressShown);
    QVERIFY(PaintedByTimer);
    QVERIFY(PanelHidden);

    QVERIFY(Rig.WaitForScanEnd());
    QCOMPARE(F.ListView1()->Count(), 3);
    QCOMPARE(F.ListView1()->CurrentRow(), 1); // the user's row, not row 0
    QCOMPARE(F.ListView1()->SelectedCount(), 1);
    QVERIFY(!F.PanelPlay()->isHidden());
}

// "Прочитать список записей" while a scan runs: the first scan ends inside
// the stop (its end steps prepare the row they choose), the list is cleared,
// and only the second scan's rows are listed, each once.
void TestMainScan::rescanDuringScanStopsTheFirst() {
    TempDir Dir;
    TCardBuilder Card(40); // 137 slots
    Card.Recording(1).Recording(2);
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(Card.Write(Dir.File("card.img")))});
    TFormMainSd& F = Rig.Start();
    int Prepared = 0;
    connect(&F, &TFormMainSd::RecordPrepared, &F, [&Prepared] { ++Prepared; });
    bool Rescanned = false;
    int Added = 0;
    connect(F.ListView1()->ReportView()->model(), &QAbstractItemModel::rowsInserted, &F,
            [&Added, &Rescanned](const QModelIndex&, int First, int Last) {
                if (Rescanned) Added += Last - First + 1;
            });
    // The user asks again right after the second row came: the worker waits
    // inside that call and then for the window thread at each slot's progress,
    // so the posted request runs while the first scan is still going.
    bool FirstScanRan = false, SecondScanRuns = false;
    int PreparedByStop = -1, CountAfterStop = -1;
    QString Records, Total;
    connect(F.ListView1()->ReportView()->model(), &QAbstractItemModel::rowsInserted, &F, [&] {
        if (Rescanned || FirstScanRan || F.ListView1()->Count() != 2) return;
        FirstScanRan = !F.PanelTop()->ProgressBar1()->isHidden();
        QMetaObject::invokeMethod(
            &F,
            [&] {
                Rescanned = true;
                F.Menus()->mRead()->trigger();
                PreparedByStop = Prepared;
                CountAfterStop = F.ListView1()->Count();
                Records = F.StatusPanel(0)->text();
                Total = F.StatusPanel(1)->text();
                SecondScanRuns =
                    !F.PanelTop()->ProgressBar1()->isHidden() && F.ScanThread() && !F.ScanThread()->Terminated();
            },
            Qt::QueuedConnection);
    });
    QTRY_VERIFY_WITH_TIMEOUT(Rescanned, 60000);
    QVERIFY(FirstScanRan);
    QCOMPARE(PreparedByStop, 1);
    QCOMPARE(CountAfterStop, 0); // cleared before the second scan starts
    QCOMPARE(Records, QStringLiteral("Записей: 0"));
    QCOMPARE(Total, QStringLiteral("Всего: 137"));
    QVERIFY(SecondScanRuns);

    QVERIFY(Rig.WaitForScanEnd());
    QCOMPARE(Added, 2);
    QCOMPARE(F.ListView1()->Count(), 2);
    QCOMPARE(F.ListView1()->Text(0, 0), QStringLiteral("Разговор 1"));
    QCOMPARE(F.ListView1()->Text(1, 0), QStringLiteral("Разговор 2"));
    QCOMPARE(F.StatusPanel(0)->text(), QStringLiteral("Записей: 2"));
    QCOMPARE(F.StatusPanel(2)->text(), QStringLiteral("Использовано: 1.5 %"));
    QCOMPARE(Prepared, 2); // by the second scan's end steps alone
}

// A 1 TB sparse card has 445 thousand slots; the window is closed while the
// worker is at the first of them.
void TestMainScan::closingDuringScanWaitsAndWritesSettings() {
    TempDir Dir;
    TCardBuilder Card(130000);
    Card.Recording(1);
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(Card.Write(Dir.File("big.img")))});
    TFormMainSd& F = Rig.Start();
    F.show();
    QVERIFY(F.ScanThread() && !F.ScanThread()->Finished());

    Rig.Close();
    QVERIFY(F.ScanThread()->Finished());
    // The end-of-scan steps ran inside the wait.
    QVERIFY(F.PanelTop()->ProgressBar1()->isHidden());
    QVERIFY(F.ListView1()->updatesEnabled());
    QVERIFY(F.StatusPanel(2)->text().startsWith(QStringLiteral("Использовано: ")));
    QVERIFY(SettingsFile == nullptr);
    const std::string Ini = zorsd::testkit::ReadWholeFile(Rig.SettingsPath());
    QVERIFY(Ini.find("[FormMainSd]\r\nStyle=3\r\n") == 0);
}

void TestMainScan::emptyRowClickHidesPlayPanel() {
    TempDir Dir;
    TCardBuilder Card;
    Card.Recording(1);
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(Card.Write(Dir.File("card.img")))});
    TFormMainSd& F = Rig.Start();
    QVERIFY(Rig.WaitForScanEnd());
    QVERIFY(!F.PanelPlay()->isHidden());

    F.ListView1()->ClearSelection();
    F.ListView1Click();
    QVERIFY(F.PanelPlay()->isHidden());
}

void TestMainScan::openImageCommandListsAndChoosesIt() {
    TempDir Dir;
    TCardBuilder Card;
    Card.Recording(3);
    const QString Image = QString::fromStdString(Card.Write(Dir.File("opened.img")));
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    QCOMPARE(F.PanelTop()->ListBoxDisk()->count(), 0);

    Rig.Dialogs.OpenAnswers.push_back(std::nullopt); // cancelled: nothing changes
    F.Menus()->mOpenImage()->trigger();
    QCOMPARE(F.PanelTop()->ListBoxDisk()->count(), 0);

    Rig.Dialogs.OpenAnswers.push_back(Image);
    F.Menus()->mOpenImage()->trigger();
    QVERIFY(Rig.WaitForScanEnd());
    QCOMPARE(F.PanelTop()->ListBoxDisk()->count(), 1);
    QCOMPARE(F.PanelTop()->ListBoxDisk()->currentRow(), 0);
    QCOMPARE(F.ListView1()->Count(), 1);
    QCOMPARE(F.ListView1()->Text(0, 0), QStringLiteral("Разговор 3"));

    // The image stays listed when the list is rebuilt.
    F.Menus()->mRenew()->trigger();
    QCOMPARE(F.PanelTop()->ListBoxDisk()->count(), 1);
    QCOMPARE(F.ListView1()->Count(), 0);
    QCOMPARE(F.PanelTop()->LabelCylinders()->text(), QString());
}

void TestMainScan::noCardMeansNoScan() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    F.Menus()->mRead()->trigger();
    QVERIFY(F.ScanThread() == nullptr);
    QCOMPARE(F.StatusPanel(0)->text(), QString());
    QVERIFY(F.PanelTop()->ProgressBar1()->isHidden());
}

QTEST_MAIN(TestMainScan)
#include "test_app_main_scan.moc"
