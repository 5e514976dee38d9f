// Ctrl+C and SIGTERM for long commands: instead of ending the process in the
// middle of a file, the first one sets a flag that the work checks between
// files, as the window's "Отмена" does, so the command can finish its index,
// remove its temporary files and exit with its true account. A second one
// ends the process at once, for a person who does not want to wait.
#pragma once

#include <atomic>

namespace zorsd {

// Installs the handlers (once) and returns the flag they set.
const std::atomic<bool>& CatchInterrupts();

// Whether an interrupt has come since CatchInterrupts.
bool Interrupted();

} // namespace zorsd
