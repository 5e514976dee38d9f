// The main window: construction with the designed layout, start-up
// (FormCreate), shutdown (FormClose), skins and help.
#include "app/Umain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdio>

#include "app/BoundsAdapter.h"
#include "app/Controls.h"
#include "app/DebugPanel.h"
#include "app/Dialogs.h"
#include "app/DrivePanel.h"
#include "app/FilterBar.h"
#include "app/JobProgress.h"
#include "app/HelpFile.h"
#include "app/MainMenus.h"
#include "app/PlayPanel.h"
#include "app/RecordList.h"
#include "app/Skins.h"
#include "app/ThreadSd.h"
#include "audio/qt/SystemPlayer.h"
#include "card/DriveMonitor.h"
#include "support/Func.h"

namespace zorsd {

namespace {

const char* const Section = "FormMainSd";

} // namespace

TFormMainSd::TFormMainSd(const TMainWindowServices& Services, QWidget* Owner)
    : QMainWindow(Owner), FServices(Services) {
    // A password question may take minutes: the window's own opens never ask
    // (choosing a card asks on the scan's worker, a restore on its own).
    OpenVolumesWithoutQuestionsOnThisThread();
    setObjectName(Section);
    setWindowTitle(QStringLiteral("SDHC карта ZOR"));
    setProperty("HelpContext", 1);
    setFont(PixelFont(QFontDatabase::GeneralFont, 16));

    FDialogs = Services.Dialogs ? Services.Dialogs : &RealDialogs();
    if (Services.Player) {
        FPlayer = Services.Player;
    } else {
        FOwnedPlayer = MakeSystemPlayer();
        FPlayer = FOwnedPlayer.get();
    }
    FormatSettings = ProcessFormatSettings();
    FSkinName = DefaultSkinName;

    FScans = std::make_unique<TScanWorkers>();
    BuildLayout();
    FMenus = std::make_unique<TMainMenus>(this);
    ConnectParts();

    // The menu font of the whole program: 12 points.
    QFont MenuFont = QApplication::font("QMenu");
    MenuFont.setPointSize(12);
    QApplication::setFont(MenuFont, "QMenu");
    QApplication::setFont(MenuFont, "QMenuBar");
    // The class font above does not reach menus made already, nor the menu
    // bar, which takes the window's font: the window's own menus get it here.
    menuBar()->setFont(MenuFont);
    for (QMenu* Menu : findChildren<QMenu*>()) Menu->setFont(MenuFont);

    // The designed client area at the screen's top left; the menu bar sits
    // inside a Qt main window, so it is added to the height.
    resize(849, 784 + menuBar()->sizeHint().height());
    move(0, 0);

    WorkFolder = CreateWorkFolder("ZorSD");

    // Key preview, F1 and the hints switch.
    qApp->installEventFilter(this);
}

TFormMainSd::~TFormMainSd() {
    // A worker still running must not reach a window being torn down.
    FJob.reset();
    FScans.reset();
}

ThreadSd* TFormMainSd::ScanThread() const { return FScans->Current(); }

// The window's frame: the drive panel on top, the recording list and the
// debug log side by side in the middle, the play panel and the status bar
// below. Each part builds its own inside.
void TFormMainSd::BuildLayout() {
    auto* Central = new QWidget(this);
    auto* Column = new QVBoxLayout(Central);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(0);

    FPanelTop = new TDrivePanel(Central);
    Column->addWidget(FPanelTop);
    FFilterBar = new TFilterBar(Central);
    FFilterBar->hide(); // Ctrl+F shows it
    Column->addWidget(FFilterBar);

    FSplitter1 = new QSplitter(Qt::Horizontal, Central);
    FSplitter1->setHandleWidth(4);
    FSplitter1->setChildrenCollapsible(false);
    FListView1 = new TRecordList(FSplitter1);
    FListView1->setObjectName("ListView1");
    FListView1->setProperty("HelpContext", 10);
    for (QWidget* W : std::initializer_list<QWidget*>{FListView1, FListView1->IconView(), FListView1->ReportView()})
        W->setToolTip(QStringLiteral("Записи на SD карте"));
    FListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    FPanelDebug = new TDebugPanel(FSplitter1);
    FSplitter1->addWidget(FListView1);
    FSplitter1->addWidget(FPanelDebug);
    FSplitter1->setStretchFactor(0, 1);
    FSplitter1->setStretchFactor(1, 0);
    FPanelDebug->hide();
    FSplitter1->handle(1)->hide();
    Column->addWidget(FSplitter1, 1);

    FPanelPlay = new TPlayPanel(Central);
    Column->addWidget(FPanelPlay);
    setCentralWidget(Central);

    QStatusBar* StatusBar1 = statusBar();
    StatusBar1->setFixedHeight(24);
    StatusBar1->setSizeGripEnabled(true);
    for (int I = 0; I < 3; ++I) {
        FStatusPanels[I] = new QLabel(StatusBar1);
        if (I < 2) FStatusPanels[I]->setFixedWidth(200);
        StatusBar1->addWidget(FStatusPanels[I], I < 2 ? 0 : 1);
    }

    FPosUpdateTimer = new QTimer(this);
    FPosUpdateTimer->setInterval(50);
}

// What each part reports goes to the window's handler of that name.
void TFormMainSd::ConnectParts() {
    connect(FPosUpdateTimer, &QTimer::timeout, this, [this] { PosUpdateTimerTimer(); });
    connect(FPanelPlay, &TPlayPanel::PlayClicked, this, [this] { BitBtnPlayClick(); });
    connect(FPanelPlay, &TPlayPanel::StopClicked, this, [this] { BitBtnStopClick(); });
    connect(FPanelPlay, &TPlayPanel::SaveClicked, this, [this] { BitBtnSaveClick(); });
    connect(FPanelPlay, &TPlayPanel::PositionBarMouseDown, this, [this](int X) { TrackBarPosMouseDown(X); });
    connect(FPanelPlay, &TPlayPanel::WaveMouseDown, this, [this](int X) { FrameWave1PaintBox1MouseDown(X); });
    connect(FListView1, &TRecordList::Clicked, this, [this] { ListView1Click(); });
    connect(FListView1, &TRecordList::DoubleClicked, this, [this] { BitBtnPlayClick(); });
    connect(FListView1, &TRecordList::KeyReleased, this,
            [this](int Key, Qt::KeyboardModifiers Shift) { ListView1KeyUp(Key, Shift); });
    connect(FListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { FMenus->PopupViewStyles(FListView1->mapToGlobal(At)); });
    connect(FPanelDebug, &TDebugPanel::MenuRequested, this, [this](const QPoint& At) { FMenus->PopupDebug(At); });
    connect(FPanelTop, &TDrivePanel::DriveChosen, this, [this] { ListBoxDiskClick(); });
    connect(FFilterBar, &TFilterBar::FilterChanged, this, [this](const TRecordFilter& Filter) {
        FListView1->SetFilter(Filter);
        ShowRecordCount();
    });
    connect(FFilterBar, &TFilterBar::CloseAsked, this, [this] {
        FFilterBar->Clear();
        FFilterBar->hide();
        FListView1->ActiveView()->setFocus();
    });
}

void TFormMainSd::FormCreate() {
    OpenSettings("ZorSD.ini");
    TBoundsAdapter Bounds(this);
    RestoreFormPlacement(&Bounds);

    long Style = SettingsFile->ReadInteger(Section, "Style", ViewStyle());
    SetViewStyle(Style >= 0 && Style <= 3 ? static_cast<int>(Style) : TRecordList::vsReport);
    SetSkinName(QString::fromStdString(SettingsFile->ReadString(Section, "Skin", SkinName().toStdString())));
    FMenus->SetAllDrives(SettingsFile->ReadBool(Section, "AllDrives", false));
    FMenus->SetHints(SettingsFile->ReadBool(Section, "Hints", true));
    ApplyHints(FMenus->Hints());

    // The manual: one in the current folder wins over the one beside the program.
    HelpFile = FindHelpFile(QString::fromStdString(ExecutableFolder()));

    FillDriveList();
    StartDriveWatch();
    // Cards named on the command line: the first one is taken at once.
    if (!FServices.ImagePaths.isEmpty()) AddImagePath(FServices.ImagePaths.front());

    FStartedUp = true;
    // Closed from the message loop, so that the close of the last window ends it.
    if (FCloseWaiting)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
}

void TFormMainSd::FormClose() {
    if (FClosed) return;
    FClosed = true;
    // The scan's end steps, which run during the wait, prepare the first row
    // again: the work files go once the scan has stopped.
    StopScan(false);
    FJob.reset(); // an archive stops after its current file
    delete FDriveNotifier;
    FDriveNotifier = nullptr;
    FDriveMonitor.reset();
    if (!WorkFolder.empty()) {
        std::remove((WorkFolder + "record.wav").c_str());
        std::remove((WorkFolder + "sdrecord.raw").c_str());
    }

    if (SettingsFile) {
        SettingsFile->WriteInteger(Section, "Style", ViewStyle());
        SettingsFile->WriteString(Section, "Skin", SkinName().toStdString());
        SettingsFile->WriteBool(Section, "AllDrives", FMenus->AllDrives());
        SettingsFile->WriteBool(Section, "Hints", FMenus->Hints());
        TBoundsAdapter Bounds(this);
        if (PlacementWorthKeeping(this)) SaveFormPlacement(&Bounds);
        CloseSettings();
    }
}

void TFormMainSd::closeEvent(QCloseEvent* Event) {
    if (!FStartedUp || FCardWriting) {
        FCloseWaiting = true;
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
}

void TFormMainSd::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    FormResize();
}

void TFormMainSd::keyPressEvent(QKeyEvent* Event) { QMainWindow::keyPressEvent(Event); }

// Only what must be seen for every control of the window: key presses
// (whichever control has the focus) and tooltips (whichever control is under
// the mouse).
bool TFormMainSd::eventFilter(QObject* Watched, QEvent* Event) {
    auto* Widget = Watched->isWidgetType() ? static_cast<QWidget*>(Watched) : nullptr;
    switch (Event->type()) {
    case QEvent::KeyPress: {
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (!FKeyPreview.FirstSight(this, Widget, Key)) break;
        if (WindowKeyCommand(Key) == TKeyCommand::Help) {
            ShowHelp();
            return true;
        }
        FormKeyDown(Key);
        break;
    }
    case QEvent::ToolTip:
        if (Widget && Widget->window() == this && !FHintsOn) return true;
        break;
    default: break;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TFormMainSd::ApplyHints(bool On) {
    FHintsOn = On;
    if (!On) QToolTip::hideText();
}

void TFormMainSd::SetSkinName(const QString& Name) {
    FSkinName = ApplySkin(Name);
    // A style change while the window is on screen can leave parts unpainted.
    for (QWidget* Widget : QApplication::allWidgets()) Widget->update();
    if (FMenus) FMenus->CheckSkin(FSkinName);
}

int TFormMainSd::HelpContextOf(const QWidget* Widget) {
    for (const QWidget* W = Widget; W; W = W->parentWidget()) {
        bool Ok = false;
        int Context = W->property("HelpContext").toInt(&Ok);
        if (Ok && Context != 0) return Context;
    }
    return 1;
}

QString TFormMainSd::HelpTopicPath(int Context) const {
    const char* Topic = "index.html";
    switch (Context) {
    case 10: Topic = "records.html"; break;
    case 20: Topic = "player.html"; break;
    case 30: Topic = "saving.html"; break;
    default: break;
    }
    return HelpFile + "/" + QString::fromLatin1(Topic);
}

void TFormMainSd::ShowHelp() {
    QWidget* Focus = QApplication::focusWidget();
    int Context = HelpContextOf(Focus && Focus->window() == this ? Focus : this);
    OpenHelpTopic(HelpTopicPath(Context));
}

} // namespace zorsd
