// Test aid: defines or removes a drive letter through Wine's mount manager,
// as Wine's own configuration does; the mount manager then broadcasts
// WM_DEVICECHANGE (a volume arrived, or removed) to the programs' windows.
// Usage: aid_mount_manager define R: /unix/folder | remove R:
// The request's layout is Wine's (its include/ddk/mountmgr.h), which the
// MinGW headers do not carry.
#include <windows.h>
#include <winioctl.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD MountManagerType = 'm';
constexpr DWORD DefineUnixDrive = CTL_CODE(MountManagerType, 32, METHOD_BUFFERED, FILE_READ_ACCESS | FILE_WRITE_ACCESS);

struct TUnixDrive {
    ULONG size;
    ULONG type;
    ULONG fs_type;
    DWORD serial;
    ULONGLONG unix_dev;
    WCHAR letter;
    USHORT mount_point_offset;
    USHORT device_offset;
    USHORT label_offset;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "define") == 0 && argc < 4)) {
        std::fprintf(stderr, "usage: aid_mount_manager define R: /unix/folder | remove R:\n");
        return 2;
    }
    const bool Define = std::strcmp(argv[1], "define") == 0;
    const std::string MountPoint = Define ? argv[3] : "";
    std::vector<char> Request(sizeof(TUnixDrive) + MountPoint.size() + 1, 0);
    auto* Drive = reinterpret_cast<TUnixDrive*>(Request.data());
    Drive->size = static_cast<ULONG>(Request.size());
    Drive->type = Define ? DRIVE_REMOVABLE : DRIVE_NO_ROOT_DIR; // as a card reader's
    Drive->letter = static_cast<WCHAR>(argv[2][0] | 0x20);
    if (Define) {
        Drive->mount_point_offset = sizeof(TUnixDrive);
        std::memcpy(Request.data() + sizeof(TUnixDrive), MountPoint.c_str(), MountPoint.size() + 1);
    }
    const HANDLE Manager = CreateFileW(L"\\\\.\\MountPointManager", GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (Manager == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "no mount manager: %lu\n", GetLastError());
        return 1;
    }
    DWORD Got = 0;
    const BOOL Done = DeviceIoControl(Manager, DefineUnixDrive, Request.data(), static_cast<DWORD>(Request.size()),
                                      nullptr, 0, &Got, nullptr);
    const DWORD Error = GetLastError();
    CloseHandle(Manager);
    if (!Done) {
        std::fprintf(stderr, "the mount manager refused: %lu\n", Error);
        return 1;
    }
    return 0;
}
