// The main window: construction with the designed layout, start-up
// (FormCreate), shutdown (FormClose), skins and help.
#include "app/Umain.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QTableView>
#include <QMenuBar>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdio>

#include "app/BoundsAdapter.h"
#include "app/Dialogs.h"
#include "app/HelpFile.h"
#include "app/RecordList.h"
#include "app/Skins.h"
#include "app/ThreadSd.h"
#include "audio/qt/SystemPlayer.h"
#include "audio/qt/Ufrwave.h"
#include "support/Func.h"

namespace zorsd {

namespace {

const char* const Section = "FormMainSd";

// List boxes with the designed fixed item height.
class TFixedRowDelegate : public QStyledItemDelegate {
public:
    TFixedRowDelegate(int Height, QObject* Parent) : QStyledItemDelegate(Parent), FHeight(Height) {}
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), FHeight);
    }

private:
    int FHeight;
};

QFont PixelFont(QFontDatabase::SystemFont Kind, int Pixels)
{
    QFont F = QFontDatabase::systemFont(Kind);
    F.setPixelSize(Pixels);
    return F;
}

// White list with black text whatever the skin, as designed.
void MakeWhiteList(QListWidget* List, const QFont& Font, int ItemHeight)
{
    QPalette P = List->palette();
    P.setColor(QPalette::Base, Qt::white);
    P.setColor(QPalette::Text, Qt::black);
    List->setPalette(P);
    List->setFont(Font);
    List->setUniformItemSizes(true);
    List->setItemDelegate(new TFixedRowDelegate(ItemHeight, List));
}

QLabel* MakeLabel(QWidget* Parent, int X, int Y, int W, int H, const QString& Text = {})
{
    auto* Label = new QLabel(Text, Parent);
    Label->setGeometry(X, Y, W, H);
    return Label;
}

QPushButton* MakeBitBtn(QWidget* Parent, int X, QStyle::StandardPixmap Icon, const char* Hint)
{
    auto* Button = new QPushButton(Parent);
    Button->setGeometry(X, 6, 75, 63);
    Button->setIcon(Parent->style()->standardIcon(Icon));
    Button->setIconSize(QSize(32, 32));
    Button->setToolTip(QString::fromUtf8(Hint));
    Button->setFocusPolicy(Qt::NoFocus);
    return Button;
}

} // namespace

TFormMainSd::TFormMainSd(const TMainWindowServices& Services, QWidget* Owner)
    : QMainWindow(Owner), FServices(Services)
{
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

    BuildLayout();
    BuildMenus();

    // The menu font of the whole program: 12 points.
    QFont MenuFont = QApplication::font("QMenu");
    MenuFont.setPointSize(12);
    QApplication::setFont(MenuFont, "QMenu");
    QApplication::setFont(MenuFont, "QMenuBar");
    // The class font above does not reach menus made already, nor the menu
    // bar, which takes the window's font: the window's own menus get it here.
    menuBar()->setFont(MenuFont);
    for (QMenu* Menu : findChildren<QMenu*>())
        Menu->setFont(MenuFont);

    // The designed client area at the screen's top left; the menu bar sits
    // inside a Qt main window, so it is added to the height.
    resize(849, 784 + menuBar()->sizeHint().height());
    move(0, 0);

    WorkFolder = CreateWorkFolder("ZorSD");

    // Key preview, the hints switch and the mouse on the position bar.
    qApp->installEventFilter(this);
}

TFormMainSd::~TFormMainSd()
{
    // A worker still running must not reach a window being torn down.
    if (FScanThread)
        FScanThread->Orphan();
    FScanThread.reset();
    JoinRetiredScans();
}

void TFormMainSd::BuildLayout()
{
    auto* Central = new QWidget(this);
    auto* Column = new QVBoxLayout(Central);
    Column->setContentsMargins(0, 0, 0, 0);
    Column->setSpacing(0);

    // Top panel: drive list, geometry labels, scan progress.
    auto* Top = new QFrame(Central);
    Top->setFrameShape(QFrame::StyledPanel);
    Top->setFixedHeight(169);
    PanelTop = Top;
    ListBoxDisk = new QListWidget(PanelTop);
    ListBoxDisk->setObjectName("ListBoxDisk");
    ListBoxDisk->setGeometry(8, 10, 353, 153);
    ListBoxDisk->setToolTip(QStringLiteral("Доступные диски"));
    MakeWhiteList(ListBoxDisk, PixelFont(QFontDatabase::GeneralFont, 16), 20);
    LabelCylinders = MakeLabel(PanelTop, 383, 8, 450, 22);
    LabelTracksPerCylinder = MakeLabel(PanelTop, 384, 33, 450, 22);
    LabelSectorsPerTrack = MakeLabel(PanelTop, 383, 58, 450, 22);
    LabelBytesPerSector = MakeLabel(PanelTop, 383, 83, 450, 22);
    LabelDiskSize = MakeLabel(PanelTop, 384, 108, 450, 22);
    ProgressBar1 = new QProgressBar(PanelTop);
    ProgressBar1->setGeometry(383, 135, 436, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
    Column->addWidget(PanelTop);

    // Middle band: the recording list, the splitter and the debug panel.
    Splitter1 = new QSplitter(Qt::Horizontal, Central);
    Splitter1->setHandleWidth(4);
    Splitter1->setChildrenCollapsible(false);
    ListView1 = new TRecordList(Splitter1);
    ListView1->setObjectName("ListView1");
    ListView1->setProperty("HelpContext", 10);
    for (QWidget* W : std::initializer_list<QWidget*>{ListView1, ListView1->IconView(), ListView1->ReportView()})
        W->setToolTip(QStringLiteral("Записи на SD карте"));
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    PanelDebug = new QWidget(Splitter1);
    PanelDebug->setObjectName("PanelDebug");
    auto* DebugLayout = new QVBoxLayout(PanelDebug);
    DebugLayout->setContentsMargins(0, 0, 0, 0);
    ListBox1 = new QListWidget(PanelDebug);
    ListBox1->setObjectName("ListBox1");
    MakeWhiteList(ListBox1, PixelFont(QFontDatabase::FixedFont, 16), 16);
    ListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ListBox1->setTextElideMode(Qt::ElideNone);
    ListBox1->setWordWrap(false);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    DebugLayout->addWidget(ListBox1);
    Splitter1->addWidget(ListView1);
    Splitter1->addWidget(PanelDebug);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 0);
    PanelDebug->hide();
    Splitter1->handle(1)->hide();
    Column->addWidget(Splitter1, 1);

    // Play panel: buttons, position bar, position text and waveform.
    auto* Play = new QFrame(Central);
    Play->setFrameShape(QFrame::StyledPanel);
    Play->setFixedHeight(218);
    Play->setProperty("HelpContext", 20);
    PanelPlay = Play;
    BitBtnPlay = MakeBitBtn(PanelPlay, 24, QStyle::SP_MediaPlay, "Воспроизведение текущей записи");
    BitBtnStop = MakeBitBtn(PanelPlay, 105, QStyle::SP_MediaStop, "Остановить воспроизведение");
    BitBtnSave = MakeBitBtn(PanelPlay, 757, QStyle::SP_DialogSaveButton,
                            "Сохранить выделенные записи в отдельные файлы");
    BitBtnSave->setProperty("HelpContext", 30);
    TrackBarPos = new QSlider(Qt::Horizontal, PanelPlay);
    TrackBarPos->setGeometry(216, 16, 500, 33);
    TrackBarPos->setRange(0, 0);
    TrackBarPos->setTickPosition(QSlider::TicksBelow);
    TrackBarPos->setTickInterval(1000);
    TrackBarPos->setToolTip(QStringLiteral("Индикатор воспроизведения"));
    TrackBarPos->setFocusPolicy(Qt::NoFocus);
    // Wider than designed: the desktop's bold font needs more room than Tahoma.
    LabelPos = MakeLabel(PanelPlay, 432, 48, 160, 22, QStringLiteral("00:00 / 00:00"));
    LabelPos->setAlignment(Qt::AlignCenter);
    QFont Bold = LabelPos->font();
    Bold.setBold(true);
    LabelPos->setFont(Bold);
    FrameWave1 = new TFrameWave(PanelPlay);
    FrameWave1->setGeometry(24, 78, 785, 128);
    PanelPlay->hide();
    Column->addWidget(PanelPlay);
    setCentralWidget(Central);

    StatusBar1 = statusBar();
    StatusBar1->setFixedHeight(24);
    StatusBar1->setSizeGripEnabled(true);
    for (int I = 0; I < 3; ++I) {
        StatusPanels[I] = new QLabel(StatusBar1);
        if (I < 2)
            StatusPanels[I]->setFixedWidth(200);
        StatusBar1->addWidget(StatusPanels[I], I < 2 ? 0 : 1);
    }

    PosUpdateTimer = new QTimer(this);
    PosUpdateTimer->setInterval(50);
    connect(PosUpdateTimer, &QTimer::timeout, this, [this] { PosUpdateTimerTimer(); });
    connect(BitBtnPlay, &QPushButton::clicked, this, [this] { BitBtnPlayClick(); });
    connect(BitBtnStop, &QPushButton::clicked, this, [this] { BitBtnStopClick(); });
    connect(BitBtnSave, &QPushButton::clicked, this, [this] { BitBtnSaveClick(); });
    connect(FrameWave1, &TFrameWave::PaintBoxMouseDown, this, [this](int X) { FrameWave1PaintBox1MouseDown(X); });
    connect(ListView1, &TRecordList::Clicked, this, [this] { ListView1Click(); });
    connect(ListView1, &TRecordList::DoubleClicked, this, [this] { BitBtnPlayClick(); });
    connect(ListView1, &TRecordList::KeyReleased, this,
            [this](int Key, Qt::KeyboardModifiers Shift) { ListView1KeyUp(Key, Shift); });
    connect(ListBoxDisk, &QListWidget::itemClicked, this, [this] { ListBoxDiskClick(); });
    // Keyboard moves in the drive list choose too; mouse presses wait for the click.
    connect(ListBoxDisk, &QListWidget::currentRowChanged, this, [this] {
        if (!FUpdatingDriveList && QApplication::mouseButtons() == Qt::NoButton)
            ListBoxDiskClick();
    });
}

void TFormMainSd::FormCreate()
{
    OpenSettings("ZorSD.ini");
    TBoundsAdapter Bounds(this);
    RestoreFormPlacement(&Bounds);

    long Style = SettingsFile->ReadInteger(Section, "Style", ViewStyle());
    SetViewStyle(Style >= 0 && Style <= 3 ? static_cast<int>(Style) : TRecordList::vsReport);
    SetSkinName(QString::fromStdString(SettingsFile->ReadString(Section, "Skin", SkinName().toStdString())));
    mAllDrives->setChecked(SettingsFile->ReadBool(Section, "AllDrives", false));
    mHints->setChecked(SettingsFile->ReadBool(Section, "Hints", true));
    ApplyHints(mHints->isChecked());

    // The manual: one in the current folder wins over the one beside the program.
    HelpFile = FindHelpFile(QString::fromStdString(ExecutableFolder()));

    FillDriveList();
    // Cards named on the command line: the first one is taken at once.
    if (!FServices.ImagePaths.isEmpty())
        AddImagePath(FServices.ImagePaths.front());

    FStartedUp = true;
    // Closed from the message loop, so that the close of the last window ends it.
    if (FCloseWaiting)
        QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void TFormMainSd::FormClose()
{
    if (FClosed)
        return;
    FClosed = true;
    // The scan's end steps, which run during the wait, prepare the first row
    // again: the work files go once the scan has stopped.
    StopScan(false);
    std::remove((WorkFolder + "record.wav").c_str());
    std::remove((WorkFolder + "sdrecord.raw").c_str());

    if (SettingsFile) {
        SettingsFile->WriteInteger(Section, "Style", ViewStyle());
        SettingsFile->WriteString(Section, "Skin", SkinName().toStdString());
        SettingsFile->WriteBool(Section, "AllDrives", mAllDrives->isChecked());
        SettingsFile->WriteBool(Section, "Hints", mHints->isChecked());
        TBoundsAdapter Bounds(this);
        SaveFormPlacement(&Bounds);
        CloseSettings();
    }
}

void TFormMainSd::closeEvent(QCloseEvent* Event)
{
    if (!FStartedUp) {
        FCloseWaiting = true;
        Event->ignore();
        return;
    }
    FormClose();
    Event->accept();
}

void TFormMainSd::resizeEvent(QResizeEvent* Event)
{
    QMainWindow::resizeEvent(Event);
    FormResize();
}

void TFormMainSd::keyPressEvent(QKeyEvent* Event) { QMainWindow::keyPressEvent(Event); }

bool TFormMainSd::eventFilter(QObject* Watched, QEvent* Event)
{
    auto* Widget = Watched->isWidgetType() ? static_cast<QWidget*>(Watched) : nullptr;
    bool Mine = Widget && Widget->window() == this;
    switch (Event->type()) {
    case QEvent::KeyPress: {
        // Seen once, by the first widget that gets it (the focused one, or
        // the target of a key sent directly); its parents see it again only
        // when it propagates.
        QWidget* Focus = QApplication::focusWidget();
        if (!Mine || (Focus && Focus != Widget && Widget->isAncestorOf(Focus)))
            break;
        auto* Key = static_cast<QKeyEvent*>(Event);
        if (Event == FKeyEvent && Key->timestamp() == FKeyStamp && FKeyTarget && FKeyTarget != Widget &&
            Widget->isAncestorOf(FKeyTarget))
            break;
        FKeyEvent = Event;
        FKeyStamp = Key->timestamp();
        FKeyTarget = Widget;
        if (Key->key() == Qt::Key_F1) {
            ShowHelp();
            return true;
        }
        FormKeyDown(Key);
        break;
    }
    case QEvent::ToolTip:
        if (Mine && !FHintsOn)
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (Watched == TrackBarPos) {
            TrackBarPosMouseDown(static_cast<int>(static_cast<QMouseEvent*>(Event)->position().x()));
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (Watched == TrackBarPos) {
            auto* Mouse = static_cast<QMouseEvent*>(Event);
            if (Mouse->buttons() & Qt::LeftButton)
                TrackBarPosMouseDown(static_cast<int>(Mouse->position().x()));
            return true;
        }
        break;
    case QEvent::Resize:
        if (Watched == PanelPlay || Watched == PanelTop)
            FormResize();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TFormMainSd::ApplyHints(bool On)
{
    FHintsOn = On;
    if (!On)
        QToolTip::hideText();
}

void TFormMainSd::SetSkinName(const QString& Name)
{
    FSkinName = ApplySkin(Name);
    // A style change while the window is on screen can leave parts unpainted.
    for (QWidget* Widget : QApplication::allWidgets())
        Widget->update();
    if (FSkinMenu)
        for (QAction* Action : FSkinMenu->actions())
            Action->setChecked(Action->text() == FSkinName);
}

int TFormMainSd::HelpContextOf(const QWidget* Widget)
{
    for (const QWidget* W = Widget; W; W = W->parentWidget()) {
        bool Ok = false;
        int Context = W->property("HelpContext").toInt(&Ok);
        if (Ok && Context != 0)
            return Context;
    }
    return 1;
}

QString TFormMainSd::HelpTopicPath(int Context) const
{
    const char* Topic = "index.html";
    switch (Context) {
    case 10: Topic = "records.html"; break;
    case 20: Topic = "player.html"; break;
    case 30: Topic = "saving.html"; break;
    default: break;
    }
    return HelpFile + "/" + QString::fromLatin1(Topic);
}

void TFormMainSd::ShowHelp()
{
    QWidget* Focus = QApplication::focusWidget();
    int Context = HelpContextOf(Focus && Focus->window() == this ? Focus : this);
    QDesktopServices::openUrl(QUrl::fromLocalFile(HelpTopicPath(Context)));
}

} // namespace zorsd
