/*
 * Reads sysfs through iostreams and std::filesystem, with error codes instead of exceptions. A
 * missing file reads as an empty line or as no number, and a missing folder lists nothing. Device
 * folders are resolved from their dev/block links, so a partition's disk is its parent folder,
 * which both SysfsDiskNumber and SysfsRemovableMedia rely on.
 */
#include "card/Sysfs.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace zorsd {

namespace fs = std::filesystem;

namespace {
// rfind starting at position 0 can match only at the start, which makes it a prefix test.
bool StartsWith(const std::string& Text, const char* Prefix) { return Text.rfind(Prefix, 0) == 0; }
} // namespace

std::string SysfsLine(const std::string& Path) {
    std::ifstream In(Path);
    std::string Line;
    std::getline(In, Line);
    return Line;
}

bool SysfsNumber(const std::string& Path, int64_t& Value) {
    std::ifstream In(Path);
    long long Number = 0;
    // A missing file, or one not starting with a number, leaves Value as it was.
    if (!(In >> Number)) return false;
    Value = Number;
    return true;
}

std::vector<std::string> SysfsBlockDevices(const std::string& Root) {
    std::vector<std::string> Names;
    std::error_code Ec;
    // On an error Ec is set and the loop runs zero times.
    for (const auto& Entry : fs::directory_iterator(fs::path(Root) / "block", Ec))
        Names.push_back(Entry.path().filename().string());
    std::sort(Names.begin(), Names.end());
    return Names;
}

std::vector<std::string> SysfsPartitions(const std::string& DeviceFolder) {
    std::vector<std::string> Parts;
    std::error_code Ec;
    for (const auto& Entry : fs::directory_iterator(DeviceFolder, Ec))
        if (fs::exists(Entry.path() / "partition", Ec)) Parts.push_back(Entry.path().filename().string());
    std::sort(Parts.begin(), Parts.end());
    return Parts;
}

std::string SysfsBlockFolder(const std::string& Root, unsigned Major, unsigned Minor) {
    const fs::path Link = fs::path(Root) / "dev" / "block" / (std::to_string(Major) + ":" + std::to_string(Minor));
    std::error_code Ec;
    // Without canonical, the parent of a partition's link would be dev/block rather than its disk.
    const fs::path Real = fs::canonical(Link, Ec);
    return Ec ? Link.string() : Real.string();
}

bool SysfsDiskNumber(const std::string& DeviceFolder, const std::string& Name, int64_t& Value) {
    if (SysfsNumber(DeviceFolder + "/" + Name, Value)) return true;
    // For example, with .../sdb/sdb1/diskseq absent, .../sdb/diskseq is read.
    const size_t Slash = DeviceFolder.rfind('/');
    return Slash != std::string::npos && SysfsNumber(DeviceFolder.substr(0, Slash) + "/" + Name, Value);
}

bool SysfsRemovableMedia(const std::string& DeviceFolder) {
    const fs::path Folder(DeviceFolder);
    const fs::path Disk = fs::exists(Folder / "partition") ? Folder.parent_path() : Folder;
    if (StartsWith(Disk.filename().string(), "mmcblk")) {
        const std::string CardType = SysfsLine((Disk / "device" / "type").string());
        if (CardType == "SD") return true;
        // A type other than SD, such as MMC, is not removable; an empty type falls through to the
        // flag.
        if (!CardType.empty()) return false;
    }
    int64_t Removable = 0;
    return SysfsNumber((Disk / "removable").string(), Removable) && Removable == 1;
}

} // namespace zorsd
