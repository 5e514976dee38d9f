// The volume functions over POSIX descriptors, geometry from Linux sysfs.
#include "card/Disk.h"
#include "card/UdisksLinux.h"

#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zorsd {

namespace {

// The descriptor a handle holds on this platform.
int DescriptorOf(THandle Handle) { return static_cast<int>(Handle); }

// The geometry that is reported for such media: 255 heads, 63 sectors per track.
constexpr uint32_t kTracksPerCylinder = 255;
constexpr uint32_t kSectorsPerTrack = 63;
constexpr uint64_t kSectorsPerCylinder = uint64_t{kTracksPerCylinder} * kSectorsPerTrack; // 16065

bool ReadNumberFile(const std::string& Path, uint64_t& Value) {
    std::ifstream In(Path);
    unsigned long long Number = 0;
    if (!(In >> Number)) return false;
    Value = Number;
    return true;
}

// A block device's sysfs folder, resolved so that a partition's parent (the
// whole disk, which holds queue/ and removable) is reachable as "..".
std::string SysfsFolderOf(dev_t Device) {
    const std::string Link =
        "/sys/dev/block/" + std::to_string(major(Device)) + ":" + std::to_string(minor(Device));
    char Resolved[PATH_MAX];
    if (!realpath(Link.c_str(), Resolved)) return Link;
    return Resolved;
}

// Reads Name from the device's folder, or from its parent for a partition.
bool ReadDeviceAttribute(const std::string& Folder, const std::string& Name, uint64_t& Value) {
    if (ReadNumberFile(Folder + "/" + Name, Value)) return true;
    const size_t Slash = Folder.rfind('/');
    return Slash != std::string::npos && ReadNumberFile(Folder.substr(0, Slash) + "/" + Name, Value);
}

bool BlockDeviceGeometry(dev_t Device, DISK_GEOMETRY& Geometry) {
    const std::string Folder = SysfsFolderOf(Device);
    uint64_t Sectors512 = 0;
    if (!ReadNumberFile(Folder + "/size", Sectors512)) {
        errno = ENODEV;
        return false;
    }
    uint64_t BlockSize = 512;
    if (!ReadDeviceAttribute(Folder, "queue/logical_block_size", BlockSize) || BlockSize < 512 ||
        BlockSize > UINT32_MAX)
        BlockSize = 512;
    uint64_t Removable = 0;
    ReadDeviceAttribute(Folder, "removable", Removable);
    const bool OnCardBus = Folder.find("/usb") != std::string::npos || Folder.find("/mmc") != std::string::npos;

    const uint64_t Sectors = Sectors512 * 512 / BlockSize;
    Geometry.Cylinders = static_cast<int64_t>(Sectors / kSectorsPerCylinder);
    Geometry.MediaType = (Removable == 1 || OnCardBus) ? RemovableMedia : FixedMedia;
    Geometry.TracksPerCylinder = kTracksPerCylinder;
    Geometry.SectorsPerTrack = kSectorsPerTrack;
    Geometry.BytesPerSector = static_cast<uint32_t>(BlockSize);
    return true;
}

} // namespace

THandle OpenVolume(const std::string& DrivePath, uint32_t Access) {
    int Flags = O_CLOEXEC;
    const bool Read = (Access & GENERIC_READ) != 0;
    const bool Write = (Access & GENERIC_WRITE) != 0;
    if (!Read && !Write) {
        Flags |= O_PATH; // metadata only: enough for the geometry
    } else {
        Flags |= (Read && Write) ? O_RDWR : Write ? O_WRONLY : O_RDONLY;
        struct stat St {};
        // Exclusive on a block device: the kernel refuses it while it is mounted.
        if (Write && stat(DrivePath.c_str(), &St) == 0 && S_ISBLK(St.st_mode)) Flags |= O_EXCL;
    }
    // O_NONBLOCK keeps a FIFO or a terminal named as the card from blocking
    // the open; only block devices and image files are cards.
    if (!(Flags & O_PATH)) Flags |= O_NONBLOCK;
    int Fd;
    do {
        Fd = open(DrivePath.c_str(), Flags);
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0 && (errno == EACCES || errno == EPERM) && !(Flags & O_PATH)) {
        // No rights on the node (an ordinary user): udisks2 may open it for us.
        struct stat St {};
        if (stat(DrivePath.c_str(), &St) == 0 && S_ISBLK(St.st_mode))
            Fd = udisks::OpenBlockDevice(DrivePath, Read, Write).Fd;
    }
    if (Fd < 0) return INVALID_HANDLE_VALUE;
    if (Flags & O_PATH) return Fd;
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
    return TransferSector(Handle, Index, Size, [&](off_t Offset) { return pread(DescriptorOf(Handle), Buffer, Size, Offset); });
}

uint32_t WriteSector(THandle Handle, uint32_t Index, const void* Buffer, uint32_t Size) {
    return TransferSector(Handle, Index, Size, [&](off_t Offset) { return pwrite(DescriptorOf(Handle), Buffer, Size, Offset); });
}

bool GetDriveGeometry(THandle Handle, DISK_GEOMETRY& Geometry) {
    if (Handle == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return false;
    }
    struct stat St {};
    if (fstat(DescriptorOf(Handle), &St) != 0) return false;
    if (S_ISBLK(St.st_mode)) return BlockDeviceGeometry(St.st_rdev, Geometry);
    if (S_ISREG(St.st_mode)) {
        // An image file stands for a card: its whole 16065-sector cylinders are used.
        Geometry.Cylinders = static_cast<int64_t>(static_cast<uint64_t>(St.st_size) / 512 / kSectorsPerCylinder);
        Geometry.MediaType = RemovableMedia;
        Geometry.TracksPerCylinder = kTracksPerCylinder;
        Geometry.SectorsPerTrack = kSectorsPerTrack;
        Geometry.BytesPerSector = 512;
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

// Current kernels open a read-only block device for writing and refuse only the writes.
bool IsReadOnlyVolume(THandle Handle) {
    struct stat St {};
    int ReadOnly = 0;
    return Handle != INVALID_HANDLE_VALUE && fstat(DescriptorOf(Handle), &St) == 0 && S_ISBLK(St.st_mode) &&
           ioctl(DescriptorOf(Handle), BLKROGET, &ReadOnly) == 0 && ReadOnly != 0;
}

void DropVolumeCache(THandle Handle) {
    if (Handle != INVALID_HANDLE_VALUE) posix_fadvise(DescriptorOf(Handle), 0, 0, POSIX_FADV_DONTNEED);
}

} // namespace zorsd
