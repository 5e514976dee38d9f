// The one way the tests run the built zorsd-cli: with LC_ALL=C (unless Env
// says otherwise), stdin from a file or a pseudo-terminal, and what it prints
// and its exit status captured.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zorsd::testkit {

struct TCliResult {
    int ExitCode = -1; // 128 + signal number when the program was killed
    std::string Out;   // on a terminal: everything it printed there
    std::string Err;
};

// Env: extra "NAME=value" entries for the child's environment.
TCliResult RunCli(const std::vector<std::string>& Args, const std::vector<std::string>& Env = {},
                  const std::string& StdinFile = "/dev/null");

// On a pseudo-terminal: types Typed, reads until the program closes the
// terminal or prints nothing for QuietMs, then kills it if it still runs.
TCliResult RunCliOnTerminal(const std::vector<std::string>& Args, const std::string& Typed,
                            const std::vector<std::string>& Env = {}, int QuietMs = 120000);

// On a pseudo-terminal, answering its questions: each time the program (or a
// helper it started on the terminal) prints Prompt, the next of Answers is
// typed as it is ("secret\n"; "\x03" is Ctrl+C); a question beyond them is
// answered with Ctrl+C. Returns when the terminal closes or stays quiet for
// QuietMs (the program is then killed).
TCliResult RunCliAnswering(const std::vector<std::string>& Args, const std::string& Prompt,
                           const std::vector<std::string>& Answers, const std::vector<std::string>& Env = {},
                           int QuietMs = 120000);

// Starts the program without waiting for it (stdin /dev/null, output to the
// files); -1 when it cannot be started. The caller waits for the PID.
pid_t StartCli(const std::vector<std::string>& Args, const std::string& OutPath, const std::string& ErrPath,
               const std::vector<std::string>& Env = {}, const std::string& StdinFile = "/dev/null");

// Waits for a started program: its exit status, or 128 + signal.
int WaitForCli(pid_t Pid);

std::string CliPath();

// A command line the program rejects: exit status 2, nothing on stdout, and on
// stderr one line that names Culprit (the option, argument or value at fault)
// followed by the pointer to --help.
void ExpectUsageError(const TCliResult& R, const std::string& Culprit, const std::string& What);

} // namespace zorsd::testkit
