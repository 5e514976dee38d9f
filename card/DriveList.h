// The drive list: whole-disk block devices from sysfs (the root is a parameter
// so that tests feed a fixture tree), with label, size text and kind text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/Text.h"

namespace zorsd {

enum TDriveType : int {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

struct TDriveSource {
    std::string SysfsRoot = "/sys";
    std::string DevRoot = "/dev";
    std::string MountInfoPath = "/proc/self/mountinfo";
};

struct TDriveEntry {
    std::string DrivePath; // "/dev/sdb", or an image file's path
    std::string Name;      // kernel name ("sdb") or the image's file name
    std::string Label;     // volume label, empty when none
    int64_t Size = -1;     // bytes of the mounted file system, -1 when unknown
    int Kind = DRIVE_UNKNOWN;
    std::string Text; // "sdb: CARD (14.0 Гб) REMOVABLE"
};

std::string DriveSizeText(int64_t Size, const TFormatSettings& Fs); // "(14.0 Гб)" or ""
std::string DriveKindText(int Kind);                                // " REMOVABLE" or ""
std::string DriveEntryText(const std::string& Name, const std::string& Label, int64_t Size, int Kind,
                           const TFormatSettings& Fs);

// All whole-disk devices with a size, and readers without a card, in kernel
// name order. On the running system (the default roots) udisks2's word on
// removable drives overrides the sysfs rules where the daemon runs.
std::vector<TDriveEntry> EnumerateDrives(const TDriveSource& Source, const TFormatSettings& Fs);
// The entries the list shows: removable ones, or all when AllDrives.
std::vector<TDriveEntry> FilterDrives(const std::vector<TDriveEntry>& All, bool AllDrives);
// An entry for a card image file (kind REMOVABLE, no label, size -1).
TDriveEntry ImageDriveEntry(const std::string& Path, const TFormatSettings& Fs);

} // namespace zorsd
