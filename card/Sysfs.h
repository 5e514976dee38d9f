// The one reader of Linux sysfs: attribute files, the folders of block devices
// and their partitions, and the one rule for removable media. The volume's
// geometry and the drive list both ask here; the root is a parameter so that
// tests can give a fixture tree.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorsd {

// The first line of an attribute file; empty when there is none.
std::string SysfsLine(const std::string& Path);
// The number an attribute file starts with; false when there is none.
bool SysfsNumber(const std::string& Path, int64_t& Value);

// Kernel names of the block devices (Root/block), in name order.
std::vector<std::string> SysfsBlockDevices(const std::string& Root);
// Names of a disk's partitions (sub-folders holding a "partition" file), in name order.
std::vector<std::string> SysfsPartitions(const std::string& DeviceFolder);
// The folder of the block device with these numbers, resolved (Root/dev/block/MAJ:MIN
// when it cannot be), so that a partition's disk is its parent folder.
std::string SysfsBlockFolder(const std::string& Root, unsigned Major, unsigned Minor);
// Attribute Name of a device, or of its disk when the device is a partition
// (queue/ and removable belong to the disk).
bool SysfsDiskNumber(const std::string& DeviceFolder, const std::string& Name, int64_t& Value);

// Whether a disk (or the disk of a partition) holds removable media. An mmc
// device by its card type: an SD card is removable (internal readers report
// the removable flag 0), an eMMC ("MMC") is soldered in. Any other by its
// removable flag: card readers and sticks set it, a USB hard disk, an NVMe
// disk and a loop device do not; the bus a disk hangs on says nothing.
bool SysfsRemovableMedia(const std::string& DeviceFolder);

} // namespace zorsd
