// The window's own command-line options. --help and --version answer on
// standard output before any window is made (no display is needed), so that
// "zorsd --help" is never taken for a card named "--help". Everything else
// (card paths, Qt's own options such as -platform) goes on to the window.
#pragma once

#include <ostream>

namespace zorsd {

// The exit status when an option was answered, -1 when the window should start.
int AnswerCommandLineOptions(int Argc, char** Argv, std::ostream& Out);

} // namespace zorsd
