// Menu commands, view styles, keyboard, the row click, resizing and the debug log.
#include "app/Umain.h"

#include <QKeyEvent>
#include <QLayout>

#include "app/DebugPanel.h"
#include "app/Dialogs.h"
#include "app/DrivePanel.h"
#include "app/MainMenus.h"
#include "app/PlayPanel.h"
#include "app/RecordList.h"
#include "audio/Player.h"

namespace zorsd {

void TFormMainSd::SetViewStyle(int Style) { FListView1->SetViewStyle(Style); }

int TFormMainSd::ViewStyle() const { return FListView1->ViewStyle(); }

void TFormMainSd::mHintsClick() { ApplyHints(FMenus->Hints()); }

void TFormMainSd::mAboutClick() { Dialogs().ShowAbout(this); }

void TFormMainSd::D1Click() { close(); }

void TFormMainSd::ListView1Click()
{
    if (FPanelTop->ProgressShown()) // a scan is running
        return;
    OpenPlayerFile(QString());
    if (FListView1->CurrentRow() < 0) {
        FPanelPlay->hide();
        return;
    }
    FPanelPlay->show();
    FormResize();
    PrepareCurrentRecord();
}

void TFormMainSd::FormResize()
{
    // A panel just shown gets its size when the layout next runs; run it now.
    if (centralWidget() && centralWidget()->layout())
        centralWidget()->layout()->activate();
    FPanelPlay->Arrange();
    FPanelTop->Arrange();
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
    case Qt::Key_A: FListView1->SelectAll(); break;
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

void TFormMainSd::AddDebugLine(const QString& Text) { FPanelDebug->AddLine(Text); }

void TFormMainSd::AddDebugLine(const std::string& Utf8Text) { AddDebugLine(QString::fromStdString(Utf8Text)); }

void TFormMainSd::ToggleDebugPanel() { FPanelDebug->Toggle(); }

void TFormMainSd::pmDbgClearClick() { FPanelDebug->Clear(); }

} // namespace zorsd
