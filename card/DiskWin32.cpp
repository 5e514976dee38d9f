// The volume functions over Win32 handles: a drive letter ("E:") is opened as
// the volume \\.\E:, anything else as a card image file. Sectors move through
// ReadFile/WriteFile after SetFilePointerEx; failures leave their Win32 code in
// errno's space (support/SystemWin32.h), which GetLastError returns.
#include "card/Disk.h"

#include <cerrno>
#include <cctype>
#include <vector>

#include "card/VolumePathWin32.h"
#include "support/SystemWin32.h"
#include "support/Text.h"

#include <winioctl.h>

namespace zorsd {

namespace {

HANDLE HandleOf(THandle Handle) { return reinterpret_cast<HANDLE>(Handle); }
constexpr THandle NoVolume = -1; // the core's invalid handle, the same bits as the system's

constexpr uint32_t kTracksPerCylinder = 255;
constexpr uint32_t kSectorsPerTrack = 63;
constexpr uint64_t kSectorsPerCylinder = uint64_t{kTracksPerCylinder} * kSectorsPerTrack; // 16065

// The geometry of a volume of Sectors sectors: its whole 16065-sector cylinders.
void FillGeometry(uint64_t Sectors, uint32_t BytesPerSector, bool Removable, zorsd::DISK_GEOMETRY& Geometry) {
    Geometry.Cylinders = static_cast<int64_t>(Sectors / kSectorsPerCylinder);
    Geometry.MediaType = Removable ? zorsd::RemovableMedia : zorsd::FixedMedia;
    Geometry.TracksPerCylinder = kTracksPerCylinder;
    Geometry.SectorsPerTrack = kSectorsPerTrack;
    Geometry.BytesPerSector = BytesPerSector;
}

// Sectors of a volume that tells its length neither by a control nor by its
// size (a raw device under Wine): the first sector that no longer reads, found
// by doubling and halving. The handle may lack read access (the geometry is
// asked without it), so a reading handle of its own is opened over it.
uint64_t SectorsByReading(HANDLE H) {
    const HANDLE R = ReOpenFile(H, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
    if (R == INVALID_HANDLE_VALUE) return 0;
    std::vector<uint8_t> Buffer(512);
    const auto Reads = [&](uint64_t Sector) {
        LARGE_INTEGER Offset;
        Offset.QuadPart = static_cast<LONGLONG>(Sector * 512);
        DWORD Done = 0;
        return SetFilePointerEx(R, Offset, nullptr, FILE_BEGIN) && ReadFile(R, Buffer.data(), 512, &Done, nullptr) &&
               Done == 512;
    };
    uint64_t Count = 0;
    if (Reads(0)) {
        uint64_t Good = 0, Bad = 1;
        while (Bad < (uint64_t{1} << 40) && Reads(Bad)) {
            Good = Bad;
            Bad *= 2;
        }
        while (Bad - Good > 1) {
            const uint64_t Middle = Good + (Bad - Good) / 2;
            (Reads(Middle) ? Good : Bad) = Middle;
        }
        Count = Good + 1;
    }
    CloseHandle(R);
    return Count;
}

} // namespace

// "E:", "e:\" and "\\.\E:" name the volume of drive E; other paths are files.
std::wstring VolumeSystemPath(const std::string& DrivePath) {
    std::string P = DrivePath;
    if (P.rfind("\\\\.\\", 0) == 0) return Widen(P);
    if ((P.size() == 2 || (P.size() == 3 && (P[2] == '\\' || P[2] == '/'))) &&
        std::isalpha(static_cast<unsigned char>(P[0])) && P[1] == ':')
        return L"\\\\.\\" + Widen(P.substr(0, 2));
    return SystemPath(P);
}

std::string VolumeOpenFailureText(const std::string& DrivePath, unsigned long Code) {
    std::string Text = SystemErrorText(Win32ErrorBase + static_cast<int>(Code));
    if (Code == ERROR_ACCESS_DENIED && VolumeSystemPath(DrivePath).rfind(L"\\\\.\\", 0) == 0)
        Text += ": диск открывается только с правами администратора, запустите программу из командной строки, "
                "открытой от имени администратора";
    return Text;
}

THandle OpenVolume(const std::string& DrivePath, uint32_t Access) {
    if (DrivePath.empty()) {
        errno = ENOENT;
        return NoVolume;
    }
    // Sharing as the system's disk tools do: others may read and write the
    // volume while it is open here; the card lock keeps ZorSD's own commands apart.
    const HANDLE H = CreateFileW(VolumeSystemPath(DrivePath).c_str(), Access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) {
        const DWORD Code = ::GetLastError();
        if (Code == ERROR_ACCESS_DENIED)
            SetErrorWithText(VolumeOpenFailureText(DrivePath, Code));
        else
            SetErrnoFromWin32(Code);
        return NoVolume;
    }
    // Only disks and files are cards (not a pipe or a console named as one).
    const DWORD Type = GetFileType(H);
    if (Access != 0 && Type != FILE_TYPE_DISK) {
        CloseHandle(H);
        SetErrnoFromWin32(ERROR_INVALID_FUNCTION);
        return NoVolume;
    }
    return reinterpret_cast<THandle>(H);
}

void CloseVolume(THandle Handle) {
    if (Handle == NoVolume) return;
    const int Saved = errno; // keep the reason of an earlier failure for the caller's log line
    CloseHandle(HandleOf(Handle));
    errno = Saved;
}

namespace {
// One transfer of a sector at index x size, a 64-bit offset; 0 at the end of
// the volume (errno untouched) or on an error (errno set).
template <typename TCall>
uint32_t TransferSector(THandle Handle, uint32_t Index, uint32_t Size, TCall Call) {
    if (Handle == NoVolume) {
        errno = EBADF;
        return 0;
    }
    LARGE_INTEGER Offset;
    Offset.QuadPart = static_cast<LONGLONG>(uint64_t{Index} * uint64_t{Size});
    if (!SetFilePointerEx(HandleOf(Handle), Offset, nullptr, FILE_BEGIN)) {
        SetErrnoFromLastError();
        return 0;
    }
    DWORD Done = 0;
    if (!Call(Done)) {
        const DWORD Code = ::GetLastError();
        if (Code != ERROR_HANDLE_EOF) SetErrnoFromWin32(Code);
        return 0;
    }
    return Done;
}
} // namespace

uint32_t ReadSector(THandle Handle, uint32_t Index, void* Buffer, uint32_t Size) {
    return TransferSector(Handle, Index, Size,
                          [&](DWORD& Done) { return ReadFile(HandleOf(Handle), Buffer, Size, &Done, nullptr) != 0; });
}

uint32_t WriteSector(THandle Handle, uint32_t Index, const void* Buffer, uint32_t Size) {
    return TransferSector(Handle, Index, Size,
                          [&](DWORD& Done) { return WriteFile(HandleOf(Handle), Buffer, Size, &Done, nullptr) != 0; });
}

bool GetDriveGeometry(THandle Handle, zorsd::DISK_GEOMETRY& Geometry) {
    if (Handle == NoVolume) {
        errno = EBADF;
        return false;
    }
    const HANDLE H = HandleOf(Handle);
    DWORD Got = 0;
    ::DISK_GEOMETRY Disk{};
    if (DeviceIoControl(H, IOCTL_DISK_GET_DRIVE_GEOMETRY, nullptr, 0, &Disk, sizeof Disk, &Got, nullptr)) {
        Geometry.Cylinders = Disk.Cylinders.QuadPart;
        Geometry.MediaType = Disk.MediaType == ::RemovableMedia ? zorsd::RemovableMedia
                             : Disk.MediaType == ::FixedMedia   ? zorsd::FixedMedia
                                                                : static_cast<int32_t>(Disk.MediaType);
        Geometry.TracksPerCylinder = Disk.TracksPerCylinder;
        Geometry.SectorsPerTrack = Disk.SectorsPerTrack;
        Geometry.BytesPerSector = Disk.BytesPerSector;
        return true;
    }
    // Where the control is not supported (Wine, some readers), the volume's
    // length stands for the card as for an image file.
    GET_LENGTH_INFORMATION Length{};
    if (DeviceIoControl(H, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0, &Length, sizeof Length, &Got, nullptr)) {
        FillGeometry(static_cast<uint64_t>(Length.Length.QuadPart) / 512, 512, true, Geometry);
        return true;
    }
    // An image file stands for a card: its whole 16065-sector cylinders are used.
    // A raw device under Wine says 0 here; its sectors are counted by reading.
    LARGE_INTEGER Size{};
    if (GetFileType(H) == FILE_TYPE_DISK && GetFileSizeEx(H, &Size)) {
        const uint64_t Sectors = Size.QuadPart > 0 ? static_cast<uint64_t>(Size.QuadPart) / 512 : SectorsByReading(H);
        FillGeometry(Sectors, 512, true, Geometry);
        return true;
    }
    SetErrnoFromWin32(ERROR_INVALID_FUNCTION); // neither a disk nor an image: no geometry to report
    return false;
}

int GetLastError() { return errno; }

int FlushVolume(THandle Handle) {
    if (Handle == NoVolume) return EBADF;
    if (FlushFileBuffers(HandleOf(Handle))) return 0;
    return SetErrnoFromLastError();
}

// A write-protected card (the switch of an SD card) opens for writing yet
// refuses every write; the disk tells so when asked.
bool IsReadOnlyVolume(THandle Handle) {
    if (Handle == NoVolume) return false;
    DWORD Got = 0;
    if (DeviceIoControl(HandleOf(Handle), IOCTL_DISK_IS_WRITABLE, nullptr, 0, nullptr, 0, &Got, nullptr)) return false;
    return ::GetLastError() == ERROR_WRITE_PROTECT;
}

bool GetVolumeBytes(THandle Handle, uint64_t& Bytes) {
    if (Handle == NoVolume) {
        errno = EBADF;
        return false;
    }
    const HANDLE H = HandleOf(Handle);
    // The length control wants read access, which a handle opened for the
    // restore lacks: it is asked on a reading handle of its own.
    const HANDLE R = ReOpenFile(H, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0);
    DWORD Got = 0;
    GET_LENGTH_INFORMATION Length{};
    const bool Told = DeviceIoControl(R != INVALID_HANDLE_VALUE ? R : H, IOCTL_DISK_GET_LENGTH_INFO, nullptr, 0,
                                      &Length, sizeof Length, &Got, nullptr) != 0;
    if (R != INVALID_HANDLE_VALUE) CloseHandle(R);
    if (Told) {
        Bytes = static_cast<uint64_t>(Length.Length.QuadPart);
        return true;
    }
    // An image file tells its size; a raw device under Wine says 0 there (or
    // nothing) and has its sectors counted by reading.
    LARGE_INTEGER Size{};
    if (GetFileSizeEx(H, &Size) && Size.QuadPart > 0) {
        Bytes = static_cast<uint64_t>(Size.QuadPart);
        return true;
    }
    Bytes = SectorsByReading(H) * 512;
    if (Bytes > 0) return true;
    SetErrnoFromWin32(ERROR_INVALID_FUNCTION);
    return false;
}

// Raw reads of a volume handle do not go through the system's file cache, so
// there is nothing to drop; an image file is read as any file.
void DropVolumeCache(THandle /*Handle*/) {}

// Windows opens the volume itself (an administrator's right), without a
// service that asks for passwords: nothing is kept, nothing waits for a person.
void ForgetOpenedCards(const std::string& /*KeepDrivePath*/) {}

void OpenVolumesWithoutQuestionsOnThisThread() {}

} // namespace zorsd
