// Where a key goes. The main window's keys, in one place:
//
//   pressed anywhere in the main window, whichever control has the focus
//   (key preview: the window sees the press first, and the focused control
//   gets it too), during a scan and while playing alike:
//     F1              the manual's topic of the focused control (taken)
//     Esc             stops the playback
//     Ctrl+D          shows or hides the debug log
//     Ctrl+W, Ctrl+R  writes or reads the card's file-system area
//     Ctrl+A          selects every recording shown; in a text field (the
//                     filter bar's) only the field's text
//     Ctrl+F          shows the filter bar and puts the cursor in its text
//   Ctrl+letters go by the physical key, so that they work the same with a
//   Russian layout (Ctrl+В is Ctrl+D).
//
//   in the filter bar (TFilterBar):
//     Esc             clears every field of the bar (the playback stops too,
//                     as anywhere); the bar stays open, its ✕ closes it
//
//   let go in the recording list (a held key's repeats are no releases):
//     Up, Down, PageUp, PageDown, Home, End   the row click: extract and show
//                                             the current row; nothing while
//                                             a scan runs
//     Space           stops the playback while playing, else plays the row
//
//   in the drive list, a move of the current entry by key chooses that drive
//   (TDrivePanel); every other key goes to the focused control as usual.
//
//   While a dialog is open its keys stay in it: the window previews only the
//   presses of its own controls.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QEvent;
class QKeyEvent;
class QTimer;
class QWidget;

namespace zorsd {

// The window's commands a key can give.
enum class TKeyCommand {
    None,
    Help,
    StopPlayback,
    ToggleDebugLog,
    WriteFileSystem,
    ReadFileSystem,
    SelectAllRecords,
    ShowFilter,
    RowClick,
    Play,
    Stop,
};

// The Latin letter of the physical key (Qt::Key_A..Key_Z) whatever the input
// language, or 0 when the key is not a letter key.
int PhysicalLatinKey(const QKeyEvent* Event);

// A key pressed anywhere in the main window (F1 included).
TKeyCommand WindowKeyCommand(const QKeyEvent* Event);

// A key let go in the recording list.
TKeyCommand RecordListKeyUpCommand(int Key, bool Playing);

// Key preview: the main window looks at every key press before its controls.
// Qt offers each press to the focused control and then to its parents; the
// window takes it once, from the first control that gets it.
class TKeyPreview {
public:
    // True when Widget is the first of the window's controls to get this press.
    bool FirstSight(QWidget* Window, QWidget* Widget, const QKeyEvent* Event);

private:
    // The press last taken and the control that first got it: a command that
    // opens a dialog moves the focus away, and the same press then climbs to
    // that control's parents, which must not run the command again.
    const QEvent* FKeyEvent = nullptr;
    quint64 FKeyStamp = 0;
    QPointer<QWidget> FKeyTarget;
};

// Key releases without a held key's repeats. X sends a repeat as a release
// and a press stamped with the same time, and without Qt's auto-repeat flag
// when the press was not yet queued as the release was handled; so a release
// is held back for a short while and reported only when no such press came.
class THeldKeyRelease : public QObject {
public:
    using TReport = std::function<void(int Key, Qt::KeyboardModifiers Modifiers)>;
    THeldKeyRelease(QObject* Parent, TReport Report);

    void Pressed(const QKeyEvent* Key);
    void Released(const QKeyEvent* Key);
    void Flush(); // reports the release held back, if any (a click came)

private:
    struct TKeyRelease {
        int Key = 0;
        Qt::KeyboardModifiers Modifiers;
        quint64 Time = 0;
    };
    TReport FReport;
    std::optional<TKeyRelease> FHeld;
    QTimer* FTimer;
};

} // namespace zorsd
