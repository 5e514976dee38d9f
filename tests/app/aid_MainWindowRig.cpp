/*
 * Builds a main window over a throwaway folder tree. The constructor creates data, sys/block and
 * dev under Root, points XDG_DATA_HOME at the data folder, and fills Services with the scripted
 * dialogs and player and the fixture paths. Start then builds the window from those Services and
 * runs FormCreate, so any change to Services must come before Start, as StartWatchingAllDrives
 * does. Close and WaitForScanEnd dereference FForm, so they need Start to have run first.
 */
#include "tests/app/aid_MainWindowRig.h"

#include <QProgressBar>
#include <QtTest>

#include <cstdlib>
#include <filesystem>

#include "app/DrivePanel.h"
#include "app/MainMenus.h"
#include "app/ThreadSd.h"

namespace zorsd::testaid {

// The separators are set explicitly, while the month names stay at the struct's defaults,
// Jan..Dec.
TFormatSettings TestFormatSettings() {
    TFormatSettings Fs;
    Fs.DecimalSeparator = ".";
    Fs.DateSeparator = ".";
    Fs.TimeSeparator = ":";
    return Fs;
}

// Root is joined to "data", "sys" and "dev" by plain concatenation, so it must end with a
// separator: "/tmp/t/" gives "/tmp/t/data".
TMainWindowRig::TMainWindowRig(const std::string& Root, const QStringList& ImagePaths) : FRoot(Root) {
    std::filesystem::create_directories(Root + "data");
    std::filesystem::create_directories(Root + "sys/block");
    std::filesystem::create_directories(Root + "dev");
    ::setenv("XDG_DATA_HOME", (Root + "data").c_str(), 1);
    Services.Dialogs = &Dialogs;
    Services.Player = &Player;
    Services.SysfsRoot = Root + "sys";
    Services.DevRoot = Root + "dev";
    Services.MountInfoPath = Root + "mountinfo";
    Services.ImagePaths = ImagePaths;
    Services.WatchDrives = false; // the drive tree is a fixture; the machine's own changes are not the test's
}

TMainWindowRig::~TMainWindowRig() {
    if (FForm && FForm->isVisible()) FForm->close();
    FForm.reset();
}

// The real sysfs, /dev and mountinfo paths must be set before Start, because Start reads Services
// when it builds the window.
TFormMainSd& TMainWindowRig::StartWatchingAllDrives() {
    Services.SysfsRoot = "/sys";
    Services.DevRoot = "/dev";
    Services.MountInfoPath = "/proc/self/mountinfo";
    Services.WatchDrives = true;
    TFormMainSd& Started = Start();
    Started.Menus()->SetAllDrives(true);
    Started.mAllDrivesClick();
    return Started;
}

TFormMainSd& TMainWindowRig::Start() {
    FForm = std::make_unique<TFormMainSd>(Services);
    // Applied after construction and before FormCreate, so these settings are already in place
    // when FormCreate runs.
    if (FixedFormatSettings) FForm->FormatSettings = TestFormatSettings();
    FForm->FormCreate();
    return *FForm;
}

void TMainWindowRig::Close() {
    // A window never shown gets the close handler directly.
    if (FForm->isVisible())
        FForm->close();
    else
        FForm->FormClose();
}

// Returns false once 60000 ms pass without the condition holding. The condition needs no scan
// thread or a finished one, and a hidden progress bar on the top panel.
bool TMainWindowRig::WaitForScanEnd() {
    return QTest::qWaitFor(
        [this] {
            ThreadSd* Scan = FForm->ScanThread();
            return (!Scan || Scan->Finished()) && FForm->PanelTop()->ProgressBar1()->isHidden();
        },
        60000);
}

// Follows from the constructor setting XDG_DATA_HOME to Root + "data".
std::string TMainWindowRig::SettingsPath() const { return FRoot + "data/ZorSD/ZorSD.ini"; }

std::string TMainWindowRig::WorkFolderPath() const { return FRoot + "data/ZorSD/"; }

} // namespace zorsd::testaid
