#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "tests/testkit/TempDir.h"

extern char** environ;

namespace zorsd::testkit {

std::string CliPath() { return ZORSD_CLI_PATH; }

namespace {

std::string NameOf(const std::string& Entry) { return Entry.substr(0, Entry.find('=')); }

// The child's environment: ours with Env laid over it, LC_ALL=C unless Env
// sets LC_ALL, and no LANG or LANGUAGE that could outrank it.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& Env) {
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
    return Entries;
}

// Pointers into Strings, ended by a null pointer, as exec wants them.
std::vector<char*> PointersTo(std::vector<std::string>& Strings) {
    std::vector<char*> P;
    for (auto& S : Strings) P.push_back(S.data());
    P.push_back(nullptr);
    return P;
}

std::vector<std::string> CommandLine(const std::vector<std::string>& Args) {
    std::vector<std::string> Line = {CliPath()};
    Line.insert(Line.end(), Args.begin(), Args.end());
    return Line;
}

// A password prompt may be printed before the asking program turns the
// echo off, and turning it off flushes what was typed: an answer is typed
// once the echo is off (10 s at most; a program that keeps it on gets it then).
void WaitForEchoOff(int Master) {
    for (int Tries = 0; Tries < 1000; ++Tries) {
        termios Mode{};
        if (tcgetattr(Master, &Mode) != 0 || !(Mode.c_lflag & ECHO)) return;
        usleep(10000);
    }
}

} // namespace

int WaitForCli(pid_t Pid) {
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0)
        if (errno != EINTR) return -1;
    if (WIFEXITED(Status)) return WEXITSTATUS(Status);
    return WIFSIGNALED(Status) ? 128 + WTERMSIG(Status) : -1;
}

pid_t StartCli(const std::vector<std::string>& Args, const std::string& OutPath, const std::string& ErrPath,
               const std::vector<std::string>& Env, const std::string& StdinFile) {
    std::vector<std::string> EnvStore = ChildEnvironment(Env), ArgStore = CommandLine(Args);
    const std::vector<char*> EnvP = PointersTo(EnvStore), ArgV = PointersTo(ArgStore);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDIN_FILENO, StdinFile.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&Actions, STDERR_FILENO, ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t Pid = -1;
    if (posix_spawn(&Pid, ArgV[0], &Actions, nullptr, ArgV.data(), EnvP.data()) != 0) Pid = -1;
    posix_spawn_file_actions_destroy(&Actions);
    return Pid;
}

TCliResult RunCli(const std::vector<std::string>& Args, const std::vector<std::string>& Env,
                  const std::string& StdinFile) {
    TempDir Dir; // output goes to files, so neither stream can block the child
    const std::string OutPath = Dir.File("stdout"), ErrPath = Dir.File("stderr");
    TCliResult Result;
    const pid_t Pid = StartCli(Args, OutPath, ErrPath, Env, StdinFile);
    if (Pid < 0) {
        Result.Err = "cannot start " + CliPath();
        return Result;
    }
    Result.ExitCode = WaitForCli(Pid);
    Result.Out = ReadWholeFile(OutPath);
    Result.Err = ReadWholeFile(ErrPath);
    return Result;
}

namespace {

// The program on a pseudo-terminal: Started runs once it is there (to type
// ahead), Read after each piece of output, until the program closes the
// terminal or prints nothing for QuietMs; then it is killed if it still runs.
TCliResult RunOnTerminal(const std::vector<std::string>& Args, const std::vector<std::string>& Env, int QuietMs,
                         const std::function<void(int Master)>& Started,
                         const std::function<void(int Master, const std::string& Out)>& Read) {
    // Built before the fork: the child only execs.
    std::vector<std::string> EnvStore = ChildEnvironment(Env), ArgStore = CommandLine(Args);
    const std::vector<char*> EnvP = PointersTo(EnvStore), ArgV = PointersTo(ArgStore);
    TCliResult Result;
    int Master = -1;
    const pid_t Pid = forkpty(&Master, nullptr, nullptr, nullptr);
    if (Pid < 0) return Result;
    if (Pid == 0) {
        execve(ArgV[0], ArgV.data(), EnvP.data());
        _exit(127);
    }
    if (Started) Started(Master);
    char Buf[512];
    for (;;) {
        pollfd Fd{Master, POLLIN, 0};
        if (poll(&Fd, 1, QuietMs) != 1) break;
        const ssize_t N = read(Master, Buf, sizeof Buf);
        if (N <= 0) break;
        Result.Out.append(Buf, static_cast<size_t>(N));
        if (Read) Read(Master, Result.Out);
    }
    kill(Pid, SIGKILL); // only when it hangs; an ended program is a zombie until waited for
    Result.ExitCode = WaitForCli(Pid);
    close(Master);
    return Result;
}

} // namespace

TCliResult RunCliAnswering(const std::vector<std::string>& Args, const std::string& Prompt,
                           const std::vector<std::string>& Answers, const std::vector<std::string>& Env, int QuietMs) {
    size_t Answered = 0, Seen = 0; // questions answered; output looked at for the prompt
    return RunOnTerminal(Args, Env, QuietMs, {}, [&](int Master, const std::string& Out) {
        for (size_t At; (At = Out.find(Prompt, Seen)) != std::string::npos; Seen = At + Prompt.size()) {
            const std::string Answer = Answered < Answers.size() ? Answers[Answered] : "\x03";
            ++Answered;
            WaitForEchoOff(Master);
            (void)!write(Master, Answer.data(), Answer.size());
        }
    });
}

TCliResult RunCliOnTerminal(const std::vector<std::string>& Args, const std::string& Typed,
                            const std::vector<std::string>& Env, int QuietMs) {
    // The line discipline holds the answer until the program reads its line.
    return RunOnTerminal(Args, Env, QuietMs, [&Typed](int Master) { (void)!write(Master, Typed.data(), Typed.size()); },
                         {});
}

} // namespace zorsd::testkit
