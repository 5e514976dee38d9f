// The key routing of the main window: which key gives which command, the
// window's key handlers that carry them out, and the release filter of the
// recording list.
#include "app/KeyRouting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "app/RecordList.h"
#include "app/Umain.h"
#include "audio/Player.h"

namespace zorsd {

namespace {

// How long a key release is held back for the press that would make it one
// of a held key's repeats; a person's next press of the key comes far later.
constexpr int RepeatWaitMs = 50;

} // namespace

int PhysicalLatinKey(const QKeyEvent* Event) {
    const int Key = Event->key();
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z) return Key;
    // The layout-independent key code (Windows' virtual key, X's keysym when Latin).
    const quint32 Virtual = Event->nativeVirtualKey();
    if (Virtual >= 'A' && Virtual <= 'Z') return Qt::Key_A + static_cast<int>(Virtual - 'A');
    if (Virtual >= 'a' && Virtual <= 'z') return Qt::Key_A + static_cast<int>(Virtual - 'a');
    // Otherwise the key's position: X key codes (evdev + 8) of a US keyboard.
    static const struct {
        quint32 Code;
        int Key;
    } Positions[] = {
        {24, Qt::Key_Q}, {25, Qt::Key_W}, {26, Qt::Key_E}, {27, Qt::Key_R}, {28, Qt::Key_T}, {29, Qt::Key_Y},
        {30, Qt::Key_U}, {31, Qt::Key_I}, {32, Qt::Key_O}, {33, Qt::Key_P}, {38, Qt::Key_A}, {39, Qt::Key_S},
        {40, Qt::Key_D}, {41, Qt::Key_F}, {42, Qt::Key_G}, {43, Qt::Key_H}, {44, Qt::Key_J}, {45, Qt::Key_K},
        {46, Qt::Key_L}, {52, Qt::Key_Z}, {53, Qt::Key_X}, {54, Qt::Key_C}, {55, Qt::Key_V}, {56, Qt::Key_B},
        {57, Qt::Key_N}, {58, Qt::Key_M},
    };
    for (const auto& P : Positions)
        if (P.Code == Event->nativeScanCode()) return P.Key;
    return 0;
}

TKeyCommand WindowKeyCommand(const QKeyEvent* Event) {
    if (Event->key() == Qt::Key_F1) return TKeyCommand::Help;
    if (Event->key() == Qt::Key_Escape) return TKeyCommand::StopPlayback;
    if (!(Event->modifiers() & Qt::ControlModifier)) return TKeyCommand::None;
    switch (PhysicalLatinKey(Event)) {
    case Qt::Key_D: return TKeyCommand::ToggleDebugLog;
    case Qt::Key_W: return TKeyCommand::WriteFileSystem;
    case Qt::Key_R: return TKeyCommand::ReadFileSystem;
    case Qt::Key_A: return TKeyCommand::SelectAllRecords;
    case Qt::Key_F: return TKeyCommand::ShowFilter;
    default: return TKeyCommand::None;
    }
}

TKeyCommand RecordListKeyUpCommand(int Key, bool Playing) {
    switch (Key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return TKeyCommand::RowClick;
    case Qt::Key_Space: return Playing ? TKeyCommand::Stop : TKeyCommand::Play;
    default: return TKeyCommand::None;
    }
}

// Seen once, by the first widget that gets it (the focused one, or the target
// of a key sent directly); its parents see it again only when it propagates.
bool TKeyPreview::FirstSight(QWidget* Window, QWidget* Widget, const QKeyEvent* Event) {
    if (!Widget || Widget->window() != Window) return false;
    QWidget* Focus = QApplication::focusWidget();
    if (Focus && Focus != Widget && Widget->isAncestorOf(Focus)) return false;
    if (Event == FKeyEvent && Event->timestamp() == FKeyStamp && FKeyTarget && FKeyTarget != Widget &&
        Widget->isAncestorOf(FKeyTarget))
        return false;
    FKeyEvent = Event;
    FKeyStamp = Event->timestamp();
    FKeyTarget = Widget;
    return true;
}

THeldKeyRelease::THeldKeyRelease(QObject* Parent, TReport Report)
    : QObject(Parent), FReport(std::move(Report)), FTimer(new QTimer(this)) {
    FTimer->setSingleShot(true);
    FTimer->setInterval(RepeatWaitMs);
    connect(FTimer, &QTimer::timeout, this, [this] { Flush(); });
}

// A press of the released key at the release's time (the server stamps the
// two apart, so a millisecond may lie between them) makes that release a
// repeat; any other press reports the held release first. Events without a
// time (made by the program itself) are never repeats.
void THeldKeyRelease::Pressed(const QKeyEvent* Key) {
    if (!FHeld) return;
    if (Key->key() == FHeld->Key && FHeld->Time != 0 && Key->timestamp() - FHeld->Time <= 1) {
        FTimer->stop();
        FHeld.reset();
        return;
    }
    Flush();
}

void THeldKeyRelease::Released(const QKeyEvent* Key) {
    if (Key->isAutoRepeat()) return;
    Flush();
    FHeld = TKeyRelease{Key->key(), Key->modifiers(), Key->timestamp()};
    FTimer->start();
}

void THeldKeyRelease::Flush() {
    FTimer->stop();
    if (!FHeld) return;
    const TKeyRelease Release = *FHeld;
    FHeld.reset();
    FReport(Release.Key, Release.Modifiers);
}

// ------------------------------------------------ the window's key handlers

int TFormMainSd::PhysicalLatinKey(const QKeyEvent* Event) { return ::zorsd::PhysicalLatinKey(Event); }

// The window's keys. The event is not consumed: the focused control sees it too.
void TFormMainSd::FormKeyDown(const QKeyEvent* Event) {
    switch (WindowKeyCommand(Event)) {
    case TKeyCommand::StopPlayback: OpenPlayerFile(QString()); break;
    case TKeyCommand::ToggleDebugLog: ToggleDebugPanel(); break;
    case TKeyCommand::WriteFileSystem: WriteFileSystemImage(); break;
    case TKeyCommand::ReadFileSystem: ReadFileSystemImage(); break;
    case TKeyCommand::SelectAllRecords:
        // In a text field (the filter bar's) Ctrl+A selects its text only.
        if (!qobject_cast<QLineEdit*>(QApplication::focusWidget())) ListView1()->SelectAll();
        break;
    case TKeyCommand::ShowFilter: mFilterClick(); break;
    default: break;
    }
}

void TFormMainSd::ListView1KeyUp(int Key, Qt::KeyboardModifiers) {
    switch (RecordListKeyUpCommand(Key, Player().Mode() == TPlayerMode::Playing)) {
    case TKeyCommand::RowClick: ListView1Click(); break;
    case TKeyCommand::Play: BitBtnPlayClick(); break;
    case TKeyCommand::Stop: BitBtnStopClick(); break;
    default: break;
    }
}

} // namespace zorsd
