// TFile and the file helpers over Win32 file handles (CreateFile and friends).
// Paths are UTF-8 and go to the wide calls; failures leave their Win32 code in
// errno's space (support/SystemWin32.h).
#include "support/File.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include "support/SystemWin32.h"
#include "support/Text.h"

namespace zorsd {

namespace {

HANDLE HandleOf(intptr_t Handle) { return reinterpret_cast<HANDLE>(Handle); }

constexpr uint32_t BadPosition = 0xFFFFFFFFu;

DWORD AttributesOf(const std::string& Path) {
    return Path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(SystemPath(Path).c_str());
}

// Six characters that differ between calls and processes, for temporary names.
std::string UniqueSuffix() {
    static std::atomic<unsigned> Counter{0};
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    unsigned long long Seed = (static_cast<unsigned long long>(GetCurrentProcessId()) << 20) ^ GetTickCount64() ^
                              (static_cast<unsigned long long>(Counter++) * 2654435761u);
    std::string Out;
    for (int I = 0; I < 6; ++I) {
        Out += Letters[Seed % 36];
        Seed = Seed / 36 + 0x9E3779B97F4A7C15ull * (I + 1);
    }
    return Out;
}

// Writes all bytes to a handle; false with errno set on failure.
bool WriteAllTo(HANDLE File, const char* Data, size_t Size) {
    while (Size > 0) {
        DWORD Chunk = Size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(Size);
        DWORD Done = 0;
        if (!WriteFile(File, Data, Chunk, &Done, nullptr)) {
            SetErrnoFromLastError();
            return false;
        }
        if (Done == 0) {
            errno = ENOSPC;
            return false;
        }
        Data += Done;
        Size -= Done;
    }
    return true;
}

} // namespace

TFile::TFile(const std::string& FileName, uint32_t Access, uint32_t ShareMode, uint32_t Disposition,
             uint32_t FlagsAndAttributes) {
    Open(FileName, Access, ShareMode, Disposition, FlagsAndAttributes);
}

TFile::~TFile() { Close(); }

bool TFile::Open(const std::string& FileName, uint32_t Access, uint32_t ShareMode, uint32_t Disposition,
                 uint32_t FlagsAndAttributes) {
    if (IsOpen()) return false;
    LastError = 0;
    // The system enforces the share mode here; deleting and renaming stay allowed
    // as on POSIX, where a name can change under an open file.
    // A file opened for writing is never reached through a link or junction:
    // an elevated program must not write where another user's link points.
    // The link itself is opened, and refused.
    const bool Writes = (Access & (GENERIC_WRITE | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    const auto RefuseLink = [&] {
        Failed = true;
        SetErrorWithText("Файл является ссылкой, запись через ссылку не выполняется: " + FileName);
        LastError = static_cast<uint32_t>(errno);
        return false;
    };
    if (Writes) {
        const DWORD Attributes = AttributesOf(FileName);
        if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return RefuseLink();
        FlagsAndAttributes |= FILE_FLAG_OPEN_REPARSE_POINT; // a link put there meanwhile is not followed either
    }
    const HANDLE H = CreateFileW(SystemPath(FileName).c_str(), Access, ShareMode | FILE_SHARE_DELETE, nullptr,
                                 Disposition, FlagsAndAttributes, nullptr);
    Failed = H == INVALID_HANDLE_VALUE;
    if (Failed) {
        LastError = static_cast<uint32_t>(SetErrnoFromLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION Info{};
    if (Writes && GetFileInformationByHandle(H, &Info) && (Info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        CloseHandle(H);
        return RefuseLink();
    }
    Handle = reinterpret_cast<intptr_t>(H);
    return true;
}

bool TFile::Close() {
    if (!IsOpen()) return false;
    LastError = 0;
    Failed = !CloseHandle(HandleOf(Handle));
    if (Failed) LastError = static_cast<uint32_t>(SetErrnoFromLastError());
    Handle = -1;
    return !Failed;
}

bool TFile::IsOpen() const { return Handle != -1; }

namespace {
// The whole count in as many calls as the system needs, until it is done, the
// end of the file or an error.
template <typename TCall>
bool TransferAll(bool Ready, uint32_t Count, TCall Call, uint32_t& Transferred, uint32_t& LastError, bool& Failed) {
    Transferred = 0;
    if (!Ready) {
        Failed = true;
        return false;
    }
    LastError = 0;
    bool Error = false;
    while (Transferred < Count) {
        DWORD Done = 0;
        if (!Call(Transferred, Count - Transferred, Done)) {
            Error = GetLastError() != ERROR_HANDLE_EOF && GetLastError() != ERROR_BROKEN_PIPE;
            break;
        }
        if (Done == 0) break;
        Transferred += Done;
    }
    if (Error) LastError = static_cast<uint32_t>(SetErrnoFromLastError());
    Failed = Error || Transferred != Count;
    return !Failed;
}
} // namespace

bool TFile::Write(const void* Buffer, uint32_t Count) {
    const char* P = static_cast<const char*>(Buffer);
    return TransferAll(
        IsOpen() && Buffer != nullptr, Count,
        [&](uint32_t Done, uint32_t Left, DWORD& Moved) {
            return WriteFile(HandleOf(Handle), P + Done, Left, &Moved, nullptr) != 0;
        },
        Transferred, LastError, Failed);
}

bool TFile::Read(void* Buffer, uint32_t Count) {
    char* P = static_cast<char*>(Buffer);
    return TransferAll(
        IsOpen() && Buffer != nullptr, Count,
        [&](uint32_t Done, uint32_t Left, DWORD& Moved) {
            return ReadFile(HandleOf(Handle), P + Done, Left, &Moved, nullptr) != 0;
        },
        Transferred, LastError, Failed);
}

bool TFile::SeekFromStart(int64_t Offset) {
    if (!IsOpen()) {
        Failed = true;
        return false;
    }
    LastError = 0;
    LARGE_INTEGER To;
    To.QuadPart = Offset;
    Failed = !SetFilePointerEx(HandleOf(Handle), To, nullptr, FILE_BEGIN);
    if (Failed) LastError = static_cast<uint32_t>(SetErrnoFromLastError());
    return !Failed;
}

uint32_t TFile::Position() {
    if (!IsOpen()) return 0;
    LastError = 0;
    LARGE_INTEGER Zero{}, Now{};
    if (!SetFilePointerEx(HandleOf(Handle), Zero, &Now, FILE_CURRENT)) {
        Failed = true;
        LastError = static_cast<uint32_t>(SetErrnoFromLastError());
        return BadPosition;
    }
    const uint32_t Pos = static_cast<uint32_t>(Now.QuadPart);
    Failed = Pos == BadPosition;
    return Pos;
}

uint32_t TFile::Size() {
    if (!IsOpen()) return 0;
    Failed = false;
    LastError = 0;
    LARGE_INTEGER Bytes{};
    if (!GetFileSizeEx(HandleOf(Handle), &Bytes)) {
        Failed = true;
        LastError = static_cast<uint32_t>(SetErrnoFromLastError());
        return 0;
    }
    const uint32_t Size = static_cast<uint32_t>(Bytes.QuadPart);
    if (Size == BadPosition) {
        Failed = true;
        return 0;
    }
    return Size;
}

bool FileExists(const std::string& Path) {
    const DWORD A = AttributesOf(Path);
    return A != INVALID_FILE_ATTRIBUTES && !(A & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const std::string& Path) {
    const DWORD A = AttributesOf(Path);
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY);
}

// Folders, devices (\\.\E:, NUL) and other non-files.
bool IsSpecialFile(const std::string& Path) {
    if (Path.rfind("\\\\.\\", 0) == 0) return true;
    const DWORD A = AttributesOf(Path);
    return A != INVALID_FILE_ATTRIBUTES && (A & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

bool DeleteFileAt(const std::string& Path) {
    if (Path.empty() || IsSpecialFile(Path)) {
        errno = EPERM;
        return false;
    }
    if (DeleteFileW(SystemPath(Path).c_str())) return true;
    SetErrnoFromLastError();
    return false;
}

// The copy goes to a temporary file beside the target and is moved over it,
// so an existing target is replaced whole or not at all.
bool ForbiddenInFileName(unsigned char C) {
    return C < 0x20 || C == 0x7F || (C < 0x80 && std::strchr("/\\:*?\"<>|", C) != nullptr);
}

std::string PathInFolder(const std::string& Folder, const std::string& Name) {
    if (!Folder.empty() && (Folder.back() == '\\' || Folder.back() == '/')) return Folder + Name;
    const bool SlashesOnly = Folder.find('/') != std::string::npos && Folder.find('\\') == std::string::npos;
    return Folder + (SlashesOnly ? '/' : '\\') + Name;
}

bool CopyFileOver(const std::string& From, const std::string& To) {
    if (From.empty() || To.empty()) return false;
    if (IsSpecialFile(To)) {
        errno = EEXIST;
        return false;
    }
    if (DirectoryExists(From)) {
        errno = EISDIR;
        return false;
    }
    const std::wstring Temp = SystemPath(To + "." + UniqueSuffix());
    if (!CopyFileW(SystemPath(From).c_str(), Temp.c_str(), TRUE)) {
        SetErrnoFromLastError();
        return false;
    }
    // A copy of a read-only file is an ordinary file.
    SetFileAttributesW(Temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (MoveFileExW(Temp.c_str(), SystemPath(To).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    SetErrnoFromLastError();
    const int Reason = errno;
    DeleteFileW(Temp.c_str());
    errno = Reason;
    return false;
}

std::string CreateTemporaryFile(const std::string& Folder, const std::string& Prefix) {
    for (int Try = 0; Try < 100; ++Try) {
        const std::string Path = Folder + Prefix + UniqueSuffix();
        const HANDLE H = CreateFileW(SystemPath(Path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (H != INVALID_HANDLE_VALUE) {
            CloseHandle(H);
            return Path;
        }
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    SetErrnoFromLastError();
    return "";
}

std::string CreateTemporaryFolder(const std::string& Folder, const std::string& Prefix) {
    for (int Try = 0; Try < 100; ++Try) {
        const std::string Path = Folder + Prefix + UniqueSuffix();
        if (CreateDirectoryW(SystemPath(Path).c_str(), nullptr)) return Path + "/";
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    SetErrnoFromLastError();
    return "";
}

bool ReplaceFileWith(const std::string& Path, const std::string& Bytes) {
    if (Path.empty() || IsSpecialFile(Path)) {
        errno = EEXIST;
        return false;
    }
    const std::wstring Temp = SystemPath(Path + "." + UniqueSuffix());
    const HANDLE Out = CreateFileW(Temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (Out == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return false;
    }
    // The new bytes must be on the disk before the name points at them.
    bool Ok = WriteAllTo(Out, Bytes.data(), Bytes.size());
    if (Ok && !FlushFileBuffers(Out)) {
        SetErrnoFromLastError();
        Ok = false;
    }
    const int Reason = errno;
    CloseHandle(Out);
    errno = Reason;
    if (Ok &&
        !MoveFileExW(Temp.c_str(), SystemPath(Path).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        SetErrnoFromLastError();
        Ok = false;
    }
    if (!Ok) {
        const int Kept = errno;
        DeleteFileW(Temp.c_str());
        errno = Kept;
    }
    return Ok;
}

bool MoveFileOver(const std::string& From, const std::string& To) {
    if (From.empty() || To.empty() || IsSpecialFile(To)) { // never over a device or folder
        errno = EEXIST;
        return false;
    }
    // The bytes must be on the disk before the name points at them.
    const HANDLE H = CreateFileW(SystemPath(From).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (H == INVALID_HANDLE_VALUE) {
        SetErrnoFromLastError();
        return false;
    }
    const bool Flushed = FlushFileBuffers(H) != 0;
    if (!Flushed) SetErrnoFromLastError();
    const int Reason = errno;
    CloseHandle(H);
    errno = Reason;
    if (!Flushed) return false;
    if (MoveFileExW(SystemPath(From).c_str(), SystemPath(To).c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    SetErrnoFromLastError();
    return false;
}

} // namespace zorsd
