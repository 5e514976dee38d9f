// The close requests on POSIX: SIGTERM and SIGINT. The handler only writes a
// byte into a socket pair; the window thread reads it. A signal that comes
// before the window exists waits in the pair.
#include "app/CloseSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace zorsd {

namespace {

int SignalPipe[2] = {-1, -1};

void OnSignal(int) {
    const char Byte = 1;
    [[maybe_unused]] ssize_t Written = write(SignalPipe[1], &Byte, 1);
}

} // namespace

void CatchCloseSignals() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, SignalPipe) != 0) return;
    struct sigaction Action {};
    Action.sa_handler = OnSignal;
    sigemptyset(&Action.sa_mask);
    Action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &Action, nullptr);
    sigaction(SIGINT, &Action, nullptr);
}

void DeliverCloseSignals(QObject* Context, std::function<void()> Close) {
    if (SignalPipe[0] < 0) return;
    auto* Notifier = new QSocketNotifier(SignalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(Notifier, &QSocketNotifier::activated, Context, [Close = std::move(Close)] {
        char Bytes[16];
        while (read(SignalPipe[0], Bytes, sizeof Bytes) > 0) {}
        Close();
    });
}

} // namespace zorsd
