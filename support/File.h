// TFile: a file handle wrapper whose every operation returns a success flag and
// records Failed, LastError (errno) and Transferred. Sizes and positions read
// back are the low 32 bits, as the stored formats (INI, WAV) never need more;
// a seek takes a 64-bit offset, so sectors of a card or its image past 2 GiB
// are reached where they are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace zorsd {

// Access, share and disposition values keep their Windows numbers so that
// callers read like the original open modes. Share modes cannot be enforced by
// POSIX open(); they are accepted and ignored (advisory only).
inline constexpr uint32_t GENERIC_READ = 0x80000000u;
inline constexpr uint32_t GENERIC_WRITE = 0x40000000u;
inline constexpr uint32_t FILE_SHARE_NONE = 0;
inline constexpr uint32_t FILE_SHARE_READ = 0x00000001u;
inline constexpr uint32_t FILE_SHARE_WRITE = 0x00000002u;
inline constexpr uint32_t CREATE_NEW = 1;
inline constexpr uint32_t CREATE_ALWAYS = 2;
inline constexpr uint32_t OPEN_EXISTING = 3;
inline constexpr uint32_t OPEN_ALWAYS = 4;
inline constexpr uint32_t TRUNCATE_EXISTING = 5;
inline constexpr uint32_t FILE_ATTRIBUTE_NORMAL = 0x00000080u;
inline constexpr uint32_t FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000u;

class TFile {
public:
    TFile() = default;
    TFile(const std::string& FileName, uint32_t Access, uint32_t ShareMode, uint32_t Disposition,
          uint32_t FlagsAndAttributes);
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool Open(const std::string& FileName, uint32_t Access, uint32_t ShareMode, uint32_t Disposition,
              uint32_t FlagsAndAttributes);
    bool Close();
    bool IsOpen() const;
    bool Write(const void* Buffer, uint32_t Count);
    bool Read(void* Buffer, uint32_t Count);
    bool SeekFromStart(int64_t Offset);
    uint32_t Position();
    uint32_t Size();
    bool ReadLine(char* Buffer, uint32_t Capacity);

    intptr_t Handle = -1;     // file descriptor (a HANDLE on Win32); -1 while no file is open
    bool Failed = false;      // whether the last reporting operation failed
    uint32_t LastError = 0;   // errno of the last failure
    uint32_t Transferred = 0; // bytes moved by the last Read or Write
};

// std::filesystem paths of the program's UTF-8 texts and back: the plain
// std::string conversions use the system's narrow code page on Windows.
std::filesystem::path FsPath(const std::string& Utf8);
std::string Utf8Of(const std::filesystem::path& Path);

// A byte that this system's file names cannot hold, or that we keep out of
// them anyway: the folder separators and control characters (on Windows also
// : * ? " < > |). Names made from card data replace them.
bool ForbiddenInFileName(unsigned char C);
// Name inside Folder, joined with the separator the folder is written with
// ('/' on POSIX; on Windows '\\' unless the folder uses only '/'), none added
// after a folder that ends with one.
std::string PathInFolder(const std::string& Folder, const std::string& Name);

// Small file-system helpers used where the design deletes, tests or copies files.
bool FileExists(const std::string& Path);
bool DirectoryExists(const std::string& Path);
bool IsSpecialFile(const std::string& Path); // exists and is no regular file: folder, FIFO, device
bool DeleteFileAt(const std::string& Path);  // files and links only; a missing file is false
bool CopyFileOver(const std::string& From, const std::string& To); // replaces To
// Creates an empty file of a new name, Prefix and six more characters, in
// Folder (which ends with '/'); its path, or empty on failure (errno).
std::string CreateTemporaryFile(const std::string& Folder, const std::string& Prefix);
// The same for a folder, open to its owner only; its path ends with '/'.
std::string CreateTemporaryFolder(const std::string& Folder, const std::string& Prefix);
// Writes Bytes to a temporary file in Path's folder and renames it over Path:
// Path ends up with the new bytes whole or, on any failure, as it was.
bool ReplaceFileWith(const std::string& Path, const std::string& Bytes);
// Gives the complete file From the name To in one step (its bytes on the disk
// first, the mode of the file it replaces or that of a new file): To ends up
// as From or, on failure, as it was. A device node, FIFO or folder at To is
// never replaced (EEXIST). From stays on failure; the caller removes it.
bool MoveFileOver(const std::string& From, const std::string& To);

} // namespace zorsd
