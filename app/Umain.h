// TFormMainSd: the main window. It is composed of parts, each in its own
// files, and wires them together; its handlers are thin: they call the core
// and show the results through the parts.
//   DrivePanel    the drive list, the geometry labels, the scan's progress
//   RecordList    the recording list (ListView1)
//   DebugPanel    the debug log
//   PlayPanel     Play, Stop, Save, the position bar and the waveform
//   MainMenus     the menu bar and the context menus
//   KeyRouting    which key goes where, and the window's key handlers
//   ThreadSd      the scan worker and its relay to the window thread
// The handlers are spread over app/Umain*.cpp by concern:
//   Umain.cpp          construction, start-up, shutdown, skins, help
//   UmainDrives.cpp    drive list and chosen card
//   UmainScan.cpp      scan, recording list, status bar
//   UmainCommands.cpp  menu commands, view styles, row click, resize, debug log
//   UmainPlayer.cpp    player, queued start, position timer, seeks, extraction
//   UmainSave.cpp      saving recordings
//   UmainImage.cpp     file-system image backup and restore
//   UmainSectors.cpp   sector dumps
#pragma once

#include <QMainWindow>
#include <QSocketNotifier>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/KeyRouting.h"
#include "archive/CardArchive.h"
#include "card/MediumId.h"
#include "card/Disk.h"
#include "store/Scan.h"
#include "support/Text.h"

class QEvent;
class QKeyEvent;
class QLabel;
class QSplitter;
class QTimer;
class QWidget;

namespace zorsd {

class TDriveMonitor;

class TDebugPanel;
class TDialogs;
class TDrivePanel;
class TMainMenus;
class TPlayer;
class TPlayPanel;
class TFilterBar;
class TJobProgress;
class TRecordList;
class TScanWorkers;
class ThreadSd;

// What the window takes from the outside world; tests give their own.
struct TMainWindowServices {
    TDialogs* Dialogs = nullptr;    // null: RealDialogs()
    TPlayer* Player = nullptr;      // null: the system's player (MakeSystemPlayer) owned by the window
    std::string SysfsRoot = "/sys"; // drive enumeration root
    std::string DevRoot = "/dev";   // where /dev/disk/by-label lives
    std::string MountInfoPath = "/proc/self/mountinfo";
    QStringList ImagePaths;  // card image files named on the command line
    bool WatchDrives = true; // follow drives inserted and removed (off for fixture trees)
};

inline constexpr int PlayStartMessage = 1426;

class TFormMainSd : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMainSd(const TMainWindowServices& Services, QWidget* Owner = nullptr);
    ~TFormMainSd() override;

    // --- start-up and shutdown (Umain.cpp)
    void FormCreate();
    void FormClose();
    // A close asked for before FormCreate ran waits for it: the settings
    // are written back only once they were read.
    bool CloseWaiting() const { return FCloseWaiting; }
    bool FCardWriting = false; // a restore runs on its worker; closing waits for it

    // --- debug log (UmainCommands.cpp)
    void AddDebugLine(const QString& Text);
    void AddDebugLine(const std::string& Utf8Text);
    void ToggleDebugPanel();
    void pmDbgClearClick();

    // --- drive list (UmainDrives.cpp)
    void FillDriveList();
    void ListBoxDiskClick();
    void mRenewClick();
    void mAllDrivesClick();
    // Finding a call and keeping the card: the filter bar (Ctrl+F) and the
    // archive of the whole card, written off the window thread with progress.
    void mFilterClick();
    void mArchiveClick();
    TFilterBar* FilterBar() const { return FFilterBar; }
    TJobProgress* Job() const { return FJob.get(); }
    void mOpenImageClick();                 // "Открыть образ карты..."
    void AddImagePath(const QString& Path); // an image joins the list (always shown)

    // --- scan and list (UmainScan.cpp)
    void ButtonFindSDClick();
    void ResetRecordView();
    void StopScan(bool Discard);
    // The worker's calls, run on the window thread while it waits.
    void ScanAddRecordRow(const uint8_t* SectorBuffer);
    void ScanShowMessage(const std::string& Message);
    void ScanShowProgress(int32_t Progress);
    void ScanShowEnd(const TScanEnd& End);
    void ScanShowStatistics();
    // How the list's scan ended: whether the list is the whole card. Before
    // the first scan ends, and while one runs, it is not whole.
    const TScanEnd& ListScanEnd() const { return FListScanEnd; }
    // A scan of the chosen card is under way: the list is not the card's yet.
    bool ScanRunning() const;

    // --- commands, views (UmainCommands.cpp)
    void ListView1Click();
    void FormResize();
    void SetViewStyle(int Style);
    int ViewStyle() const;
    void mHintsClick();
    void mAboutClick();
    void D1Click();

    // --- keys (KeyRouting.cpp)
    void FormKeyDown(const QKeyEvent* Event); // the window sees every key press first
    void ListView1KeyUp(int Key, Qt::KeyboardModifiers Shift);
    // The Latin letter of the physical key (Qt::Key_A..Key_Z) whatever the
    // input language, or 0 when the key is not a letter key.
    static int PhysicalLatinKey(const QKeyEvent* Event);

    // --- skins and help (Umain.cpp)
    QString SkinName() const { return FSkinName; }
    void SetSkinName(const QString& Name);           // unknown names give "Calcium"
    QString HelpFile;                                // the manual's folder, set by FormCreate
    static int HelpContextOf(const QWidget* Widget); // 1, 10, 20 or 30
    QString HelpTopicPath(int Context) const;
    void ShowHelp(); // F1: topic of the focused control
    bool HintsEnabled() const { return FHintsOn; }

    // --- player (UmainPlayer.cpp)
    void OpenPlayerFile(const QString& Name);
    void PlayStart(); // the queued start of PlayStartMessage
    void PosUpdateTimerTimer();
    void BitBtnPlayClick();
    void BitBtnStopClick();
    void TrackBarPosMouseDown(int X);
    void FrameWave1PaintBox1MouseDown(int X);
    static QString FormatPlayTime(int Ms);

    // --- extraction (UmainPlayer.cpp)
    bool ExtractRecord(int RowIndex);
    bool PrepareCurrentRecord();

    // --- save (UmainSave.cpp)
    void BitBtnSaveClick();

    // --- file-system image (UmainImage.cpp)
    void ReadFileSystemImage();
    void WriteFileSystemImage();

    // --- sector tools (UmainSectors.cpp)
    void AddDebugHexDump(const uint8_t* Data, uint32_t Length);
    void DumpSector(int32_t Sector);
    void pmReadSectorClick();
    void pmAudioHdrClick();

    // Chosen card.
    std::string DrivePath; // stands for the drive letter
    DISK_GEOMETRY Geometry{};
    int32_t TotalSectors = 0;
    std::string SaveFileName; // UTF-8 file name for saving the last extracted recording
    int PlayStartPosition = 0;
    TFormatSettings FormatSettings;

    // The parts, and read access to the window's own controls, for the tests.
    TDrivePanel* PanelTop() const { return FPanelTop; }
    TRecordList* ListView1() const { return FListView1; }
    TDebugPanel* PanelDebug() const { return FPanelDebug; }
    TPlayPanel* PanelPlay() const { return FPanelPlay; }
    TMainMenus* Menus() const { return FMenus.get(); }
    const QSplitter* Splitter1() const { return FSplitter1; }
    const QLabel* StatusPanel(int Index) const { return FStatusPanels[Index]; }
    const QTimer* PosUpdateTimer() const { return FPosUpdateTimer; }

    TDialogs& Dialogs() const { return *FDialogs; }
    TPlayer& Player() const { return *FPlayer; }
    ThreadSd* ScanThread() const;

signals:
    // A row's recording was extracted and made ready to play.
    void RecordPrepared(int Row);

protected:
    bool event(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    // Application-wide: key preview and F1, and the hints switch, for every
    // control of this window.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TMainWindowServices FServices;
    TDialogs* FDialogs = nullptr;
    TPlayer* FPlayer = nullptr;
    std::unique_ptr<TPlayer> FOwnedPlayer;
    std::unique_ptr<TScanWorkers> FScans;
    bool FClosed = false;
    bool FStartedUp = false;    // FormCreate has run
    bool FCloseWaiting = false; // a close came before that
    QString FSkinName;
    bool FHintsOn = true;
    TKeyPreview FKeyPreview;
    // While a scan adds rows, the list is painted by this timer a few times
    // a second instead of once per row.
    QTimer* FListPaintTimer = nullptr;
    // The scan's bar and counts follow at the screen's pace (UmainScan.cpp).
    QTimer* FScanPaceTimer = nullptr;
    bool FScanSlotShown = true, FScanCountShown = true;
    void FollowScanAtScreenPace();
    void ShowScanState();

    // The parts and the window's own controls.
    TDrivePanel* FPanelTop = nullptr;
    QSplitter* FSplitter1 = nullptr;
    TRecordList* FListView1 = nullptr;
    TDebugPanel* FPanelDebug = nullptr;
    TPlayPanel* FPanelPlay = nullptr;
    QLabel* FStatusPanels[3] = {nullptr, nullptr, nullptr};
    QTimer* FPosUpdateTimer = nullptr;
    std::unique_ptr<TMainMenus> FMenus;

    // The drive list follows the hardware: the monitor's descriptor wakes the
    // event loop, and DrivesChanged reads the list again on the window thread.
    TFilterBar* FFilterBar = nullptr;
    std::unique_ptr<TJobProgress> FJob;
    // Long work on the progress form's worker: Work gets the log (lines reach
    // the debug log through queued calls), the progress and the cancel flag;
    // Done runs on the window thread when it has returned.
    using TJobWork =
        std::function<void(const TDebugLog& Log, const TArchiveProgressFn& Progress, const std::atomic<bool>& Cancel)>;
    void StartJob(const QString& Caption, const TJobWork& Work, const std::function<void()>& Done);
    bool JobRunning(); // and brings its form to the front
    // "Просмотр карты ещё не закончен: ...": why a command on every recording of the card waits.
    static QString ScanNotDoneText();
    // "\n<line>" for each of the first Shown lines, then how many more are in the debug log.
    static QString LinesText(const std::vector<std::string>& Lines, size_t Shown);
    std::string FJobCard;  // the card the job reads
    int32_t FScanSlot = 0; // the slot the scan reads now; its header becomes the next row
    TScanEnd FListScanEnd = ScanNotFinished();
    void ShowRecordCount();
    std::unique_ptr<TDriveMonitor> FDriveMonitor;
    QSocketNotifier* FDriveNotifier = nullptr;
    std::vector<std::pair<QString, QString>> FListedDrives; // (entry text, path) as shown
    std::vector<std::pair<QString, QString>> ListedDrives(int& Reserved) const;
    void StartDriveWatch();
    void DrivesChanged();
    void CardRemoved();      // the chosen card's medium went: its list and labels go, the log says so
    TMediumId FChosenMedium; // the medium the chosen card held when it was chosen
    QString FAwaitedCard;    // the chosen drive that went: chosen again when it comes back

    void BuildLayout();
    void ConnectParts();
    void ApplyHints(bool On);
    void HoldListPainting(bool Hold);
};

} // namespace zorsd
