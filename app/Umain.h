// TFormMainSd: the main window. Its handlers are thin: they call the core and
// show results. The definitions are spread over app/Umain*.cpp by concern:
//   Umain.cpp          construction, layout, start-up, shutdown, skins, help
//   UmainDrives.cpp    drive list and chosen card
//   UmainScan.cpp      scan worker (ThreadSd), recording list, status bar
//   UmainCommands.cpp  menus, view styles, keyboard, row click, resize, debug log
//   UmainPlayer.cpp    play panel, player, queued start, position timer, waveform click
//   UmainSave.cpp      saving recordings
//   UmainImage.cpp     file-system image backup and restore
//   UmainSectors.cpp   sector dumps
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include "card/Disk.h"
#include "support/Text.h"

class QAction;
class QEvent;
class QKeyEvent;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QPushButton;
class QSlider;
class QSplitter;
class QStatusBar;
class QTimer;
class QWidget;

namespace zorsd {

class TDialogs;
class TPlayer;
class TFrameWave;
class TRecordList;
class ThreadSd;

// What the window takes from the outside world; tests give their own.
struct TMainWindowServices {
    TDialogs* Dialogs = nullptr;          // null: RealDialogs()
    TPlayer* Player = nullptr;            // null: the system's player (MakeSystemPlayer) owned by the window
    std::string SysfsRoot = "/sys";       // drive enumeration root
    std::string DevRoot = "/dev";         // where /dev/disk/by-label lives
    std::string MountInfoPath = "/proc/self/mountinfo";
    QStringList ImagePaths;               // card image files named on the command line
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
    void ScanShowStatistics();

    // --- commands, keys, views (UmainCommands.cpp)
    void ListView1Click();
    void FormResize();
    void SetViewStyle(int Style);
    int ViewStyle() const;
    void mHintsClick();
    void mAboutClick();
    void D1Click();
    void FormKeyDown(const QKeyEvent* Event);      // the window sees every key press first
    void ListView1KeyUp(int Key, Qt::KeyboardModifiers Shift);
    // The Latin letter of the physical key (Qt::Key_A..Key_Z) whatever the
    // input language, or 0 when the key is not a letter key.
    static int PhysicalLatinKey(const QKeyEvent* Event);

    // --- skins and help (Umain.cpp)
    QString SkinName() const { return FSkinName; }
    void SetSkinName(const QString& Name);     // unknown names give "Calcium"
    QString HelpFile;                          // the manual's folder, set by FormCreate
    static int HelpContextOf(const QWidget* Widget); // 1, 10, 20 or 30
    QString HelpTopicPath(int Context) const;
    void ShowHelp();                           // F1: topic of the focused control
    bool HintsEnabled() const { return FHintsOn; }

    // --- player (UmainPlayer.cpp)
    void OpenPlayerFile(const QString& Name);
    void PlayStart();                        // the queued start of PlayStartMessage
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
    std::string DrivePath;  // stands for the drive letter
    DISK_GEOMETRY Geometry{};
    int32_t TotalSectors = 0;
    std::string SaveFileName; // UTF-8 file name for saving the last extracted recording
    int PlayStartPosition = 0;
    TFormatSettings FormatSettings;

    // Controls (design names).
    QWidget* PanelTop = nullptr;
    QListWidget* ListBoxDisk = nullptr;
    QLabel* LabelCylinders = nullptr;
    QLabel* LabelTracksPerCylinder = nullptr;
    QLabel* LabelSectorsPerTrack = nullptr;
    QLabel* LabelBytesPerSector = nullptr;
    QLabel* LabelDiskSize = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    TRecordList* ListView1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QWidget* PanelDebug = nullptr;
    QListWidget* ListBox1 = nullptr;
    QWidget* PanelPlay = nullptr;
    QPushButton* BitBtnPlay = nullptr;
    QPushButton* BitBtnStop = nullptr;
    QPushButton* BitBtnSave = nullptr;
    QSlider* TrackBarPos = nullptr;
    QLabel* LabelPos = nullptr;
    TFrameWave* FrameWave1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* StatusPanels[3] = {nullptr, nullptr, nullptr};
    QTimer* PosUpdateTimer = nullptr;

    // Menu items.
    QAction* mRenew = nullptr;
    QAction* mOpenImage = nullptr;
    QAction* mRead = nullptr;
    QAction* mSave = nullptr;
    QAction* mWriteFS = nullptr;
    QAction* mReadFS = nullptr;
    QAction* D1 = nullptr;
    QAction* mAllDrives = nullptr;
    QAction* mHints = nullptr;
    QAction* mAbout = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenuDebug = nullptr;

    TDialogs& Dialogs() const { return *FDialogs; }
    TPlayer& Player() const { return *FPlayer; }
    ThreadSd* ScanThread() const { return FScanThread.get(); }

signals:
    // A row's recording was extracted and made ready to play.
    void RecordPrepared(int Row);

protected:
    bool event(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TMainWindowServices FServices;
    TDialogs* FDialogs = nullptr;
    TPlayer* FPlayer = nullptr;
    std::unique_ptr<TPlayer> FOwnedPlayer;
    std::unique_ptr<ThreadSd> FScanThread;
    // Workers stopped from inside one of their own calls: they cannot be
    // waited for there; they end on their own and are joined later.
    std::vector<std::unique_ptr<ThreadSd>> FRetiredScans;
    bool FClosed = false;
    bool FStartedUp = false;    // FormCreate has run
    bool FCloseWaiting = false; // a close came before that
    QString FSkinName;
    bool FHintsOn = true;
    // The key press last handled and the control that first got it: a command
    // that opens a dialog moves the focus away, and the same press then climbs
    // to that control's parents, which must not run the command again.
    const QEvent* FKeyEvent = nullptr;
    quint64 FKeyStamp = 0;
    QPointer<QWidget> FKeyTarget;
    int FDebugWidth = 427;
    bool FUpdatingDriveList = false;
    QMenu* FSkinMenu = nullptr;
    // While a scan adds rows, the list is painted by this timer a few times
    // a second instead of once per row.
    QTimer* FListPaintTimer = nullptr;

    void BuildLayout();
    void BuildMenus();
    void ApplyHints(bool On);
    void JoinRetiredScans();
    void HoldListPainting(bool Hold);
};

} // namespace zorsd
