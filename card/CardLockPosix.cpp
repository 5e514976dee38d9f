// The card lock over flock(2) on a descriptor of its own: flock locks belong
// to the open file, so two commands of one process keep apart as two
// processes do, and the lock ends with the descriptor (also when a process dies).
// Without rights on the node the lock is taken on udisks2's descriptor.
#include "card/CardLock.h"
#include "card/UdisksLinux.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace zorsd {

TCardLock::TCardLock(const std::string& DrivePath, TMode Mode) {
    // Read access is enough for either lock; O_NONBLOCK keeps a FIFO from blocking.
    int Fd;
    do {
        Fd = open(DrivePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0) {
        struct stat St {};
        if ((errno == EACCES || errno == EPERM) && stat(DrivePath.c_str(), &St) == 0 && S_ISBLK(St.st_mode)) {
            // No rights on the node: the lock goes on what udisks2 gives.
            FKeptToken = udisks::LockKept(DrivePath, Mode == Exclusive, CardLockWaitMs);
            FBusy = FKeptToken < 0;
        }
        return;
    }
    struct stat St {};
    if (fstat(Fd, &St) != 0 || !(S_ISBLK(St.st_mode) || S_ISREG(St.st_mode))) {
        close(Fd);
        return;
    }

    const int Operation = (Mode == Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CardLockWaitMs);
    for (;;) {
        if (flock(Fd, Operation) == 0) {
            FHandle = Fd;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break; // no locks here (some network file systems): go on unlocked
        if (std::chrono::steady_clock::now() >= Deadline) {
            FBusy = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    close(Fd);
}

TCardLock::~TCardLock() {
    if (FHandle != INVALID_HANDLE_VALUE) close(static_cast<int>(FHandle)); // closing drops the lock
    udisks::UnlockKept(FKeptToken);
}

} // namespace zorsd
