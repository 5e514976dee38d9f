// The program's process and others: running another program (found on the
// search path, given exactly its arguments, no shell) and what this one's
// standard streams are attached to. The system calls live in Process<Platform>.cpp.
#pragma once

#include <string>
#include <vector>

namespace zorsd {

// Runs the program with its standard streams on the null device and waits for
// it. Arguments[0] names the program. True when it ran and exited with status 0.
bool RunProgramQuietly(const std::vector<std::string>& Arguments);

// True when standard input is a terminal, where a person can answer a question.
bool StandardInputIsTerminal();

// The program's arguments as UTF-8 texts, Argv[0] first: Argv as it is on
// POSIX; on Windows the wide command line (Argv there is in the ANSI code
// page, which loses Cyrillic on a Western system).
std::vector<std::string> ProgramArguments(int Argc, char** Argv);

// Lets a terminal show the UTF-8 the program writes and give what is typed as
// UTF-8 (std::cout, std::cerr and std::cin through the console's wide text on
// Windows; nothing to do on POSIX).
void UseUtf8Terminal();

} // namespace zorsd
