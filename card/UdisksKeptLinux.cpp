// The descriptors udisks2 gave this process, kept per device node, and the
// card lock over them. One mutex guards the list; it is never held during a
// call to the daemon, which may wait minutes for a person.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "card/UdisksLinux.h"
#include "support/Text.h"

namespace zorsd::udisks {

namespace {

struct TKept {
    long Id = 0;
    std::string Node;
    dev_t Device = 0;
    int Fd = -1;
    bool Write = false;     // the restore's exclusive descriptor, kept while locked
    int Holders = 0;        // locks held on it in this process
    bool Forgotten = false; // closed when its last lock ends
};

std::mutex Mutex;
std::vector<TKept> Kept; // guarded by Mutex
long LastId = 0;

// The refusal the last LockKept of this thread met, given again by the open
// that follows it (a cancelled password question is not asked twice).
struct TRefusal {
    std::string Node;
    bool Write = false;
    int Error = 0;
    std::string Words;
};
thread_local TRefusal LastRefusal;

dev_t DeviceOf(const std::string& Node) {
    struct stat St {};
    return stat(Node.c_str(), &St) == 0 && S_ISBLK(St.st_mode) ? St.st_rdev : 0;
}

dev_t DeviceOf(int Fd) {
    struct stat St {};
    return fstat(Fd, &St) == 0 && S_ISBLK(St.st_mode) ? St.st_rdev : 0;
}

// Mutex held. A kept descriptor of the device that Node names now (a card
// taken out and another device under the same name does not match).
TKept* Find(const std::string& Node, dev_t Device, bool Write) {
    for (TKept& K : Kept)
        if (!K.Forgotten && K.Node == Node && K.Device == Device && K.Device != 0 && K.Write == Write) return &K;
    return nullptr;
}

void CloseEntry(TKept& K) {
    if (K.Fd >= 0) close(K.Fd);
    K.Fd = -1;
}

// Mutex held.
void EraseClosed() {
    std::erase_if(Kept, [](const TKept& K) { return K.Fd < 0; });
}

void Remember(const std::string& Node, bool Write) {
    const int Error = errno;
    LastRefusal = {Node, Write, Error, Error == ErrorWithText ? SystemErrorText(ErrorWithText) : ""};
    errno = Error;
}

// The kept read descriptor of Node, asking udisks2 for one when none is kept;
// its Id, or 0 with Answer telling why.
long KeptReader(const std::string& Node, TOpenAnswer& Answer) {
    const dev_t Device = DeviceOf(Node);
    {
        const std::lock_guard<std::mutex> Lock(Mutex);
        if (TKept* K = Find(Node, Device, false)) return K->Id;
    }
    Answer = OpenBlockDevice(Node, true, false);
    if (Answer.Fd < 0) return 0;
    const int Fd = std::exchange(Answer.Fd, -1);
    const std::lock_guard<std::mutex> Lock(Mutex);
    if (TKept* K = Find(Node, Device, false)) { // another thread was given one meanwhile
        close(Fd);
        return K->Id;
    }
    Kept.push_back({++LastId, Node, DeviceOf(Fd), Fd, false, 0, false});
    return LastId;
}

} // namespace

TOpenAnswer OpenKept(const std::string& Node, bool Read, bool Write) {
    if (!LastRefusal.Node.empty()) {
        const TRefusal Refusal = std::exchange(LastRefusal, TRefusal{});
        if (Refusal.Node == Node && Refusal.Write == Write) {
            if (Refusal.Error == ErrorWithText)
                SetErrorWithText(Refusal.Words);
            else
                errno = Refusal.Error;
            return {-1, true};
        }
    }
    const dev_t Device = DeviceOf(Node);
    {
        const std::lock_guard<std::mutex> Lock(Mutex);
        // Reading may use the restore's descriptor (its read-back does).
        TKept* K = Find(Node, Device, true);
        if (!K && !Write) K = Find(Node, Device, false);
        if (K) return {fcntl(K->Fd, F_DUPFD_CLOEXEC, 3), true};
    }
    if (Write) return OpenBlockDevice(Node, Read, Write); // kept only while a lock holds it
    TOpenAnswer Answer;
    const long Id = KeptReader(Node, Answer);
    if (Id == 0) return Answer;
    const std::lock_guard<std::mutex> Lock(Mutex);
    for (const TKept& K : Kept)
        if (K.Id == Id && K.Fd >= 0) return {fcntl(K.Fd, F_DUPFD_CLOEXEC, 3), true};
    return {-1, true};
}

long LockKept(const std::string& Node, bool Exclusive, int WaitMs) {
    LastRefusal = {};
    long Id = 0;
    int Fd = -1;
    if (Exclusive) {
        const TOpenAnswer Answer = OpenBlockDevice(Node, true, true);
        if (Answer.Fd < 0) {
            if (Answer.Answered) Remember(Node, true);
            return 0;
        }
        Fd = Answer.Fd;
    } else {
        TOpenAnswer Answer;
        Id = KeptReader(Node, Answer);
        if (Id == 0) {
            if (Answer.Answered) Remember(Node, false);
            return 0;
        }
    }
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WaitMs);
    for (;;) {
        {
            const std::lock_guard<std::mutex> Lock(Mutex);
            if (Exclusive) {
                if (flock(Fd, LOCK_EX | LOCK_NB) == 0) {
                    Kept.push_back({++LastId, Node, DeviceOf(Fd), Fd, true, 1, false});
                    return LastId;
                }
            } else {
                const auto It = std::find_if(Kept.begin(), Kept.end(), [&](const TKept& K) { return K.Id == Id; });
                if (It == Kept.end() || It->Forgotten) return 0; // forgotten meanwhile: the open asks anew
                if (It->Holders > 0 || flock(It->Fd, LOCK_SH | LOCK_NB) == 0) {
                    ++It->Holders;
                    return Id;
                }
            }
        }
        if (errno != EWOULDBLOCK && errno != EINTR) break; // no locks here: go on unlocked
        if (std::chrono::steady_clock::now() >= Deadline) {
            if (Fd >= 0) close(Fd);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (Fd >= 0) close(Fd);
    return 0;
}

void UnlockKept(long Token) {
    if (Token <= 0) return;
    const std::lock_guard<std::mutex> Lock(Mutex);
    for (TKept& K : Kept) {
        if (K.Id != Token) continue;
        if (--K.Holders > 0) return;
        if (K.Write || K.Forgotten) {
            CloseEntry(K); // closing drops the lock
        } else {
            flock(K.Fd, LOCK_UN); // the descriptor stays kept for the next command
        }
    }
    EraseClosed();
}

void ForgetKept(const std::string& Keep) {
    const std::lock_guard<std::mutex> Lock(Mutex);
    for (TKept& K : Kept) {
        if (!Keep.empty() && K.Node == Keep) continue;
        if (K.Holders > 0)
            K.Forgotten = true;
        else
            CloseEntry(K);
    }
    EraseClosed();
}

} // namespace zorsd::udisks
