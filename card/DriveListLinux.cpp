// The drive list on Linux: whole-disk block devices under sysfs, labels from
// udev's by-label links, sizes of mounted file systems from mountinfo.
#include "card/DriveList.h"
#include "card/UdisksLinux.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "card/Sysfs.h"

namespace zorsd {

namespace fs = std::filesystem;

namespace {

bool StartsWith(const std::string& Text, const char* Prefix) { return Text.rfind(Prefix, 0) == 0; }

// udev writes unsafe label characters as \xNN (a blank is "\x20").
std::string DecodeUdevEscapes(const std::string& Name) {
    std::string Out;
    for (size_t i = 0; i < Name.size(); ++i) {
        if (Name[i] == '\\' && i + 3 < Name.size() && Name[i + 1] == 'x' &&
            std::isxdigit(static_cast<unsigned char>(Name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(Name[i + 3]))) {
            Out += static_cast<char>(std::stoi(Name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            Out += Name[i];
        }
    }
    return Out;
}

// mountinfo escapes blanks, tabs, newlines and backslashes in paths as \ooo.
std::string DecodeOctalEscapes(const std::string& Path) {
    std::string Out;
    for (size_t i = 0; i < Path.size(); ++i) {
        if (Path[i] == '\\' && i + 3 < Path.size() &&
            std::all_of(Path.begin() + static_cast<long>(i) + 1, Path.begin() + static_cast<long>(i) + 4,
                        [](char C) { return C >= '0' && C <= '7'; })) {
            Out += static_cast<char>(std::stoi(Path.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            Out += Path[i];
        }
    }
    return Out;
}

// The device itself followed by its partitions, in name order.
std::vector<std::string> DeviceAndPartitions(const fs::path& DeviceFolder, const std::string& Name) {
    std::vector<std::string> Names{Name};
    const std::vector<std::string> Parts = SysfsPartitions(DeviceFolder.string());
    Names.insert(Names.end(), Parts.begin(), Parts.end());
    return Names;
}

int DriveKindOf(const std::string& Name, const fs::path& DeviceFolder) {
    // Optical drives report the removable flag too; their kind wins.
    if (StartsWith(Name, "sr")) return DRIVE_CDROM;
    if (StartsWith(Name, "zram") || StartsWith(Name, "ram")) return DRIVE_RAMDISK;
    if (StartsWith(Name, "nbd")) return DRIVE_REMOTE;
    return SysfsRemovableMedia(DeviceFolder.string()) ? DRIVE_REMOVABLE : DRIVE_FIXED;
}

// Label of the device, else of its first labelled partition.
std::string LabelOf(const fs::path& ByLabel, const std::vector<std::string>& Names) {
    std::error_code Ec;
    std::vector<std::pair<std::string, std::string>> Found; // (device name, label)
    for (const auto& Entry : fs::directory_iterator(ByLabel, Ec)) {
        std::error_code LinkEc;
        const fs::path Target = fs::read_symlink(Entry.path(), LinkEc);
        if (LinkEc) continue;
        Found.emplace_back(Target.filename().string(), DecodeUdevEscapes(Entry.path().filename().string()));
    }
    std::sort(Found.begin(), Found.end());
    for (const auto& Name : Names)
        for (const auto& [Device, Label] : Found)
            if (Device == Name) return Label;
    return "";
}

struct TMount {
    std::string DevNumbers; // "8:17"
    std::string MountPoint;
};

std::vector<TMount> ReadMounts(const std::string& MountInfoPath) {
    std::vector<TMount> Mounts;
    std::ifstream In(MountInfoPath);
    std::string Line;
    while (std::getline(In, Line)) {
        std::istringstream Fields(Line);
        std::string Id, Parent, Numbers, Root, Point;
        if (Fields >> Id >> Parent >> Numbers >> Root >> Point) Mounts.push_back({Numbers, DecodeOctalEscapes(Point)});
    }
    return Mounts;
}

// Total bytes of the file system mounted from the device or one of its partitions, or -1.
int64_t MountedSizeOf(const fs::path& DeviceFolder, const std::vector<std::string>& Names,
                      const std::vector<TMount>& Mounts) {
    for (size_t i = 0; i < Names.size(); ++i) {
        const fs::path Folder = i == 0 ? DeviceFolder : DeviceFolder / Names[i];
        const std::string Numbers = SysfsLine((Folder / "dev").string());
        if (Numbers.empty()) continue;
        for (const auto& Mount : Mounts) {
            if (Mount.DevNumbers != Numbers) continue;
            struct statvfs Vfs {};
            if (statvfs(Mount.MountPoint.c_str(), &Vfs) == 0)
                return static_cast<int64_t>(static_cast<uint64_t>(Vfs.f_blocks) * Vfs.f_frsize);
        }
    }
    return -1;
}

// Removable or fixed as udisks2 says, where it says; other kinds stay.
void ApplyUdisksKinds(std::vector<TDriveEntry>& Drives, const TFormatSettings& Fs) {
    std::vector<std::string> Nodes;
    for (const auto& Drive : Drives) Nodes.push_back(Drive.DrivePath);
    const std::vector<int> Removable = udisks::RemovableDrives(Nodes);
    for (size_t i = 0; i < Drives.size(); ++i) {
        TDriveEntry& Drive = Drives[i];
        if (Removable[i] < 0 || (Drive.Kind != DRIVE_REMOVABLE && Drive.Kind != DRIVE_FIXED)) continue;
        Drive.Kind = Removable[i] ? DRIVE_REMOVABLE : DRIVE_FIXED;
        Drive.Text = DriveEntryText(Drive.Name, Drive.Label, Drive.Size, Drive.Kind, Fs);
    }
}

} // namespace

std::vector<TDriveEntry> EnumerateDrives(const TDriveSource& Source, const TFormatSettings& Fs) {
    const fs::path SysfsRoot = Source.SysfsRoot;
    const fs::path ByLabel = fs::path(Source.DevRoot) / "disk" / "by-label";
    const std::vector<TMount> Mounts = ReadMounts(Source.MountInfoPath);

    std::vector<TDriveEntry> Drives;
    for (const auto& Name : SysfsBlockDevices(Source.SysfsRoot)) {
        const fs::path Folder = SysfsRoot / "block" / Name;
        // A reader without a card (size 0, removable media) is listed as an empty
        // drive; other empty devices (unused loop devices) are not drives.
        int64_t Size = 0, Removable = 0;
        SysfsNumber((Folder / "size").string(), Size);
        SysfsNumber((Folder / "removable").string(), Removable);
        if (Size <= 0 && Removable != 1) continue;
        const std::vector<std::string> Names = DeviceAndPartitions(Folder, Name);
        TDriveEntry Drive;
        Drive.DrivePath = (fs::path(Source.DevRoot) / Name).string();
        Drive.Name = EscapeControlCharacters(Name);
        Drive.Label = EscapeControlCharacters(LabelOf(ByLabel, Names));
        Drive.Size = MountedSizeOf(Folder, Names, Mounts);
        Drive.Kind = DriveKindOf(Name, Folder);
        Drive.Text = DriveEntryText(Drive.Name, Drive.Label, Drive.Size, Drive.Kind, Fs);
        Drives.push_back(std::move(Drive));
    }
    // On the running system udisks2 knows the drives best (it also asks the
    // hardware); a fixture tree is read alone.
    if (Source.SysfsRoot == "/sys" && Source.DevRoot == "/dev") ApplyUdisksKinds(Drives, Fs);
    return Drives;
}

} // namespace zorsd
