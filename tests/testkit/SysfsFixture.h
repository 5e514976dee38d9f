// A fixture of the system trees the drive list reads: <root>/sys (block/ links
// into devices/), <root>/dev/disk/by-label and a mountinfo file.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card/DriveList.h"
#include "tests/testkit/TempDir.h"

namespace zorsd::testkit {

struct TFixtureDisk {
    std::string Name;       // "sdb"
    std::string DevicePath; // under sys/devices, ending in block/<Name>
    int64_t Size = 0;       // 512-byte units
    int Removable = 0;
    std::string Dev;                                             // "8:16"
    std::vector<std::pair<std::string, std::string>> Partitions; // (name, "8:17")
};

class TSysfsFixture {
public:
    explicit TSysfsFixture(const TempDir& Dir) : FRoot(Dir.Path()) {
        std::filesystem::create_directories(FRoot + "sys/block");
        std::filesystem::create_directories(FRoot + "dev/disk/by-label");
        Write(FRoot + "mountinfo", "");
    }

    // CardType: an mmc card's device/type ("SD", "MMC"), none when empty.
    void AddDisk(const TFixtureDisk& Disk, const std::string& CardType = "") {
        namespace fs = std::filesystem;
        const std::string Folder = FRoot + "sys/devices/" + Disk.DevicePath;
        fs::create_directories(Folder);
        Write(Folder + "/size", std::to_string(Disk.Size) + "\n");
        Write(Folder + "/removable", std::to_string(Disk.Removable) + "\n");
        Write(Folder + "/dev", Disk.Dev + "\n");
        for (const auto& [Part, Dev] : Disk.Partitions) {
            fs::create_directories(Folder + "/" + Part);
            Write(Folder + "/" + Part + "/partition", "1\n");
            Write(Folder + "/" + Part + "/dev", Dev + "\n");
        }
        if (!CardType.empty()) {
            // The card device holds block/<name>; the disk's "device" link leads to it.
            const std::string Card = Folder.substr(0, Folder.rfind("/block/"));
            Write(Card + "/type", CardType + "\n");
            fs::create_directory_symlink("../..", Folder + "/device");
        }
        // The kernel links block/<name> to ../devices/...; a relative link as there.
        fs::create_directory_symlink("../devices/" + Disk.DevicePath, FRoot + "sys/block/" + Disk.Name);
    }

    // EscapedName as udev writes it (a blank as "\x20"); Target a kernel name.
    void AddLabel(const std::string& EscapedName, const std::string& Target) {
        std::filesystem::create_symlink("../../" + Target, FRoot + "dev/disk/by-label/" + EscapedName);
    }

    // One mountinfo line for a file system of device Dev ("8:17") mounted at an
    // escaped mount point (a blank as "\040").
    void AddMount(const std::string& Dev, const std::string& EscapedMountPoint) {
        std::ofstream(FRoot + "mountinfo", std::ios::app)
            << "40 1 " << Dev << " / " << EscapedMountPoint << " rw,relatime shared:1 - vfat /dev/x rw\n";
    }

    TDriveSource Source() const { return {FRoot + "sys", FRoot + "dev", FRoot + "mountinfo"}; }
    const std::string& Root() const { return FRoot; }

private:
    static void Write(const std::string& Path, const std::string& Text) { std::ofstream(Path) << Text; }
    std::string FRoot;
};

// A machine with one of each kind of device: a card in a USB reader (sdb), an
// empty USB reader (sdc), a USB hard disk (sde, removable flag off), an SD card
// in an internal reader (mmcblk0, flag off as such readers report) and an eMMC.
inline void AddTypicalDisks(TSysfsFixture& F) {
    F.AddDisk({"sda",
               "pci0000:00/0000:00:1f.2/ata1/host0/target0:0:0/0:0:0:0/block/sda",
               500118192,
               0,
               "8:0",
               {{"sda1", "8:1"}, {"sda2", "8:2"}}});
    F.AddDisk({"sdb",
               "pci0000:00/0000:00:14.0/usb1/1-4/1-4:1.0/host6/target6:0:0/6:0:0:0/block/sdb",
               30253056,
               1,
               "8:16",
               {{"sdb1", "8:17"}}});
    F.AddDisk(
        {"sdc", "pci0000:00/0000:00:14.0/usb1/1-5/1-5:1.0/host7/target7:0:0/7:0:0:0/block/sdc", 0, 1, "8:32", {}});
    F.AddDisk({"sdd", "virtual/block/sdd", 7741440, 1, "8:48", {}});
    F.AddDisk({"sde",
               "pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host8/target8:0:0/8:0:0:0/block/sde",
               1953525168,
               0,
               "8:64",
               {{"sde1", "8:65"}}});
    F.AddDisk({"mmcblk0",
               "platform/soc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0",
               62333952,
               0,
               "179:0",
               {{"mmcblk0p1", "179:1"}}},
              "SD");
    F.AddDisk({"mmcblk1",
               "platform/soc/mmc_host/mmc1/mmc1:0001/block/mmcblk1",
               30535680,
               0,
               "179:32",
               {{"mmcblk1p1", "179:33"}}},
              "MMC");
    F.AddDisk({"nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1", 1000215216, 0, "259:0", {}});
    F.AddDisk({"sr0", "pci0000:00/0000:00:1f.2/ata2/host1/target1:0:0/1:0:0:0/block/sr0", 2097152, 1, "11:0", {}});
    F.AddDisk({"zram0", "virtual/block/zram0", 8388608, 0, "253:0", {}});
    F.AddDisk({"ram0", "virtual/block/ram0", 131072, 0, "1:0", {}});
    F.AddDisk({"nbd0", "virtual/block/nbd0", 2048, 0, "43:0", {}});
    F.AddDisk({"loop0", "virtual/block/loop0", 75264, 0, "7:0", {}});
    F.AddDisk({"loop1", "virtual/block/loop1", 0, 0, "7:1", {}});
}

} // namespace zorsd::testkit
