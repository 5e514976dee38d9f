// The one reader of Linux sysfs: attribute files, the folders of block devices
// and their partitions, and the one rule for a card bus. The volume's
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

// A device on an mmc or usb bus is a card reader's, whatever its removable
// flag says (internal readers report 0): a folder of its real path below
// Root starts with "usb" or "mmc".
bool OnCardBus(const std::string& Root, const std::string& DeviceFolder);

} // namespace zorsd
