#include "support/Interrupt.h"

#include <windows.h>

namespace zorsd {

namespace {

std::atomic<bool> InterruptFlag{false};

// Runs on a thread of its own; returning FALSE for a second Ctrl+C lets the
// default handler end the process.
BOOL WINAPI OnConsoleControl(DWORD Event) {
    switch (Event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: return InterruptFlag.exchange(true) ? FALSE : TRUE;
    default: return FALSE;
    }
}

} // namespace

const std::atomic<bool>& CatchInterrupts() {
    static const bool Installed = SetConsoleCtrlHandler(OnConsoleControl, TRUE) != 0;
    (void)Installed;
    return InterruptFlag;
}

bool Interrupted() { return InterruptFlag.load(); }

} // namespace zorsd
