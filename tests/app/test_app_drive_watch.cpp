// The drive list follows the hardware: a loop device attached or detached
// shows in the window's list within a second, without a command; the chosen
// card stays chosen while it is there, and its labels and records go with it.
// Needs root for the loop devices; CI provides it.
#include <QLabel>
#include <QListWidget>
#include <QtTest>

#include <cstdlib>

#include "app/DebugPanel.h"
#include "app/DrivePanel.h"
#include "app/MainMenus.h"
#include "app/RecordList.h"
#include "app/ThreadSd.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/testkit/LoopDevice.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using testaid::TMainWindowRig;

namespace {

bool Listed(TFormMainSd& Form, const QString& Path) {
    const QListWidget* List = Form.PanelTop()->ListBoxDisk();
    for (int Row = 0; Row < List->count(); ++Row)
        if (List->item(Row)->text().startsWith(Path.section('/', -1) + ":")) return true;
    return false;
}

bool Logged(TFormMainSd& Form, const QString& Line) {
    const QListWidget* Log = Form.PanelDebug()->ListBox1();
    for (int Row = 0; Row < Log->count(); ++Row)
        if (Log->item(Row)->text() == Line) return true;
    return false;
}

bool MachineMustProvide() {
    return qEnvironmentVariableIsSet("CI") || qEnvironmentVariableIsSet("ZORSD_REQUIRE_MACHINE");
}

} // namespace

class TestAppDriveWatch : public QObject {
    Q_OBJECT

    // A window over the machine's own drives, with every drive listed (loop devices are fixed drives).
    std::unique_ptr<TMainWindowRig> Open(const testkit::TempDir& Dir) {
        auto Rig = std::make_unique<TMainWindowRig>(Dir.Path());
        Rig->StartWatchingAllDrives();
        return Rig;
    }

private slots:
    void init() {
        if (geteuid() != 0) {
            if (MachineMustProvide()) QFAIL("attaching loop devices needs root");
            QSKIP("attaching loop devices needs root");
        }
    }

    void attachedAndDetachedCardsComeAndGo() {
        testkit::TempDir Dir;
        const std::string Image = testkit::TCardBuilder(3).Recording(1).Recording(2).Write(Dir.File("card.img"));
        auto Rig = Open(Dir);
        TFormMainSd& Form = Rig->Form();

        auto Loop = std::make_unique<testkit::TLoopDevice>(Image);
        QVERIFY(Loop->Valid());
        const QString Path = QString::fromStdString(Loop->Path());
        QTRY_VERIFY_WITH_TIMEOUT(Listed(Form, Path), 5000);

        // Chosen and scanned; another drive coming and going leaves it chosen.
        QVERIFY(Form.PanelTop()->MakeCurrent(Path));
        Form.ListBoxDiskClick();
        QVERIFY(Rig->WaitForScanEnd());
        QCOMPARE(Form.ListView1()->Count(), 2);
        {
            testkit::TLoopDevice Other(Image);
            QVERIFY(Other.Valid());
            QTRY_VERIFY_WITH_TIMEOUT(Listed(Form, QString::fromStdString(Other.Path())), 5000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(Form.PanelTop()->ListBoxDisk()->count() > 0, 5000);
        QCOMPARE(Form.PanelTop()->ChosenPath(), Path);
        QCOMPARE(Form.ListView1()->Count(), 2);
        QVERIFY(!Form.PanelTop()->LabelCylinders()->text().isEmpty());

        // The chosen card goes: its records and labels go, the log says so.
        Loop.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!Listed(Form, Path), 5000);
        QCOMPARE(Form.ListView1()->Count(), 0);
        QVERIFY(Form.PanelTop()->LabelCylinders()->text().isEmpty());
        QVERIFY(Logged(Form, QStringLiteral("Карта извлечена: ") + Path));
        QVERIFY(Form.DrivePath.empty());
        Rig->Close();
    }

    // Detached while its scan runs: the kernel keeps the device until the scan
    // closes it, so the scan ends as it ends, and then the card leaves the list.
    void cardDetachedDuringItsScan() {
        testkit::TempDir Dir;
        testkit::TCardBuilder Card(400); // 1,370 slots
        Card.Recording(1).Recording(1000);
        const std::string Image = Card.Write(Dir.File("card.img"));
        auto Rig = Open(Dir);
        TFormMainSd& Form = Rig->Form();
        auto Loop = std::make_unique<testkit::TLoopDevice>(Image);
        QVERIFY(Loop->Valid());
        const QString Path = QString::fromStdString(Loop->Path());
        QTRY_VERIFY_WITH_TIMEOUT(Listed(Form, Path), 5000);
        QVERIFY(Form.PanelTop()->MakeCurrent(Path));
        Form.ListBoxDiskClick();
        Loop.reset(); // lazy detach while the scan reads
        QVERIFY(Rig->WaitForScanEnd());
        QTRY_VERIFY_WITH_TIMEOUT(!Listed(Form, Path), 10000);
        QCOMPARE(Form.ListView1()->Count(), 0);
        QVERIFY(Logged(Form, QStringLiteral("Карта извлечена: ") + Path));
        Rig->Close();
    }
};

QTEST_MAIN(TestAppDriveWatch)
#include "test_app_drive_watch.moc"
