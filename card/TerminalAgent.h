// A program on a terminal (zorsd-cli) has no desktop dialog for the system's
// password questions; this lets it answer them on the terminal.
#pragma once

namespace zorsd {

// From now on, when a card opened through the system's disk service needs a
// password and no agent can ask for it, a text agent asks on the terminal
// (the caller has checked that standard input is one) and the open is tried
// once more.
void UseTerminalForPasswordQuestions();

} // namespace zorsd
