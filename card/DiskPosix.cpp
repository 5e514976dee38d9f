// The volume functions over POSIX descriptors; what a block device is (its
// size, its kind, whether it is read-only) comes from DiskSystem.h.
#include "card/Disk.h"
#include "card/UdisksLinux.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "card/DiskSystem.h"

namespace zorsd {

namespace {

// The descriptor a handle holds on this platform.
int DescriptorOf(THandle Handle) { return static_cast<int>(Handle); }

// The geometry that is reported for such media: 255 heads, 63 sectors per track.
constexpr uint32_t kTracksPerCylinder = 255;
constexpr uint32_t kSectorsPerTrack = 63;
constexpr uint64_t kSectorsPerCylinder = uint64_t{kTracksPerCylinder} * kSectorsPerTrack; // 16065

// The geometry of a volume of Sectors sectors: its whole 16065-sector cylinders.
void FillGeometry(uint64_t Sectors, uint32_t BytesPerSector, bool Removable, DISK_GEOMETRY& Geometry) {
    Geometry.Cylinders = static_cast<int64_t>(Sectors / kSectorsPerCylinder);
    Geometry.MediaType = Removable ? RemovableMedia : FixedMedia;
    Geometry.TracksPerCylinder = kTracksPerCylinder;
    Geometry.SectorsPerTrack = kSectorsPerTrack;
    Geometry.BytesPerSector = BytesPerSector;
}

} // namespace

THandle OpenVolume(const std::string& DrivePath, uint32_t Access) {
    int Flags = O_CLOEXEC;
    const bool Read = (Access & GENERIC_READ) != 0;
    const bool Write = (Access & GENERIC_WRITE) != 0;
    const bool MetadataOnly = !Read && !Write;
    if (MetadataOnly) {
        Flags |= MetadataOnlyOpenFlag(); // metadata only: enough for the geometry
    } else {
        Flags |= (Read && Write) ? O_RDWR : Write ? O_WRONLY : O_RDONLY;
        struct stat St {};
        // Exclusive on a block device: the kernel refuses it while it is mounted.
        if (Write && stat(DrivePath.c_str(), &St) == 0 && S_ISBLK(St.st_mode)) Flags |= O_EXCL;
    }
    // O_NONBLOCK keeps a FIFO or a terminal named as the card from blocking
    // the open; only block devices and image files are cards.
    if (!MetadataOnly) Flags |= O_NONBLOCK;
    int Fd;
    do {
        Fd = open(DrivePath.c_str(), Flags);
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0 && (errno == EACCES || errno == EPERM) && !(Flags & O_PATH)) {
        // No rights on the node (an ordinary user): udisks2 may open it for us.
        struct stat St {};
        if (stat(DrivePath.c_str(), &St) == 0 && S_ISBLK(St.st_mode)) Fd = udisks::OpenKept(DrivePath, Read, Write).Fd;
    }
    if (Fd < 0) return INVALID_HANDLE_VALUE;
    if (MetadataOnly) return Fd;
    struct stat St {};
    if (fstat(Fd, &St) != 0 || !(S_ISBLK(St.st_mode) || S_ISREG(St.st_mode))) {
        close(Fd);
        errno = ENOTBLK;
        return INVALID_HANDLE_VALUE;
    }
    fcntl(Fd, F_SETFL, fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    return Fd;
}

void CloseVolume(THandle Handle) {
    if (Handle == INVALID_HANDLE_VALUE) return;
    const int Saved = errno; // keep the reason of an earlier failure for the caller's log line
    close(DescriptorOf(Handle));
    errno = Saved;
}

namespace {
// One pread or pwrite of a sector at index x size, a 64-bit offset.
template <typename TCall>
uint32_t TransferSector(THandle Handle, uint32_t Index, uint32_t Size, TCall Call) {
    if (Handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return 0;
    }
    const off_t Offset = static_cast<off_t>(uint64_t{Index} * uint64_t{Size});
    ssize_t Done;
    do {
        Done = Call(Offset);
    } while (Done < 0 && errno == EINTR);
    return Done > 0 ? static_cast<uint32_t>(Done) : 0;
}
} // namespace

uint32_t ReadSector(THandle Handle, uint32_t Index, void* Buffer, uint32_t Size) {
    return TransferSector(Handle, Index, Size,
                          [&](off_t Offset) { return pread(DescriptorOf(Handle), Buffer, Size, Offset); });
}

uint32_t WriteSector(THandle Handle, uint32_t Index, const void* Buffer, uint32_t Size) {
    return TransferSector(Handle, Index, Size,
                          [&](off_t Offset) { return pwrite(DescriptorOf(Handle), Buffer, Size, Offset); });
}

bool GetDriveGeometry(THandle Handle, DISK_GEOMETRY& Geometry) {
    if (Handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    struct stat St {};
    if (fstat(DescriptorOf(Handle), &St) != 0) return false;
    if (S_ISBLK(St.st_mode)) {
        TBlockDeviceFacts Facts;
        if (!ReadBlockDeviceFacts(St.st_rdev, Facts)) return false;
        FillGeometry(Facts.Sectors512 * 512 / Facts.LogicalBlockSize, Facts.LogicalBlockSize, Facts.Removable,
                     Geometry);
        return true;
    }
    if (S_ISREG(St.st_mode)) {
        // An image file stands for a card: its whole 16065-sector cylinders are used.
        FillGeometry(static_cast<uint64_t>(St.st_size) / 512, 512, true, Geometry);
        return true;
    }
    errno = ENOTTY; // neither a disk nor an image: no geometry to report
    return false;
}

int GetLastError() { return errno; }

// Buffered writes to a block device surface their errors only when flushed.
int FlushVolume(THandle Handle) {
    if (Handle == INVALID_HANDLE_VALUE) return EBADF;
    while (fsync(DescriptorOf(Handle)) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

bool IsReadOnlyVolume(THandle Handle) {
    struct stat St {};
    return Handle != INVALID_HANDLE_VALUE && fstat(DescriptorOf(Handle), &St) == 0 && S_ISBLK(St.st_mode) &&
           IsReadOnlyBlockDevice(DescriptorOf(Handle));
}

bool GetVolumeBytes(THandle Handle, uint64_t& Bytes) {
    struct stat St {};
    if (Handle == INVALID_HANDLE_VALUE || fstat(DescriptorOf(Handle), &St) != 0) {
        if (Handle == INVALID_HANDLE_VALUE) errno = EBADF;
        return false;
    }
    if (S_ISREG(St.st_mode)) {
        Bytes = static_cast<uint64_t>(St.st_size);
        return true;
    }
    if (!S_ISBLK(St.st_mode)) {
        errno = ENOTTY;
        return false;
    }
    // A block device's end is its capacity; transfers use pread/pwrite, so the
    // descriptor's position does not matter.
    const off_t End = lseek(DescriptorOf(Handle), 0, SEEK_END);
    if (End < 0) return false;
    Bytes = static_cast<uint64_t>(End);
    return true;
}

void DropVolumeCache(THandle Handle) {
    if (Handle != INVALID_HANDLE_VALUE) posix_fadvise(DescriptorOf(Handle), 0, 0, POSIX_FADV_DONTNEED);
}

void ForgetOpenedCards(const std::string& KeepDrivePath) { udisks::ForgetKept(KeepDrivePath); }

void OpenVolumesWithoutQuestionsOnThisThread() { udisks::NoQuestionsOnThisThread(); }

} // namespace zorsd
