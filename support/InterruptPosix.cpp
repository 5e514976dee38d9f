#include "support/Interrupt.h"

#include <signal.h>
#include <unistd.h>

namespace zorsd {

namespace {

std::atomic<bool> InterruptFlag{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int Signal) {
    if (InterruptFlag.exchange(true)) {
        // The second one: the default action, which ends the process.
        signal(Signal, SIG_DFL);
        raise(Signal);
    }
}

} // namespace

const std::atomic<bool>& CatchInterrupts() {
    static const bool Installed = [] {
        struct sigaction Action = {};
        Action.sa_handler = OnInterrupt;
        sigemptyset(&Action.sa_mask);
        Action.sa_flags = SA_RESTART; // reads and writes in progress go on; the flag is checked between files
        sigaction(SIGINT, &Action, nullptr);
        sigaction(SIGTERM, &Action, nullptr);
        sigaction(SIGHUP, &Action, nullptr);
        return true;
    }();
    (void)Installed;
    return InterruptFlag;
}

bool Interrupted() { return InterruptFlag.load(); }

} // namespace zorsd
