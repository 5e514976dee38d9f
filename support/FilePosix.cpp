// TFile and the file helpers over POSIX descriptors.
#include "support/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace zorsd {

namespace {

int DescriptorOf(intptr_t Handle) { return static_cast<int>(Handle); } // the descriptor a TFile holds

constexpr uint32_t BadPosition = 0xFFFFFFFFu;

int OpenFlags(uint32_t Access, uint32_t Disposition) {
    int flags = O_CLOEXEC;
    const bool read = (Access & GENERIC_READ) != 0;
    const bool write = (Access & GENERIC_WRITE) != 0;
    if (read && write)
        flags |= O_RDWR;
    else if (write)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (Disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    case OPEN_EXISTING:
    default: break;
    }
    return flags;
}

} // namespace

TFile::TFile(const std::string& FileName, uint32_t Access, uint32_t ShareMode, uint32_t Disposition,
             uint32_t FlagsAndAttributes) {
    Open(FileName, Access, ShareMode, Disposition, FlagsAndAttributes);
}

TFile::~TFile() { Close(); }

bool TFile::Open(const std::string& FileName, uint32_t Access, uint32_t /*ShareMode*/, uint32_t Disposition,
                 uint32_t /*FlagsAndAttributes*/) {
    if (IsOpen()) return false;
    LastError = 0;
    // O_NONBLOCK keeps a FIFO from blocking the open (one for writing without a
    // reader fails with ENXIO instead); transfers block again as usual.
    int fd;
    do {
        fd = ::open(FileName.c_str(), OpenFlags(Access, Disposition) | O_NONBLOCK, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (fd >= 0) {
        // A folder is not a file: refuse it as the system's own file open would.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            ::close(fd);
            fd = -1;
            errno = EISDIR;
        }
    }
    Failed = fd < 0;
    if (Failed) {
        LastError = static_cast<uint32_t>(errno);
        return false;
    }
    Handle = fd;
    return true;
}

bool TFile::Close() {
    if (!IsOpen()) return false;
    LastError = 0;
    Failed = ::close(DescriptorOf(Handle)) != 0;
    if (Failed) LastError = static_cast<uint32_t>(errno);
    Handle = -1;
    return !Failed;
}

bool TFile::IsOpen() const { return Handle >= 0; }

// One logical call for the whole count: the loop only resumes what the kernel
// split (signals, pipe-sized chunks), so a short count still means end of file
// or an error, as for a single system call on a regular file.
namespace {
// One read or write of the whole count: repeated while the kernel moves part
// of it, until the count is done, the end of the file or an error.
template <typename TCall>
bool TransferAll(bool Ready, uint32_t Count, TCall Call, uint32_t& Transferred, uint32_t& LastError, bool& Failed) {
    Transferred = 0;
    if (!Ready) {
        Failed = true;
        return false;
    }
    LastError = 0;
    bool error = false;
    while (Transferred < Count) {
        ssize_t n = Call(Transferred, Count - Transferred);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = n < 0;
            break;
        }
        Transferred += static_cast<uint32_t>(n);
    }
    if (error) LastError = static_cast<uint32_t>(errno);
    Failed = error || Transferred != Count;
    return !Failed;
}
} // namespace

bool TFile::Write(const void* Buffer, uint32_t Count) {
    const char* p = static_cast<const char*>(Buffer);
    return TransferAll(
        IsOpen() && Buffer != nullptr, Count,
        [&](uint32_t Done, uint32_t Left) { return ::write(DescriptorOf(Handle), p + Done, Left); }, Transferred,
        LastError, Failed);
}

bool TFile::Read(void* Buffer, uint32_t Count) {
    char* p = static_cast<char*>(Buffer);
    return TransferAll(
        IsOpen() && Buffer != nullptr, Count,
        [&](uint32_t Done, uint32_t Left) { return ::read(DescriptorOf(Handle), p + Done, Left); }, Transferred,
        LastError, Failed);
}

bool TFile::SeekFromStart(int64_t Offset) {
    if (!IsOpen()) {
        Failed = true;
        return false;
    }
    LastError = 0;
    off_t r = ::lseek(DescriptorOf(Handle), static_cast<off_t>(Offset), SEEK_SET);
    Failed = r < 0;
    if (Failed) LastError = static_cast<uint32_t>(errno);
    return !Failed;
}

uint32_t TFile::Position() {
    if (!IsOpen()) return 0;
    LastError = 0;
    off_t r = ::lseek(DescriptorOf(Handle), 0, SEEK_CUR);
    if (r < 0) {
        Failed = true;
        LastError = static_cast<uint32_t>(errno);
        return BadPosition;
    }
    uint32_t pos = static_cast<uint32_t>(r);
    Failed = pos == BadPosition;
    return pos;
}

uint32_t TFile::Size() {
    if (!IsOpen()) return 0;
    Failed = false;
    LastError = 0;
    struct stat st {};
    if (::fstat(DescriptorOf(Handle), &st) != 0) {
        Failed = true;
        LastError = static_cast<uint32_t>(errno);
        return 0;
    }
    uint32_t size = static_cast<uint32_t>(st.st_size);
    if (size == BadPosition) {
        Failed = true;
        return 0;
    }
    return size;
}

bool FileExists(const std::string& Path) {
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const std::string& Path) {
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSpecialFile(const std::string& Path) {
    struct stat st {};
    return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

// Only files and links are deleted: a save or backup aimed at /dev/null, a
// device node or a FIFO must not remove that node from the system.
bool DeleteFileAt(const std::string& Path) {
    struct stat st {};
    if (Path.empty() || ::lstat(Path.c_str(), &st) != 0) return false;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        errno = EPERM;
        return false;
    }
    return ::unlink(Path.c_str()) == 0;
}

// The copy goes to a temporary file beside the target and is renamed over it,
// so an existing target is replaced whole or not at all.
bool ForbiddenInFileName(unsigned char C) { return C == '/' || C < 0x20 || C == 0x7F; }

std::string PathInFolder(const std::string& Folder, const std::string& Name) {
    return Folder.empty() || Folder.back() != '/' ? Folder + '/' + Name : Folder + Name;
}

bool CopyFileOver(const std::string& From, const std::string& To) {
    if (From.empty() || To.empty()) return false;
    if (IsSpecialFile(To)) { // never rename over a device node, FIFO or folder
        errno = EEXIST;
        return false;
    }
    int in = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        return false;
    }
    std::string temp = To + ".XXXXXX";
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) {
        ::close(in);
        return false;
    }
    std::vector<char> buf(1 << 16);
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(in, buf.data(), buf.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0) break;
        ssize_t done = 0;
        while (done < n) {
            ssize_t w = ::write(out, buf.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    // mkostemp makes the file private; a copied recording is an ordinary file.
    ::fchmod(out, 0644);
    if (::close(out) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), To.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

std::string CreateTemporaryFile(const std::string& Folder, const std::string& Prefix) {
    std::string Path = Folder + Prefix + "XXXXXX";
    const int fd = ::mkostemp(Path.data(), O_CLOEXEC);
    if (fd < 0) return "";
    ::close(fd);
    return Path;
}

std::string CreateTemporaryFolder(const std::string& Folder, const std::string& Prefix) {
    std::string Path = Folder + Prefix + "XXXXXX";
    if (!::mkdtemp(Path.data())) return "";
    return Path + "/";
}

bool ReplaceFileWith(const std::string& Path, const std::string& Bytes) {
    if (Path.empty() || IsSpecialFile(Path)) { // never rename over a device node, FIFO or folder
        errno = EEXIST;
        return false;
    }
    struct stat old {};
    const mode_t mode = ::stat(Path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    std::string temp = Path + ".XXXXXX";
    int out = ::mkostemp(temp.data(), O_CLOEXEC);
    if (out < 0) return false;
    bool ok = true;
    size_t done = 0;
    while (ok && done < Bytes.size()) {
        ssize_t w = ::write(out, Bytes.data() + done, Bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = ENOSPC;
            ok = false;
            break;
        }
        done += static_cast<size_t>(w);
    }
    // The new bytes must be on the disk before the name points at them.
    if (ok) ok = ::fchmod(out, mode) == 0 && ::fsync(out) == 0;
    if (::close(out) != 0) ok = false;
    if (ok && ::rename(temp.c_str(), Path.c_str()) != 0) ok = false;
    if (!ok) {
        const int reason = errno;
        ::unlink(temp.c_str());
        errno = reason;
    }
    return ok;
}

bool MoveFileOver(const std::string& From, const std::string& To) {
    if (From.empty() || To.empty() || IsSpecialFile(To)) { // never over a device node, FIFO or folder
        errno = EEXIST;
        return false;
    }
    struct stat old {};
    const mode_t mode = ::stat(To.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    // The bytes must be on the disk before the name points at them.
    const int fd = ::open(From.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return ok && ::rename(From.c_str(), To.c_str()) == 0;
}

} // namespace zorsd
