// Menus, view styles, keyboard, the row click, resizing and the debug log.
#include "app/Umain.h"

#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSplitter>

#include "app/Dialogs.h"
#include "app/RecordList.h"
#include "app/Skins.h"
#include "audio/Player.h"
#include "audio/qt/Ufrwave.h"

namespace zorsd {

namespace {

QAction* AddItem(QMenu* Menu, const char* Caption, QObject* Context, std::function<void()> Handler)
{
    QAction* Action = Menu->addAction(QString::fromUtf8(Caption));
    QObject::connect(Action, &QAction::triggered, Context, [Handler] { Handler(); });
    return Action;
}

} // namespace

void TFormMainSd::BuildMenus()
{
    QMenu* File = menuBar()->addMenu(QStringLiteral("Файл"));
    mRenew = AddItem(File, "Обновить список дисков", this, [this] { mRenewClick(); });
    mOpenImage = AddItem(File, "Открыть образ карты...", this, [this] { mOpenImageClick(); });
    File->addSeparator();
    mRead = AddItem(File, "Прочитать список записей", this, [this] { ButtonFindSDClick(); });
    File->addSeparator();
    mSave = AddItem(File, "Сохранить выделенные записи...", this, [this] { BitBtnSaveClick(); });
    File->addSeparator();
    // Never shown in the menu (reached by Ctrl+W only), yet it keeps its
    // enabled state with the other card commands.
    mWriteFS = new QAction(QStringLiteral("Записать файловую систему ZOR..."), this);
    connect(mWriteFS, &QAction::triggered, this, [this] { WriteFileSystemImage(); });
    mWriteFS->setEnabled(false);
    mReadFS = AddItem(File, "Прочитать файловую систему ZOR...", this, [this] { ReadFileSystemImage(); });
    File->addSeparator();
    D1 = AddItem(File, "Выход", this, [this] { D1Click(); });

    QMenu* Options = menuBar()->addMenu(QStringLiteral("Установки"));
    mAllDrives = AddItem(Options, "Показывать все диски", this, [this] { mAllDrivesClick(); });
    mAllDrives->setCheckable(true);
    mHints = AddItem(Options, "Подсказки", this, [this] { mHintsClick(); });
    mHints->setCheckable(true);
    mHints->setChecked(true);

    FSkinMenu = menuBar()->addMenu(QStringLiteral("Скины"));
    auto* SkinGroup = new QActionGroup(FSkinMenu);
    for (const QString& Name : SkinNames()) {
        QAction* Action = FSkinMenu->addAction(Name);
        Action->setCheckable(true);
        Action->setChecked(Name == FSkinName);
        SkinGroup->addAction(Action);
        connect(Action, &QAction::triggered, this, [this, Name] { SetSkinName(Name); });
    }

    mAbout = menuBar()->addAction(QStringLiteral("О программе"));
    connect(mAbout, &QAction::triggered, this, [this] { mAboutClick(); });

    // The recording list's view styles.
    PopupMenu1 = new QMenu(this);
    auto* StyleGroup = new QActionGroup(PopupMenu1);
    const char* const StyleCaptions[] = {"Иконки", "Маленькие иконки", "Список", "Отчёт"};
    for (int Style = 0; Style < 4; ++Style) {
        QAction* Action = AddItem(PopupMenu1, StyleCaptions[Style], this, [this, Style] { SetViewStyle(Style); });
        Action->setCheckable(true);
        StyleGroup->addAction(Action);
    }
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        const QList<QAction*> Items = PopupMenu1->actions();
        for (int Style = 0; Style < Items.size(); ++Style)
            Items[Style]->setChecked(Style == ViewStyle());
    });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { PopupMenu1->popup(ListView1->mapToGlobal(At)); });

    // The debug log's menu.
    PopupMenuDebug = new QMenu(this);
    AddItem(PopupMenuDebug, "Очистить", this, [this] { pmDbgClearClick(); });
    PopupMenuDebug->addSeparator();
    AddItem(PopupMenuDebug, "Прочитать сектор...", this, [this] { pmReadSectorClick(); });
    AddItem(PopupMenuDebug, "Прочитать заголовок сектора аудиозаписи...", this, [this] { pmAudioHdrClick(); });
    connect(ListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { PopupMenuDebug->popup(ListBox1->viewport()->mapToGlobal(At)); });
}

void TFormMainSd::SetViewStyle(int Style) { ListView1->SetViewStyle(Style); }

int TFormMainSd::ViewStyle() const { return ListView1->ViewStyle(); }

void TFormMainSd::mHintsClick() { ApplyHints(mHints->isChecked()); }

void TFormMainSd::mAboutClick() { Dialogs().ShowAbout(this); }

void TFormMainSd::D1Click() { close(); }

void TFormMainSd::ListView1Click()
{
    if (!ProgressBar1->isHidden()) // a scan is running
        return;
    OpenPlayerFile(QString());
    if (ListView1->CurrentRow() < 0) {
        PanelPlay->hide();
        return;
    }
    PanelPlay->show();
    FormResize();
    PrepareCurrentRecord();
}

void TFormMainSd::FormResize()
{
    // A panel just shown gets its size when the layout next runs; run it now.
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
    const int PlayWidth = PanelPlay->width();
    TrackBarPos->resize(PlayWidth - 350, TrackBarPos->height());
    LabelPos->move(TrackBarPos->x() + TrackBarPos->width() / 2 - LabelPos->width() / 2, LabelPos->y());
    ProgressBar1->resize(PanelTop->width() - ProgressBar1->x() - 16, ProgressBar1->height());
    FrameWave1->resize(PlayWidth - 48, FrameWave1->height());
    FrameWave1->update();
    // The save button keeps its designed distance from the right edge.
    BitBtnSave->move(PlayWidth - (849 - 757), BitBtnSave->y());
}

int TFormMainSd::PhysicalLatinKey(const QKeyEvent* Event)
{
    const int Key = Event->key();
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return Key;
    // The layout-independent key code (Windows' virtual key, X's keysym when Latin).
    const quint32 Virtual = Event->nativeVirtualKey();
    if (Virtual >= 'A' && Virtual <= 'Z')
        return Qt::Key_A + static_cast<int>(Virtual - 'A');
    if (Virtual >= 'a' && Virtual <= 'z')
        return Qt::Key_A + static_cast<int>(Virtual - 'a');
    // Otherwise the key's position: X key codes (evdev + 8) of a US keyboard.
    static const struct { quint32 Code; int Key; } Positions[] = {
        {24, Qt::Key_Q}, {25, Qt::Key_W}, {26, Qt::Key_E}, {27, Qt::Key_R}, {28, Qt::Key_T},
        {29, Qt::Key_Y}, {30, Qt::Key_U}, {31, Qt::Key_I}, {32, Qt::Key_O}, {33, Qt::Key_P},
        {38, Qt::Key_A}, {39, Qt::Key_S}, {40, Qt::Key_D}, {41, Qt::Key_F}, {42, Qt::Key_G},
        {43, Qt::Key_H}, {44, Qt::Key_J}, {45, Qt::Key_K}, {46, Qt::Key_L}, {52, Qt::Key_Z},
        {53, Qt::Key_X}, {54, Qt::Key_C}, {55, Qt::Key_V}, {56, Qt::Key_B}, {57, Qt::Key_N},
        {58, Qt::Key_M},
    };
    for (const auto& P : Positions)
        if (P.Code == Event->nativeScanCode())
            return P.Key;
    return 0;
}

// The window's keys. The event is not consumed: the focused control sees it too.
void TFormMainSd::FormKeyDown(const QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        OpenPlayerFile(QString());
        return;
    }
    if (!(Event->modifiers() & Qt::ControlModifier))
        return;
    switch (PhysicalLatinKey(Event)) {
    case Qt::Key_D: ToggleDebugPanel(); break;
    case Qt::Key_W: WriteFileSystemImage(); break;
    case Qt::Key_R: ReadFileSystemImage(); break;
    case Qt::Key_A: ListView1->SelectAll(); break;
    default: break;
    }
}

void TFormMainSd::ListView1KeyUp(int Key, Qt::KeyboardModifiers)
{
    switch (Key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        ListView1Click();
        break;
    case Qt::Key_Space:
        if (Player().Mode() == TPlayerMode::Playing)
            BitBtnStopClick();
        else
            BitBtnPlayClick();
        break;
    default:
        break;
    }
}

void TFormMainSd::AddDebugLine(const QString& Text) { ListBox1->addItem(Text); }

void TFormMainSd::AddDebugLine(const std::string& Utf8Text) { AddDebugLine(QString::fromStdString(Utf8Text)); }

// Hide the splitter before the panel and show it after, so that it stays on
// the panel's left side.
void TFormMainSd::ToggleDebugPanel()
{
    if (!PanelDebug->isHidden()) {
        FDebugWidth = PanelDebug->width();
        Splitter1->handle(1)->hide();
        PanelDebug->hide();
    } else {
        PanelDebug->show();
        Splitter1->handle(1)->show();
        const int Total = Splitter1->width() - Splitter1->handleWidth();
        Splitter1->setSizes({std::max(0, Total - FDebugWidth), FDebugWidth});
    }
}

void TFormMainSd::pmDbgClearClick() { ListBox1->clear(); }

} // namespace zorsd
