// The main window without a scan in focus: start-up and shutdown with the
// settings file, the drive list rules, keys, the debug panel, hints, help
// and the layout.
#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QToolTip>
#include <QtTest>

#include <filesystem>
#include <unistd.h>

#include "app/DebugPanel.h"
#include "app/DrivePanel.h"
#include "app/MainMenus.h"
#include "app/PlayPanel.h"
#include "app/RecordList.h"
#include "app/Umain.h"
#include "audio/qt/Ufrwave.h"
#include "support/Func.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using namespace zorsd::testaid;
using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TCardBuilder;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

namespace {

// Builds a key event that carries a native scan code and virtual key and sends it synchronously to
// the given widget. Sending it this way skips focus routing, so tests can fake any keyboard
// layout. The native modifiers are always 0.
void SendKey(QWidget* To, QEvent::Type Type, int Key, Qt::KeyboardModifiers Mods, const QString& Text = {},
             quint32 ScanCode = 0, quint32 VirtualKey = 0, bool AutoRepeat = false) {
    QKeyEvent Event(Type, Key, Mods, ScanCode, VirtualKey, 0, Text, AutoRepeat);
    QApplication::sendEvent(To, &Event);
}

// Prepends the window's settings group header with CRLF line ends, the same form the window writes
// on close.
std::string Section(const std::string& Keys) { return "[FormMainSd]\r\n" + Keys; }

// A card with three recordings, listed and scanned.
std::string ThreeRecordCard(const TempDir& Dir) {
    TCardBuilder Card;
    // The builder's default size is used, with slots 1 to 3 filled.
    Card.Recording(1).Recording(2).Recording(3);
    return Card.Write(Dir.File("card.img"));
}

} // namespace

class TestMain : public QObject {
    Q_OBJECT
private slots:
    void firstRunWritesDefaultsInOrder();
    void secondRunRestoresEveryOption();
    void styleFromFile_data();
    void styleFromFile();
    void unknownSkinFallsBackToCalcium();
    void hintsOffEatsTooltips();
    void driveListFiltersAndTakesTheReservedDrive();
    void ctrlLettersMatchThePhysicalKey_data();
    void ctrlLettersMatchThePhysicalKey();
    void physicalKeyOfRussianLetters_data();
    void physicalKeyOfRussianLetters();
    void ctrlAWithRussianLayoutSelectsAllRows();
    void ctrlWAndCtrlRReachTheImageCommands();
    void imageCommandRunsOnceWhenItsDialogTakesTheFocus();
    void navigationKeyReleasePreparesTheRow();
    void heldKeyRepeatsWithoutTheFlagActOnce();
    void debugPanelKeepsLinesAndClears();
    void spaceEscAndDoubleClickDriveThePlayer();
    void clickOnEmptySpaceHidesThePlayPanel_data();
    void clickOnEmptySpaceHidesThePlayPanel();
    void menusUseTwelvePoints();
    void iconViewsShowWholeCaptions_data();
    void iconViewsShowWholeCaptions();
    void helpFileLookupAndContexts();
    void layoutFollowsTheWindowWidth();
};

void TestMain::firstRunWritesDefaultsInOrder() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    // With no settings file, the defaults are style 3 (the report view), the Calcium skin, only
    // removable drives listed, and hints on.
    QCOMPARE(F.ViewStyle(), 3);
    QCOMPARE(F.SkinName(), QStringLiteral("Calcium"));
    QVERIFY(!F.Menus()->mAllDrives()->isChecked());
    QVERIFY(F.Menus()->mHints()->isChecked());
    QVERIFY(F.HintsEnabled());
    QCOMPARE(F.windowTitle(), QStringLiteral("SDHC карта ZOR"));
    // Start points the global WorkFolder at the rig's work folder.
    QCOMPARE(WorkFolder, Rig.WorkFolderPath());
    const int Height = F.height();
    QCOMPARE(Height - F.menuBar()->sizeHint().height(), 784); // the designed client area

    // Three files are placed in the work folder to see which ones closing the window removes.
    WriteWholeFile(WorkFolder + "record.wav", "x");
    WriteWholeFile(WorkFolder + "sdrecord.raw", "x");
    WriteWholeFile(WorkFolder + "sdaudio.raw", "x");
    Rig.Close();
    // The keys are written in this fixed order with CRLF. Left and Top are 0, the width is 849,
    // and the height is whatever the window had after start.
    QCOMPARE(QString::fromStdString(ReadWholeFile(Rig.SettingsPath())),
             QString::fromStdString(Section("Style=3\r\nSkin=Calcium\r\nAllDrives=0\r\nHints=1\r\n"
                                            "Left=0\r\nTop=0\r\nWidth=849\r\nHeight=" +
                                            std::to_string(Height) + "\r\n")));
    QVERIFY(!std::filesystem::exists(Rig.WorkFolderPath() + "record.wav"));
    QVERIFY(!std::filesystem::exists(Rig.WorkFolderPath() + "sdrecord.raw"));
    // Closing removes only record.wav and sdrecord.raw.
    QVERIFY(std::filesystem::exists(Rig.WorkFolderPath() + "sdaudio.raw")); // not the close's business
}

void TestMain::secondRunRestoresEveryOption() {
    TempDir Dir;
    {
        TMainWindowRig Rig(Dir.Path());
        TFormMainSd& F = Rig.Start();
        F.Menus()->PopupMenu1()->actions().at(1)->trigger(); // "Маленькие иконки"
        // The skin is chosen by finding the "Скины" menu in the menu bar and triggering its
        // Graphite item.
        for (QAction* Menu : F.menuBar()->actions())
            if (Menu->text() == QStringLiteral("Скины"))
                for (QAction* Skin : Menu->menu()->actions())
                    if (Skin->text() == QStringLiteral("Graphite")) Skin->trigger();
        // Both options are toggled from their defaults, so the second run can only show them if
        // they were saved.
        F.Menus()->mAllDrives()->trigger();
        F.Menus()->mHints()->trigger();
        F.move(10, 20);
        F.resize(700, 600);
        Rig.Close();
    }
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    QCOMPARE(F.ViewStyle(), 1);
    // Style 1 shows the icon view, not the report view.
    QCOMPARE(F.ListView1()->ActiveView(), static_cast<QWidget*>(F.ListView1()->IconView()));
    QCOMPARE(F.SkinName(), QStringLiteral("Graphite"));
    QVERIFY(F.Menus()->mAllDrives()->isChecked());
    QVERIFY(!F.Menus()->mHints()->isChecked());
    QVERIFY(!F.HintsEnabled());
    // The restored frame matches the stored Left, Top, Width and Height exactly.
    QCOMPARE(F.frameGeometry(), QRect(10, 20, 700, 600));
    Rig.Close();
    // The second close writes the same options back unchanged.
    QVERIFY(ReadWholeFile(Rig.SettingsPath())
                .find("Style=1\r\nSkin=Graphite\r\nAllDrives=1\r\nHints=0\r\n"
                      "Left=10\r\nTop=20\r\nWidth=700\r\nHeight=600\r\n") != std::string::npos);
}

void TestMain::styleFromFile_data() {
    QTest::addColumn<QString>("Stored");
    QTest::addColumn<int>("Style");
    QTest::addColumn<bool>("IconMode");
    // Only style 0 puts the icon view in IconMode. Styles 1 and 2 use that view in another mode,
    // and style 3 uses the report view.
    QTest::newRow("icons") << "0" << 0 << true;
    QTest::newRow("small icons") << "1" << 1 << false;
    QTest::newRow("list") << "2" << 2 << false;
    QTest::newRow("report") << "3" << 3 << false;
    // Values outside 0 to 3 fall back to 3, the report view.
    QTest::newRow("above the range") << "4" << 3 << false;
    QTest::newRow("negative") << "-1" << 3 << false;
    QTest::newRow("not a number") << "abc" << 0 << true; // read as a number: 0
}

void TestMain::styleFromFile() {
    QFETCH(QString, Stored);
    QFETCH(int, Style);
    QFETCH(bool, IconMode);
    TempDir Dir;
    std::filesystem::create_directories(Dir.File("data/ZorSD"));
    WriteWholeFile(Dir.File("data/ZorSD/ZorSD.ini"), Section("Style=" + Stored.toStdString() + "\r\n"));
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    QCOMPARE(F.ViewStyle(), Style);
    // Style 3 shows the report view, and every other style shows the icon view.
    QWidget* Expected = Style == 3 ? static_cast<QWidget*>(F.ListView1()->ReportView()) : F.ListView1()->IconView();
    QCOMPARE(F.ListView1()->ActiveView(), Expected);
    QCOMPARE(F.ListView1()->IconView()->viewMode() == QListView::IconMode, IconMode);
    // Every style can be chosen from the list's menu and is saved.
    F.Menus()->PopupMenu1()->actions().at(2)->trigger();
    Rig.Close();
    QVERIFY(ReadWholeFile(Rig.SettingsPath()).find("Style=2\r\n") != std::string::npos);
}

void TestMain::unknownSkinFallsBackToCalcium() {
    TempDir Dir;
    std::filesystem::create_directories(Dir.File("data/ZorSD"));
    // An unknown skin name is replaced by Calcium at start.
    WriteWholeFile(Dir.File("data/ZorSD/ZorSD.ini"), Section("Skin=NoSuchSkin\r\n"));
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    QCOMPARE(F.SkinName(), QStringLiteral("Calcium"));
}

void TestMain::hintsOffEatsTooltips() {
    TempDir Dir;
    std::filesystem::create_directories(Dir.File("data/ZorSD"));
    WriteWholeFile(Dir.File("data/ZorSD/ZorSD.ini"), Section("Hints=0\r\n"));
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    QVERIFY(!F.Menus()->mHints()->isChecked());

    // Hides any shown tooltip and waits up to 10 s, so stale text is not read as the answer. It
    // then sends a synthetic tooltip event to the drive list and returns the text shown. The text
    // is empty when hints are off and the event is eaten.
    auto AskTooltip = [&] {
        QToolTip::hideText(); // hides after a short fade
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000))
            return QStringLiteral("a tooltip stays shown");
        QHelpEvent Help(QEvent::ToolTip, QPoint(5, 5), F.PanelTop()->ListBoxDisk()->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(F.PanelTop()->ListBoxDisk(), &Help);
        return QToolTip::text();
    };
    // Hints were turned off by the file, so no tooltip appears. Each toggle of the menu item turns
    // tooltips on or off at once.
    QCOMPARE(AskTooltip(), QString());
    F.Menus()->mHints()->trigger();
    QCOMPARE(AskTooltip(), QStringLiteral("Доступные диски"));
    F.Menus()->mHints()->trigger();
    QCOMPARE(AskTooltip(), QString());
    // Hiding the tooltip here keeps it from lingering into the next test.
    QToolTip::hideText();
}

// sdb: removable, no label; sdc: removable, labelled "Зарезервировано
// системой", no mounted file system (size unknown), its device node a card
// image; sda: fixed.
void TestMain::driveListFiltersAndTakesTheReservedDrive() {
    // Builds a fake sysfs tree under the temporary folder. Each of the three drives has 64260
    // sectors, and only sda is marked non-removable.
    TempDir Dir;
    const std::string Sys = Dir.File("sys/block/");
    for (const char* Name : {"sda", "sdb", "sdc"}) {
        std::filesystem::create_directories(Sys + Name);
        WriteWholeFile(Sys + Name + "/size", "64260\n");
        WriteWholeFile(Sys + Name + "/removable", std::string(Name) == "sda" ? "0\n" : "1\n");
    }
    std::filesystem::create_directories(Dir.File("dev/disk/by-label"));
    // The link name escapes the space as \x20, the way udev names labels in by-label.
    std::filesystem::create_symlink("../../sdc", Dir.File("dev/disk/by-label/Зарезервировано\\x20системой"));
    TCardBuilder Card;
    Card.Recording(2);
    // sdc's device node is a card image holding one recording. sdb gets no node, so it cannot be
    // opened.
    Card.Write(Dir.File("dev/sdc"));

    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    QVERIFY(Rig.WaitForScanEnd());
    // By default the fixed drive is left out. Each entry reads name, colon, label, then two spaces
    // and the drive kind.
    QCOMPARE(F.PanelTop()->ListBoxDisk()->count(), 2);
    QCOMPARE(F.PanelTop()->ListBoxDisk()->item(0)->text(), QStringLiteral("sdb:   REMOVABLE"));
    QCOMPARE(F.PanelTop()->ListBoxDisk()->item(1)->text(), QStringLiteral("sdc: Зарезервировано системой  REMOVABLE"));
    // The drive with the reserved label is picked without a click, and its card is scanned.
    QCOMPARE(F.PanelTop()->ListBoxDisk()->currentRow(), 1);
    QCOMPARE(F.DrivePath, Dir.File("dev/sdc"));
    QCOMPARE(F.ListView1()->Count(), 1);

    // All drives: the fixed one joins, the list is rebuilt and the reserved
    // drive is taken again.
    F.Menus()->mAllDrives()->trigger();
    QVERIFY(Rig.WaitForScanEnd());
    // With all drives shown, sda joins first, which moves the reserved drive to row 2.
    QCOMPARE(F.PanelTop()->ListBoxDisk()->count(), 3);
    QCOMPARE(F.PanelTop()->ListBoxDisk()->item(0)->text(), QStringLiteral("sda:   FIXED"));
    QCOMPARE(F.PanelTop()->ListBoxDisk()->currentRow(), 2);

    // A click on a drive that cannot be opened: one log line, no card.
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    const int LinesBefore = F.PanelDebug()->ListBox1()->count();
    // Clicks row 1, sdb, which has no device node here.
    QTest::mouseClick(F.PanelTop()->ListBoxDisk()->viewport(), Qt::LeftButton, {},
                      F.PanelTop()->ListBoxDisk()->visualItemRect(F.PanelTop()->ListBoxDisk()->item(1)).center());
    QCOMPARE(F.PanelTop()->ListBoxDisk()->currentRow(), 1);
    // The failed open leaves no card: no sector count, an empty cylinder label, Read disabled, and
    // exactly one "Ошибка CreateFile: " line in the log.
    QCOMPARE(F.TotalSectors, 0);
    QCOMPARE(F.PanelTop()->LabelCylinders()->text(), QString());
    QVERIFY(!F.Menus()->mRead()->isEnabled());
    QCOMPARE(F.PanelDebug()->ListBox1()->count(), LinesBefore + 1);
    QVERIFY(F.PanelDebug()->ListBox1()->item(LinesBefore)->text().startsWith(QStringLiteral("Ошибка CreateFile: ")));

    // Moving down with the keyboard chooses the next drive at once.
    F.PanelTop()->ListBoxDisk()->setFocus();
    // Down moves to sdc and scans it at once. The sector count comes from the fake sysfs size.
    QTest::keyClick(F.PanelTop()->ListBoxDisk(), Qt::Key_Down);
    QVERIFY(Rig.WaitForScanEnd());
    QCOMPARE(F.PanelTop()->ListBoxDisk()->currentRow(), 2);
    QCOMPARE(F.TotalSectors, 64260);
    QCOMPARE(F.ListView1()->Count(), 1);
}

void TestMain::ctrlLettersMatchThePhysicalKey_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<int>("Mods");
    QTest::addColumn<QString>("Text");
    QTest::addColumn<uint>("ScanCode");
    QTest::addColumn<uint>("VirtualKey");
    QTest::addColumn<bool>("Toggles");
    const int Ctrl = Qt::ControlModifier;
    // Ctrl+D toggles the debug panel. It must toggle whether D is named by the key code, by the
    // native scan code or by the native virtual key, as the row names say.
    QTest::newRow("Latin layout") << int(Qt::Key_D) << Ctrl << "\x04" << 40u << 0x64u << true;
    QTest::newRow("Russian layout, key code of D") << int(Qt::Key_D) << Ctrl << "в" << 0u << 0u << true;
    QTest::newRow("Russian layout, X key code") << 0x412 << Ctrl << "в" << 40u << 0x6d7u << true;
    QTest::newRow("Russian layout, Windows virtual key") << 0x412 << Ctrl << "в" << 32u << 0x44u << true;
    QTest::newRow("with Shift and Alt too")
        << int(Qt::Key_D) << int(Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier) << "" << 0u << 0u << true;
    // Without Ctrl, or with Ctrl on a Cyrillic letter of another key, both presses do nothing and
    // the panel stays hidden.
    QTest::newRow("without Ctrl") << int(Qt::Key_D) << 0 << "d" << 40u << 0x64u << false;
    QTest::newRow("Cyrillic at another key") << 0x410 << Ctrl << "а" << 41u << 0x6c1u << false;
}

void TestMain::ctrlLettersMatchThePhysicalKey() {
    QFETCH(int, Key);
    QFETCH(int, Mods);
    QFETCH(QString, Text);
    QFETCH(uint, ScanCode);
    QFETCH(uint, VirtualKey);
    QFETCH(bool, Toggles);
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    QVERIFY(F.PanelDebug()->isHidden());
    SendKey(&F, QEvent::KeyPress, Key, Qt::KeyboardModifiers(Mods), Text, ScanCode, VirtualKey);
    // The debug panel and the splitter handle beside it are shown and hidden together. The second
    // identical press hides both again.
    QCOMPARE(!F.PanelDebug()->isHidden(), Toggles);
    QCOMPARE(!F.Splitter1()->handle(1)->isHidden(), Toggles);
    SendKey(&F, QEvent::KeyPress, Key, Qt::KeyboardModifiers(Mods), Text, ScanCode, VirtualKey);
    QVERIFY(F.PanelDebug()->isHidden());
    QVERIFY(F.Splitter1()->handle(1)->isHidden());
}

void TestMain::physicalKeyOfRussianLetters_data() {
    QTest::addColumn<int>("Key");
    QTest::addColumn<uint>("ScanCode");
    QTest::addColumn<int>("Latin");
    // PhysicalLatinKey maps a Cyrillic key code with its scan code to the Latin letter on the same
    // key.
    QTest::newRow("Ц on W") << 0x426 << 25u << int(Qt::Key_W);
    QTest::newRow("К on R") << 0x41a << 27u << int(Qt::Key_R);
    QTest::newRow("Ф on A") << 0x424 << 38u << int(Qt::Key_A);
    QTest::newRow("В on D") << 0x412 << 40u << int(Qt::Key_D);
    // A Latin key code is kept even when the scan code belongs to another letter.
    QTest::newRow("Latin key wins") << int(Qt::Key_R) << 25u << int(Qt::Key_R);
    // A key outside the letter keys yields 0.
    QTest::newRow("digit row") << int(Qt::Key_1) << 10u << 0;
}

void TestMain::physicalKeyOfRussianLetters() {
    QFETCH(int, Key);
    QFETCH(uint, ScanCode);
    QFETCH(int, Latin);
    QKeyEvent Event(QEvent::KeyPress, Key, Qt::ControlModifier, ScanCode, 0, 0);
    QCOMPARE(TFormMainSd::PhysicalLatinKey(&Event), Latin);
}

void TestMain::ctrlAWithRussianLayoutSelectsAllRows() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(ThreeRecordCard(Dir))});
    TFormMainSd& F = Rig.Start();
    QVERIFY(Rig.WaitForScanEnd());
    // After the scan only the first row is selected. Ctrl+Ф, the A key in a Russian layout, then
    // selects all three rows.
    QCOMPARE(F.ListView1()->SelectedCount(), 1);
    SendKey(&F, QEvent::KeyPress, 0x424, Qt::ControlModifier, QStringLiteral("ф"), 38);
    QCOMPARE(F.ListView1()->SelectedCount(), 3);
}

// Ctrl+W works although its menu item is never shown; both ask first.
void TestMain::ctrlWAndCtrlRReachTheImageCommands() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    SendKey(&F, QEvent::KeyPress, 0x426, Qt::ControlModifier, QStringLiteral("ц"), 25); // W
    // Each command asks its question through the scripted dialogs, which record the text.
    QCOMPARE(Rig.Dialogs.CountOf("YesNo"), 1);
    QCOMPARE(Rig.Dialogs.Calls.back().Text, QStringLiteral("Записать файловую систему на SD карту?"));
    SendKey(&F, QEvent::KeyPress, 0x41a, Qt::ControlModifier, QStringLiteral("к"), 27); // R
    QCOMPARE(Rig.Dialogs.CountOf("YesNo"), 2);
    QCOMPARE(Rig.Dialogs.Calls.back().Text, QStringLiteral("Прочитать файловую систему с SD карты?"));
    // A plain W without Ctrl asks nothing, so two calls remain.
    SendKey(&F, QEvent::KeyPress, Qt::Key_W, Qt::NoModifier, QStringLiteral("w"));
    QCOMPARE(Rig.Dialogs.Calls.size(), size_t(2));
}

// The question takes the focus while it is open; the press, not taken by
// the list, then climbs through the list's parents and must not ask again.
void TestMain::imageCommandRunsOnceWhenItsDialogTakesTheFocus() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(ThreeRecordCard(Dir))});
    TFormMainSd& F = Rig.Start();
    QVERIFY(Rig.WaitForScanEnd());
    F.show();
    F.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&F));
    QWidget* View = F.ListView1()->ActiveView();
    View->setFocus();
    QCOMPARE(QApplication::focusWidget(), View);
    // While a question is open, this hook clears the focus to mimic a dialog taking it. The
    // unaccepted press then climbs through the view's parents.
    Rig.Dialogs.WhileAsking = [] {
        if (QWidget* Focus = QApplication::focusWidget()) Focus->clearFocus();
    };
    const struct {
        int Key;
        quint32 ScanCode;
        const char* Text;
    } Presses[] = {
        {Qt::Key_R, 27, "Прочитать файловую систему с SD карты?"},
        {Qt::Key_W, 25, "Записать файловую систему на SD карту?"},
    };
    for (const auto& Press : Presses) {
        // Clearing the recorded calls on each pass makes a count of 1 prove that one press asked
        // exactly once.
        Rig.Dialogs.Clear();
        View->setFocus();
        SendKey(View, QEvent::KeyPress, Press.Key, Qt::ControlModifier, QString(), Press.ScanCode);
        QCOMPARE(Rig.Dialogs.CountOf("YesNo"), 1);
        QCOMPARE(Rig.Dialogs.Calls.front().Text, QString::fromUtf8(Press.Text));
    }
    // A later press of the same key is a new command.
    View->setFocus();
    // The last Clear came before the W pass, so this new Ctrl+W makes the count 2.
    SendKey(View, QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QString(), 25);
    QCOMPARE(Rig.Dialogs.CountOf("YesNo"), 2);
}

// Holding a key only prepares the row reached when it is let go.
void TestMain::navigationKeyReleasePreparesTheRow() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(ThreeRecordCard(Dir))});
    TFormMainSd& F = Rig.Start();
    QVERIFY(Rig.WaitForScanEnd());
    F.ListView1()->ClearSelection();
    // With no row selected, a click hides the play panel. This is the starting point the releases
    // below must change.
    F.ListView1Click();
    QVERIFY(F.PanelPlay()->isHidden());

    F.ListView1()->SelectRow(2);
    QWidget* View = F.ListView1()->ActiveView();
    // A release is acted on once it is known to be no repeat: here, at the
    // press of another key that follows it.
    auto LetGo = [View](int Key, bool AutoRepeat = false) {
        // The Shift press after the release confirms that the release was not a repeat.
        SendKey(View, QEvent::KeyRelease, Key, Qt::NoModifier, {}, 0, 0, AutoRepeat);
        SendKey(View, QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    };
    // A release flagged as auto-repeat is ignored.
    LetGo(Qt::Key_Down, true);
    QVERIFY(F.PanelPlay()->isHidden());
    // Left is not among the keys that prepare a row. Each of the six keys in the loop below does
    // prepare one.
    LetGo(Qt::Key_Left);
    QVERIFY(F.PanelPlay()->isHidden());
    for (int Key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End}) {
        F.PanelPlay()->hide();
        LetGo(Key);
        // A failure names the key's code in hex.
        QVERIFY2(!F.PanelPlay()->isHidden(), qPrintable(QString::number(Key, 16)));
    }
    // Without a following press, the release is acted on a moment later.
    F.PanelPlay()->hide();
    SendKey(View, QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QTRY_VERIFY(!F.PanelPlay()->isHidden());
}

// A held key as X may deliver it: release/press pairs stamped with the same
// time (or a millisecond apart) and without Qt's auto-repeat flag, then the
// real release. Only the real release acts: Down prepares the row reached,
// Space toggles the playback once; two real presses act twice.
void TestMain::heldKeyRepeatsWithoutTheFlagActOnce() {
    TempDir Dir;
    TCardBuilder Card;
    // Ten recordings give room to move seven rows down.
    for (uint32_t Slot = 1; Slot <= 10; ++Slot) Card.Recording(Slot);
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(Card.Write(Dir.File("card.img")))});
    TFormMainSd& F = Rig.Start();
    QVERIFY(Rig.WaitForScanEnd());
    QCOMPARE(F.ListView1()->CurrentRow(), 0);
    int Prepared = 0;
    // Counts each RecordPrepared emission, so the test can check a held key prepares only once.
    connect(&F, &TFormMainSd::RecordPrepared, &F, [&Prepared] { ++Prepared; });
    QWidget* View = F.ListView1()->ActiveView();
    View->setFocus();
    // Timestamps are set by hand, because the repeat detection compares them. Space also carries
    // its text.
    auto Send = [View](QEvent::Type Type, int Key, quint64 Time) {
        QKeyEvent Event(Type, Key, Qt::NoModifier, Key == Qt::Key_Space ? " " : "");
        Event.setTimestamp(Time);
        QApplication::sendEvent(View, &Event);
    };
    // Presses at From, then sends Repeats release/press pairs 33 ms apart starting 500 ms later.
    // Every third press comes 1 ms after its release. For example, Hold(Down, 1000, 6) sends pairs
    // at 1533 through 1698 and the real release at 1718.
    auto Hold = [&](int Key, quint64 From, int Repeats) {
        Send(QEvent::KeyPress, Key, From);
        for (int I = 1; I <= Repeats; ++I) {
            const quint64 At = From + 500 + 33 * I;
            Send(QEvent::KeyRelease, Key, At);
            Send(QEvent::KeyPress, Key, At + (I % 3 == 0 ? 1 : 0));
        }
        Send(QEvent::KeyRelease, Key, From + 500 + 33 * Repeats + 20);
    };

    // The first press and six repeat presses each move one row, taking row 0 to row 7. Only the
    // final release prepares the row.
    Hold(Qt::Key_Down, 1000, 6); // seven rows down
    QTRY_COMPARE(Prepared, 1);
    QCOMPARE(F.ListView1()->CurrentRow(), 7);

    Prepared = 0;
    // Eight repeats of Space still toggle playback only once, from stopped to playing, and prepare
    // once.
    Hold(Qt::Key_Space, 5000, 8);
    QTRY_VERIFY(Rig.Player.Mode() == TPlayerMode::Playing);
    QCOMPARE(Prepared, 1);
    // Space pressed twice: stopped, then started again.
    Send(QEvent::KeyPress, Qt::Key_Space, 9000);
    Send(QEvent::KeyRelease, Qt::Key_Space, 9080);
    // This press comes 120 ms after the release, too late to be a repeat. So the release at 9080
    // is acted on here, and playback stops.
    Send(QEvent::KeyPress, Qt::Key_Space, 9200);
    QVERIFY(Rig.Player.Mode() != TPlayerMode::Playing);
    Send(QEvent::KeyRelease, Qt::Key_Space, 9280);
    // The last release acts after a short delay. It starts playback again and prepares the row a
    // second time.
    QTRY_VERIFY(Rig.Player.Mode() == TPlayerMode::Playing);
    QCOMPARE(Prepared, 2);
}

void TestMain::debugPanelKeepsLinesAndClears() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    F.show();
    F.pmDbgClearClick(); // empty log: nothing happens
    F.AddDebugLine(QStringLiteral("первая"));
    // Lines can be added as QString or as std::string.
    F.AddDebugLine(std::string("вторая"));
    F.ToggleDebugPanel();
    QVERIFY(!F.PanelDebug()->isHidden());
    // The debug panel opens at a width of 427.
    QCOMPARE(F.PanelDebug()->width(), 427);
    QCOMPARE(F.PanelDebug()->ListBox1()->count(), 2);
    QCOMPARE(F.PanelDebug()->ListBox1()->item(1)->text(), QStringLiteral("вторая"));
    // The splitter sits left of the panel.
    QVERIFY(F.Splitter1()->handle(1)->geometry().right() < F.PanelDebug()->geometry().left());
    F.ToggleDebugPanel();
    F.AddDebugLine(QStringLiteral("третья"));
    F.ToggleDebugPanel();
    // A line added while the panel is hidden is kept and shown when the panel reopens.
    QCOMPARE(F.PanelDebug()->ListBox1()->count(), 3);
    QCOMPARE(F.Menus()->PopupMenuDebug()->actions().at(0)->text(), QStringLiteral("Очистить"));
    // The debug menu's first action empties the log.
    F.Menus()->PopupMenuDebug()->actions().at(0)->trigger();
    QCOMPARE(F.PanelDebug()->ListBox1()->count(), 0);
}

void TestMain::spaceEscAndDoubleClickDriveThePlayer() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(ThreeRecordCard(Dir))});
    TFormMainSd& F = Rig.Start();
    QVERIFY(Rig.WaitForScanEnd());
    TScriptedPlayer& P = Rig.Player;
    QWidget* View = F.ListView1()->ActiveView();

    // Esc while nothing plays changes nothing.
    P.ClearCalls();
    SendKey(&F, QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCOMPARE(P.Calls.size(), size_t(0));

    // Space acts on release. Two releases start playback and then stop it.
    SendKey(View, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QTRY_VERIFY(P.Mode() == TPlayerMode::Playing);
    SendKey(View, QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
    QTRY_VERIFY(P.Mode() != TPlayerMode::Playing);

    // A double-click on row 1 makes that row current and plays it.
    QTest::mouseDClick(
        F.ListView1()->ReportView()->viewport(), Qt::LeftButton, {},
        F.ListView1()->ReportView()->visualRect(F.ListView1()->ReportView()->model()->index(1, 0)).center());
    QTRY_VERIFY(P.Mode() == TPlayerMode::Playing);
    QCOMPARE(F.ListView1()->CurrentRow(), 1);
    // Esc with a modifier held still stops.
    SendKey(&F, QEvent::KeyPress, Qt::Key_Escape, Qt::ShiftModifier);
    QVERIFY(P.Mode() != TPlayerMode::Playing);
}

void TestMain::clickOnEmptySpaceHidesThePlayPanel_data() {
    QTest::addColumn<int>("Style");
    QTest::newRow("icons") << 0;
    QTest::newRow("small icons") << 1;
    QTest::newRow("list") << 2;
    QTest::newRow("report") << 3;
}

// The icon views deselect on release rather than on press; the click action
// must see the list as the user left it.
void TestMain::clickOnEmptySpaceHidesThePlayPanel() {
    QFETCH(int, Style);
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(ThreeRecordCard(Dir))});
    TFormMainSd& F = Rig.Start();
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    QVERIFY(Rig.WaitForScanEnd());
    F.SetViewStyle(Style);
    QVERIFY(!F.PanelPlay()->isHidden());
    QCOMPARE(F.ListView1()->CurrentRow(), 0);
    auto* View = qobject_cast<QAbstractItemView*>(F.ListView1()->ActiveView());
    QVERIFY(View);
    // A point 5 px inside the viewport's bottom-right corner. The next line checks that no row
    // lies there.
    const QPoint Empty(View->viewport()->width() - 5, View->viewport()->height() - 5);
    QVERIFY(!View->indexAt(Empty).isValid());
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, Empty);
    // A click on empty space leaves no current row.
    QCOMPARE(F.ListView1()->CurrentRow(), -1);
    QVERIFY(F.PanelPlay()->isHidden());
    // A click on a row shows the panel again with that row.
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, View->visualRect(View->model()->index(2, 0)).center());
    QCOMPARE(F.ListView1()->CurrentRow(), 2);
    QVERIFY(!F.PanelPlay()->isHidden());
}

// The menu bar, its menus and the context menus all show the menu font.
void TestMain::menusUseTwelvePoints() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    QCOMPARE(F.menuBar()->font().pointSize(), 12);
    // findChildren collects every QMenu the window owns. The two popups are checked to be among
    // them, and a failure names the menu's title.
    const QList<QMenu*> Menus = F.findChildren<QMenu*>();
    QVERIFY(Menus.contains(F.Menus()->PopupMenu1()));
    QVERIFY(Menus.contains(F.Menus()->PopupMenuDebug()));
    for (const QMenu* Menu : Menus) QVERIFY2(Menu->font().pointSize() == 12, qPrintable(Menu->title()));
}

void TestMain::iconViewsShowWholeCaptions_data() {
    QTest::addColumn<int>("Style");
    QTest::newRow("icons") << 0;
    QTest::newRow("small icons") << 1;
    QTest::newRow("list") << 2;
}

// The highest number a header can hold gets all the room its item asks for:
// no caption is cut short.
void TestMain::iconViewsShowWholeCaptions() {
    QFETCH(int, Style);
    TRecordList List;
    QFont Font = List.font();
    Font.setPixelSize(16); // the window's font
    List.setFont(Font);
    List.resize(800, 500);
    // The header content is not under test. Only the caption's width matters here.
    const uint8_t Header[52] = {};
    const QString Caption = QStringLiteral("Разговор 65535");
    List.AddRow(Caption, Header, {});
    List.SetViewStyle(Style);
    List.show();
    QVERIFY(QTest::qWaitForWindowExposed(&List));
    QListView* View = List.IconView();
    const QModelIndex Row = View->model()->index(0, 0);
    // The cell must be at least as wide as the item's size hint, which itself must cover the
    // caption's text.
    const int Cell = View->visualRect(Row).width();
    const int Wanted = View->sizeHintForIndex(Row).width(); // icon, text and margins
    QVERIFY(Wanted >= View->fontMetrics().horizontalAdvance(Caption));
    QVERIFY2(Cell >= Wanted, qPrintable(QString("%1 < %2").arg(Cell).arg(Wanted)));
}

void TestMain::helpFileLookupAndContexts() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path());
    // The help lookup checks the current folder, so it is switched to the temporary folder here
    // and restored later.
    const QString Before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(QString::fromStdString(Dir.Path())));
    TFormMainSd& F = Rig.Start();
    // No ZorSD.chm is in the current folder, so the file beside the executable is used.
    QCOMPARE(F.HelpFile, QString::fromStdString(ExecutableFolder()) + "ZorSD.chm");
    Rig.Close();

    // One in the current folder wins.
    std::filesystem::create_directories(Dir.File("ZorSD.chm"));
    TMainWindowRig Second(Dir.Path());
    TFormMainSd& G = Second.Start();
    QCOMPARE(G.HelpFile, QString::fromStdString(Dir.File("ZorSD.chm")));
    QDir::setCurrent(Before);

    const struct {
        QWidget* Widget;
        int Context;
    } Contexts[] = {
        {&G, 1},
        {G.PanelTop()->ListBoxDisk(), 1},
        {G.ListView1()->ReportView()->viewport(), 10},
        {G.ListView1()->IconView(), 10},
        {G.PanelPlay()->TrackBarPos(), 20},
        {G.PanelPlay()->FrameWave1(), 20},
        {G.PanelPlay()->BitBtnSave(), 30},
    };
    // The window and the drive list map to 1, the list views to 10 and the play controls to 20.
    // The save button maps to 30, although it sits in the play panel.
    for (const auto& C : Contexts) QCOMPARE(TFormMainSd::HelpContextOf(C.Widget), C.Context);

    // Every context has its page in the shipped manual.
    const QString Source = qEnvironmentVariable("ZORSD_SOURCE_DIR");
    // Without ZORSD_SOURCE_DIR the check of the shipped pages is skipped.
    if (Source.isEmpty()) return;
    // Pointing HelpFile at the source's help folder makes HelpTopicPath give the page for each
    // context.
    G.HelpFile = Source + "/docs/help";
    for (int Context : {1, 10, 20, 30})
        QVERIFY2(QFileInfo::exists(G.HelpTopicPath(Context)), qPrintable(G.HelpTopicPath(Context)));
}

void TestMain::layoutFollowsTheWindowWidth() {
    TempDir Dir;
    TMainWindowRig Rig(Dir.Path());
    TFormMainSd& F = Rig.Start();
    F.show();
    QVERIFY(QTest::qWaitForWindowExposed(&F));
    // At the default size the top panel, the drive list, the status bar and its first panel have
    // fixed sizes. The play panel and the progress bar start hidden.
    QCOMPARE(F.PanelTop()->height(), 169);
    QCOMPARE(F.PanelTop()->ListBoxDisk()->geometry(), QRect(8, 10, 353, 153));
    QCOMPARE(F.statusBar()->height(), 24);
    QCOMPARE(F.StatusPanel(0)->width(), 200);
    QVERIFY(F.PanelPlay()->isHidden());
    QVERIFY(F.PanelTop()->ProgressBar1()->isHidden());

    for (int Width : {849, 1000, 1201}) {
        F.resize(Width, F.height());
        F.PanelPlay()->show();
        // FormResize is called directly, so the layout is recomputed for the new width at once.
        F.FormResize();
        const int Play = F.PanelPlay()->width();
        QCOMPARE(Play, Width);
        QCOMPARE(F.PanelPlay()->height(), 218);
        // The track bar is always 350 narrower than the play panel. At a width of 1000 it is 650.
        QCOMPARE(F.PanelPlay()->TrackBarPos()->width(), Play - 350);
        QCOMPARE(F.PanelPlay()->LabelPos()->x(), F.PanelPlay()->TrackBarPos()->x() +
                                                     F.PanelPlay()->TrackBarPos()->width() / 2 -
                                                     F.PanelPlay()->LabelPos()->width() / 2);
        // The wave frame is always 48 narrower than the play panel. At a width of 1000 it is 952.
        QCOMPARE(F.PanelPlay()->FrameWave1()->width(), Play - 48);
        // The progress bar fills the top panel except for 383 on its left and 16 more.
        QCOMPARE(F.PanelTop()->ProgressBar1()->width(), F.PanelTop()->width() - 383 - 16);
        // The save button keeps the gap it has at 849 from the right edge: 849 - 757 - 75 = 17 px.
        QCOMPARE(Play - F.PanelPlay()->BitBtnSave()->geometry().right() - 1, 849 - 757 - 75);
    }
    // However wide the window, the track bar's top-left corner stays at (216, 16).
    QCOMPARE(F.PanelPlay()->TrackBarPos()->geometry().topLeft(), QPoint(216, 16));
}

QTEST_MAIN(TestMain)
#include "test_app_main.moc"
