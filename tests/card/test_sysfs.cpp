// The one sysfs reader: the folder of a device by its numbers, attributes of
// a partition's disk, and the removable-media rule the volume and the drive list share.
#include "card/Sysfs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

namespace fs = std::filesystem;
using testkit::TempDir;

// A sysfs tree under Root with one disk at DevicePath (below devices/) and its
// partition "<name>1", linked from dev/block by their numbers as the kernel does.
void AddDisk(const std::string& Root, const std::string& DevicePath, const std::string& Numbers,
             const std::string& PartNumbers) {
    const std::string Folder = Root + "devices/" + DevicePath;
    const std::string Name = fs::path(DevicePath).filename().string();
    fs::create_directories(Folder + "/queue");
    fs::create_directories(Folder + "/" + Name + "1");
    std::ofstream(Folder + "/size") << "4096\n";
    std::ofstream(Folder + "/removable") << "0\n";
    std::ofstream(Folder + "/queue/logical_block_size") << "4096\n";
    std::ofstream(Folder + "/" + Name + "1/partition") << "1\n";
    std::ofstream(Folder + "/" + Name + "1/size") << "2048\n";
    fs::create_directories(Root + "dev/block");
    fs::create_directory_symlink("../../devices/" + DevicePath, Root + "dev/block/" + Numbers);
    fs::create_directory_symlink("../../devices/" + DevicePath + "/" + Name + "1", Root + "dev/block/" + PartNumbers);
}

TEST(Sysfs, FolderByNumbersAndAttributesOfAPartitionsDisk) {
    TempDir Dir;
    const std::string Root = Dir.Path();
    AddDisk(Root, "pci0000:00/0000:00:14.0/usb1/1-4/host6/block/sdb", "8:0", "8:1");
    const std::string Disk = SysfsBlockFolder(Root, 8, 0);
    const std::string Part = SysfsBlockFolder(Root, 8, 1);
    EXPECT_EQ(Disk, fs::canonical(Root + "devices/pci0000:00/0000:00:14.0/usb1/1-4/host6/block/sdb").string());
    EXPECT_EQ(Part, Disk + "/sdb1");
    int64_t Value = 0;
    ASSERT_TRUE(SysfsNumber(Part + "/size", Value));
    EXPECT_EQ(Value, 2048); // the partition's own size
    ASSERT_TRUE(SysfsDiskNumber(Part, "queue/logical_block_size", Value));
    EXPECT_EQ(Value, 4096); // the disk's, as a partition has no queue/
    EXPECT_EQ(SysfsPartitions(Disk), std::vector<std::string>{"sdb1"});
    // Numbers of no device: the unresolved link, where nothing can be read.
    EXPECT_EQ(SysfsBlockFolder(Root, 9, 9), Root + "dev/block/9:9");
    EXPECT_FALSE(SysfsNumber(SysfsBlockFolder(Root, 9, 9) + "/size", Value));
}

TEST(Sysfs, RemovableMediaByCardTypeOrFlagNotByBus) {
    TempDir Dir;
    // A root whose own path has usb and mmc folders says nothing either.
    const std::string Root = Dir.File("usb-mmc/");
    AddDisk(Root, "pci0000:00/0000:00:14.0/usb1/1-4/host6/block/sdb", "8:0", "8:1");         // USB hard disk, flag 0
    AddDisk(Root, "pci0000:00/0000:00:14.0/usb1/1-5/host7/block/sdc", "8:32", "8:33");       // USB card reader
    AddDisk(Root, "platform/soc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", "179:0", "179:1");   // SD card, flag 0
    AddDisk(Root, "platform/soc/mmc_host/mmc1/mmc1:0001/block/mmcblk1", "179:32", "179:33"); // eMMC, flag 1
    AddDisk(Root, "pci0000:00/0000:00:1f.2/ata1/host0/block/sda", "8:16", "8:17");
    AddDisk(Root, "virtual/block/loop0", "7:0", "259:0");
    std::ofstream(SysfsBlockFolder(Root, 8, 32) + "/removable") << "1\n";
    std::ofstream(SysfsBlockFolder(Root, 179, 32) + "/removable") << "1\n";
    for (const auto& [Card, Type] : {std::pair{"mmc0:aaaa", "SD"}, std::pair{"mmc1:0001", "MMC"}}) {
        const std::string Host = std::string("mmc") + Card[3];
        const std::string CardFolder = Root + "devices/platform/soc/mmc_host/" + Host + "/" + Card;
        std::ofstream(CardFolder + "/type") << Type << "\n";
        const std::string Disk = std::string("mmcblk") + (Type == std::string("SD") ? "0" : "1");
        fs::create_directory_symlink("../..", CardFolder + "/block/" + Disk + "/device");
    }
    const struct {
        unsigned Major, Minor;
        bool Removable;
    } Cases[] = {
        {8, 0, false},  {8, 1, false},  {8, 32, true},    {8, 33, true}, // a partition answers for its disk
        {179, 0, true}, {179, 1, true}, {179, 32, false}, {8, 16, false},
        {7, 0, false},  {9, 9, false}, // no such device
    };
    for (const auto& C : Cases)
        EXPECT_EQ(SysfsRemovableMedia(SysfsBlockFolder(Root, C.Major, C.Minor)), C.Removable)
            << C.Major << ":" << C.Minor;
}

} // namespace
} // namespace zorsd
