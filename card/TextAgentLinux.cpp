// On a terminal: when a card is opened through udisks2 and polkit
// wants a password but no agent of the desktop can ask it, a text agent
// (pkttyagent) is started for this process and the open is asked again, as
// udisksctl does. The agent asks on the terminal and ends with the program.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
bool StartTextAgent() {
    const char* Agent = "/usr/bin/pkttyagent";
    int Notify[2];
    if (AgentPid > 0 || access(Agent, X_OK) != 0 || pipe2(Notify, O_CLOEXEC) != 0) return false;
    constexpr int ChildNotifyFd = 3;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Notify[1], ChildNotifyFd);
    std::string NotifyArg = std::to_string(ChildNotifyFd);
    char* Argv[] = {const_cast<char*>(Agent), const_cast<char*>("--notify-fd"), NotifyArg.data(),
                    const_cast<char*>("--fallback"), nullptr};
    if (posix_spawn(&AgentPid, Agent, &Actions, nullptr, Argv, environ) != 0) AgentPid = -1;
    posix_spawn_file_actions_destroy(&Actions);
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
