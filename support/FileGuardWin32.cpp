// File identity on Windows: the file's volume and index as the standard
// library reads them; devices are named as \\.\ paths or open as no disk file.
#include "support/FileGuard.h"

#include <filesystem>

#include "support/File.h"
#include "support/SystemWin32.h"

namespace zorsd {

bool SameFile(const std::string& A, const std::string& B) {
    if (A.empty() || B.empty()) return false;
    std::error_code Ec; // a missing file is no match
    return std::filesystem::equivalent(FsPath(A), FsPath(B), Ec) && !Ec;
}

bool IsDeviceOrPipe(const std::string& Path) {
    if (Path.empty()) return false;
    if (Path.rfind("\\\\.\\", 0) == 0 || Path.rfind("//./", 0) == 0) return true; // a volume, a pipe, a device
    const HANDLE H = CreateFileW(SystemPath(Path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (H == INVALID_HANDLE_VALUE) return false; // nothing there yet: a new file
    const DWORD Type = GetFileType(H);           // NUL, CON, COM1: a character device
    CloseHandle(H);
    return Type == FILE_TYPE_CHAR || Type == FILE_TYPE_PIPE;
}

} // namespace zorsd
