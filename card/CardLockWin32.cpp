// The card lock over LockFileEx on a handle of its own. Windows locks are
// mandatory for the bytes they cover, so the lock takes one byte far beyond
// any card's end (locking past the end of a file is allowed): readers and the
// restore still move sectors through their own handles, and only ZorSD's
// commands, which ask for that byte, wait for each other. Locks belong to the
// handle, so two commands of one process keep apart as two processes do, and
// the lock ends with the handle (also when a process dies).
#include "card/CardLock.h"

#include <chrono>
#include <thread>

#include "card/VolumePathWin32.h"
#include "support/SystemWin32.h"

namespace zorsd {

namespace {
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF; // byte 2^63 - 2^32: beyond every card and image
}

TCardLock::TCardLock(const std::string& DrivePath, TMode Mode) {
    if (DrivePath.empty()) return;
    const HANDLE H = CreateFileW(VolumeSystemPath(DrivePath).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) return;
    if (GetFileType(H) != FILE_TYPE_DISK) {
        CloseHandle(H);
        return;
    }

    const DWORD Flags = (Mode == Exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0) | LOCKFILE_FAIL_IMMEDIATELY;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(CardLockWaitMs);
    for (;;) {
        OVERLAPPED At{};
        At.Offset = 0;
        At.OffsetHigh = kLockOffsetHigh;
        if (LockFileEx(H, Flags, 0, 1, 0, &At)) {
            FHandle = reinterpret_cast<THandle>(H);
            return;
        }
        // No locks here (a volume handle of some systems): go on unlocked.
        if (::GetLastError() != ERROR_LOCK_VIOLATION && ::GetLastError() != ERROR_IO_PENDING) break;
        if (std::chrono::steady_clock::now() >= Deadline) {
            FBusy = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    CloseHandle(H);
}

TCardLock::~TCardLock() {
    if (FHandle != -1) CloseHandle(reinterpret_cast<HANDLE>(FHandle)); // closing drops the lock
}

} // namespace zorsd
