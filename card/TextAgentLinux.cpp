// On a terminal: when a card is opened through udisks2 and polkit
// wants a password but no agent of the desktop can ask it, a text agent
// (pkttyagent) is started for this process and the open is asked again, as
// udisksctl does. The agent asks on the terminal and ends with the program.
//
// The agent registers for this process, not as a fallback agent: polkit looks
// for a fallback only inside a login session, and a terminal without one (a
// console, ssh or su without logind, a container) would never be asked.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "card/TerminalAgent.h"
#include "card/UdisksLinux.h"

extern char** environ;

namespace zorsd {

namespace {

pid_t AgentPid = -1;

void StopTextAgent() {
    if (AgentPid <= 0) return;
    kill(AgentPid, SIGTERM);
    waitpid(AgentPid, nullptr, 0);
    AgentPid = -1;
}

// Starts pkttyagent for this process (its parent) and waits until it has
// registered (it closes the notify descriptor then) or has given up (127).
// The agent gets SIGTERM when this process dies, also by a signal (Ctrl+C
// reaches both, and the agent would stay): exit handlers do not run then.
bool StartTextAgent() {
    const char* Agent = "/usr/bin/pkttyagent";
    int Notify[2];
    if (AgentPid > 0 || access(Agent, X_OK) != 0 || pipe2(Notify, O_CLOEXEC) != 0) return false;
    constexpr int ChildNotifyFd = 3;
    std::string NotifyArg = std::to_string(ChildNotifyFd);
    std::string ProcessArg = std::to_string(getpid()); // polkit asks it for the calls of this process
    char* Argv[] = {const_cast<char*>(Agent), const_cast<char*>("--notify-fd"),
                    NotifyArg.data(),         const_cast<char*>("--process"),
                    ProcessArg.data(),        nullptr};
    const pid_t Parent = getpid();
    AgentPid = fork();
    if (AgentPid == 0) {
        // Only async-signal-safe calls until exec.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != Parent || dup2(Notify[1], ChildNotifyFd) < 0) _exit(127);
        execve(Agent, Argv, environ);
        _exit(127);
    }
    close(Notify[1]);
    char Byte;
    while (AgentPid > 0 && read(Notify[0], &Byte, 1) > 0) {}
    close(Notify[0]);
    if (AgentPid > 0 && waitpid(AgentPid, nullptr, WNOHANG) == AgentPid) AgentPid = -1; // could not register
    return AgentPid > 0;
}

} // namespace

void UseTerminalForPasswordQuestions() {
    std::atexit(StopTextAgent);
    udisks::SetAgentStarter(StartTextAgent);
}

} // namespace zorsd
