// The card image file on Windows: a sparse file of the image's full size
// (FSCTL_SET_SPARSE where the file system has them), written at 64-bit offsets.
#include "store/builder/ImageFile.h"

#include <cerrno>

#include "support/SystemWin32.h"

#include <winioctl.h>

namespace zorsd {

namespace {
// Handle holds the HANDLE's bits as intptr_t; -1, the closed value, has the same bits as
// INVALID_HANDLE_VALUE.
HANDLE HandleOf(intptr_t Handle) { return reinterpret_cast<HANDLE>(Handle); }
} // namespace

TImageFile::~TImageFile() { Close(); }

bool TImageFile::Create(const std::string& Path, uint64_t Size) {
    Close();
    // CREATE_ALWAYS empties an existing file; FILE_SHARE_READ still lets others read it while it
    // is written.
    const HANDLE H = CreateFileW(SystemPath(Path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return false;
    }
    Handle = reinterpret_cast<intptr_t>(H);
    DWORD Got = 0;
    DeviceIoControl(H, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &Got, nullptr); // FAT has none: the file is whole
    LARGE_INTEGER End;
    End.QuadPart = static_cast<LONGLONG>(Size);
    // Moving the pointer to Size and ending the file there sets its length; the pointer stays at
    // Size.
    if (!SetFilePointerEx(H, End, nullptr, FILE_BEGIN) || !SetEndOfFile(H)) {
        SetErrnoFromLastError();
        return false;
    }
    return true;
}

bool TImageFile::WriteAt(uint64_t Offset, const uint8_t* Data, size_t Size) {
    const HANDLE H = HandleOf(Handle);
    LARGE_INTEGER At;
    At.QuadPart = static_cast<LONGLONG>(Offset);
    // WriteFile writes at the current pointer, so it is set once here and then advances by each
    // write.
    if (Handle == -1 || !SetFilePointerEx(H, At, nullptr, FILE_BEGIN)) {
        if (Handle == -1)
            errno = EBADF;
        else
            SetErrnoFromLastError();
        return false;
    }
    while (Size > 0) {
        // WriteFile takes a DWORD count, so a larger size_t buffer goes in pieces of 0x40000000
        // bytes; 3 GiB becomes three writes.
        const DWORD Chunk = Size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(Size);
        DWORD Done = 0;
        if (!WriteFile(H, Data, Chunk, &Done, nullptr)) {
            SetErrnoFromLastError();
            return false;
        }
        // A write of zero bytes would loop forever, so it is reported as EIO.
        if (Done == 0) {
            errno = EIO;
            return false;
        }
        Data += Done;
        Size -= Done;
    }
    return true;
}

bool TImageFile::Close() {
    if (Handle == -1) return true;
    const HANDLE H = HandleOf(Handle);
    // Cleared before CloseHandle, so the destructor never closes the same handle again.
    Handle = -1;
    if (CloseHandle(H)) return true;
    SetErrnoFromLastError();
    return false;
}

bool CanWriteImageAt(const std::string& Path) {
    // OPEN_ALWAYS creates or opens without truncating, and sharing reads and writes lets a file
    // already opened elsewhere pass the test.
    const HANDLE Probe = CreateFileW(SystemPath(Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Probe == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return false;
    }
    CloseHandle(Probe);
    return true;
}

} // namespace zorsd
