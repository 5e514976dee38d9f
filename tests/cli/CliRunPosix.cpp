#include "tests/cli/CliRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "tests/testkit/TempDir.h"

extern char** environ;

namespace zorsd::testkit {

std::string CliPath() { return ZORSD_CLI_PATH; }

namespace {

std::string NameOf(const std::string& Entry) { return Entry.substr(0, Entry.find('=')); }

} // namespace

TCliResult RunCli(const std::vector<std::string>& Args, const std::vector<std::string>& Env) {
    TempDir Dir; // output goes to files, so neither stream can block the child
    const std::string OutPath = Dir.File("stdout"), ErrPath = Dir.File("stderr");

    std::vector<std::string> Entries = Env;
    bool OwnLocale = false;
    for (const auto& Own : Env) OwnLocale = OwnLocale || NameOf(Own) == "LC_ALL";
    if (!OwnLocale) Entries.push_back("LC_ALL=C");
    for (char** e = environ; *e; ++e) {
        const std::string Entry = *e;
        bool Overridden = NameOf(Entry) == "LANG" || NameOf(Entry) == "LANGUAGE";
        for (const auto& Own : Entries) Overridden = Overridden || NameOf(Own) == NameOf(Entry);
        if (!Overridden) Entries.push_back(Entry);
    }
    std::vector<char*> EnvP;
    for (auto& E : Entries) EnvP.push_back(E.data());
    EnvP.push_back(nullptr);

    std::vector<std::string> ArgStore = {CliPath()};
    ArgStore.insert(ArgStore.end(), Args.begin(), Args.end());
    std::vector<char*> ArgV;
    for (auto& A : ArgStore) ArgV.push_back(A.data());
    ArgV.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    TCliResult Result;
    pid_t Pid = 0;
    const int Spawned = posix_spawn(&Pid, ArgV[0], &Actions, nullptr, ArgV.data(), EnvP.data());
    posix_spawn_file_actions_destroy(&Actions);
    if (Spawned != 0) {
        Result.Err = "cannot start " + CliPath();
        return Result;
    }
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(Status)) Result.ExitCode = WEXITSTATUS(Status);
    else if (WIFSIGNALED(Status)) Result.ExitCode = 128 + WTERMSIG(Status);
    Result.Out = ReadWholeFile(OutPath);
    Result.Err = ReadWholeFile(ErrPath);
    return Result;
}

} // namespace zorsd::testkit
