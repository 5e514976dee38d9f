// The block device facts of the volume functions on Linux: sizes and flags
// from sysfs, the read-only state from the block ioctl.
#include "card/DiskSystem.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "card/Sysfs.h"

namespace zorsd {

namespace {
const char* const SysfsRoot = "/sys";
} // namespace

int MetadataOnlyOpenFlag() { return O_PATH; }

bool ReadBlockDeviceFacts(dev_t Device, TBlockDeviceFacts& Facts) {
    const std::string Folder = SysfsBlockFolder(SysfsRoot, major(Device), minor(Device));
    int64_t Sectors512 = 0;
    if (!SysfsNumber(Folder + "/size", Sectors512)) {
        errno = ENODEV;
        return false;
    }
    int64_t BlockSize = 512;
    if (!SysfsDiskNumber(Folder, "queue/logical_block_size", BlockSize) || BlockSize < 512 || BlockSize > UINT32_MAX)
        BlockSize = 512;
    Facts.Sectors512 = static_cast<uint64_t>(Sectors512);
    Facts.LogicalBlockSize = static_cast<uint32_t>(BlockSize);
    Facts.Removable = SysfsRemovableMedia(Folder);
    return true;
}

// Current kernels open a read-only block device for writing and refuse only the writes.
bool IsReadOnlyBlockDevice(int Descriptor) {
    int ReadOnly = 0;
    return ioctl(Descriptor, BLKROGET, &ReadOnly) == 0 && ReadOnly != 0;
}

} // namespace zorsd
