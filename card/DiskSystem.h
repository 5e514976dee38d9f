// What the POSIX volume functions (DiskPosix.cpp) ask of the system beneath
// them that POSIX does not say: the open flag for a handle without data
// rights and the facts of a block device. Linux answers from sysfs and its
// block ioctls (DiskLinux.cpp).
#pragma once

#include <sys/types.h>

#include <cstdint>

namespace zorsd {

// Added to the open flags for a handle that only asks for the geometry.
int MetadataOnlyOpenFlag();

struct TBlockDeviceFacts {
    uint64_t Sectors512 = 0; // size in 512-byte units, whatever the sector size
    uint32_t LogicalBlockSize = 512;
    bool Removable = false; // removable media (SysfsRemovableMedia)
};

// False with errno ENODEV when the system tells nothing about the device.
bool ReadBlockDeviceFacts(dev_t Device, TBlockDeviceFacts& Facts);
// True for a block device attached read-only (it may open for writing yet refuse every write).
bool IsReadOnlyBlockDevice(int Descriptor);

} // namespace zorsd
