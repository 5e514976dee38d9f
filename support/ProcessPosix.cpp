/*
 * Runs another program through posix_spawnp, which searches PATH, with the child's standard
 * streams opened on /dev/null. It passes the arguments unchanged and waits for the child to end.
 * The other functions are thin wrappers over isatty and argv.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace zorsd {

bool RunProgramQuietly(const std::vector<std::string>& Arguments) {
    if (Arguments.empty()) return false;
    posix_spawn_file_actions_t Actions;
    if (posix_spawn_file_actions_init(&Actions) != 0) return false;
    posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Copies[0] also gives posix_spawnp the name to search for.
    std::vector<std::string> Copies = Arguments; // the vector argv wants writable strings
    std::vector<char*> Argv;
    for (std::string& A : Copies) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    pid_t Pid = 0;
    const int Rc = posix_spawnp(&Pid, Copies[0].c_str(), &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    if (Rc != 0) return false;
    int Status = 0;
    // A signal arriving during the wait only retries the wait, so the child is never left unreaped
    // on EINTR.
    while (waitpid(Pid, &Status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    // A child killed by a signal has no exit status and counts as a failure.
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) != 0; }

std::vector<std::string> ProgramArguments(int Argc, char** Argv) { return std::vector<std::string>(Argv, Argv + Argc); }

void UseUtf8Terminal() {}

} // namespace zorsd
