// Backup and restore on real block devices (loop devices; root only).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "store/FsImage.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/LoopDevice.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using testkit::ReadWholeFile;
using testkit::WriteWholeFile;

namespace {

std::string Numbered(uint32_t First, uint32_t Count, char Fill) {
    std::string Bytes(size_t{Count} * 512, Fill);
    for (uint32_t I = 0; I < Count; ++I)
        Bytes.replace(size_t{I} * 512, 8, "S" + std::to_string(1000000 + First + I).substr(0, 7));
    return Bytes;
}

class FsImageOnLoopDevice : public ::testing::Test {
protected:
    testkit::TempDir Dir;
    std::string Backing = Dir.File("card.bin");
    std::string Image = Dir.File("fs.zrs");
    std::vector<std::string> Lines;
    TDebugLog Log = [this](const std::string& L) { Lines.push_back(L); };

    void SetUp() override {
        if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "loop devices need root";
    }
};

} // namespace

// An image of 10 sectors does not fit a device of 5: refused before anything
// is written (it used to write sectors 1 to 4 and then fail at sector 5).
TEST_F(FsImageOnLoopDevice, RestoreOntoASmallerDeviceWritesNothing) {
    const auto Before = Numbered(0, 5, 'c');
    WriteWholeFile(Backing, Before);
    WriteWholeFile(Image, Numbered(500, 10, 'i'));
    testkit::TLoopDevice Loop(Backing);
    ZORSD_LOOP_OR_SKIP(Loop);

    const auto Outcome = WriteFileSystemImage(Loop.Path(), Image, Log);
    const std::string Text =
        "Образ файловой системы не помещается на SD карту: в файле 10 секторов, на карте 5: " + Image;
    EXPECT_EQ(Outcome.Kind, TImageOutcome::Error);
    EXPECT_EQ(Outcome.Text, Text);
    EXPECT_EQ(Lines, std::vector<std::string>{Text});
    EXPECT_EQ(testkit::ReadHead(Loop.Path(), 5 * 512), Before);
}

// The card behind a loop device is that device under any node, and the file
// the device is attached to: a backup into either is refused and the card
// keeps its recordings.
TEST_F(FsImageOnLoopDevice, BackupOntoTheCardBehindAnotherNameIsRefused) {
    std::string Card = Numbered(0, 200, 'c');
    const unsigned char Head[] = {'E', 'i', '6', '2', 1, 0, 20, 0, 0, 0};
    Card.replace(0, sizeof Head, reinterpret_cast<const char*>(Head), sizeof Head);
    WriteWholeFile(Backing, Card);
    testkit::TLoopDevice Loop(Backing);
    ZORSD_LOOP_OR_SKIP(Loop);
    struct stat Node {};
    ASSERT_EQ(::stat(Loop.Path().c_str(), &Node), 0);
    const std::string Twin = Dir.File("twin-node");
    ASSERT_EQ(::mknod(Twin.c_str(), S_IFBLK | 0600, Node.st_rdev), 0);
    ASSERT_EQ(::link(Backing.c_str(), Dir.File("backing-link.bin").c_str()), 0);

    struct Case {
        std::string Card, Target;
    };
    const Case Cases[] = {
        {Loop.Path(), Loop.Path()},                  // backup CARD CARD
        {Loop.Path(), Twin},                         // another node of the device
        {Loop.Path(), Backing},                      // the file under the device
        {Loop.Path(), Dir.File("backing-link.bin")}, // ... under another name
        {Twin, Backing},
        {Backing, Loop.Path()}, // the card file, backed up into its own loop device
    };
    for (const auto& C : Cases) {
        Lines.clear();
        const auto Outcome = ReadFileSystemImage(C.Card, C.Target, Log);
        EXPECT_EQ(Outcome.Kind, TImageOutcome::Error) << C.Card << " into " << C.Target;
        EXPECT_EQ(Outcome.Text, "Файл образа совпадает с картой: " + C.Target) << C.Card << " into " << C.Target;
        EXPECT_EQ(Lines, std::vector<std::string>{Outcome.Text});
    }
    EXPECT_EQ(testkit::ReadHead(Loop.Path(), Card.size()), Card);
    EXPECT_EQ(ReadWholeFile(Backing), Card);
}

// A block device named as the image is some other card or disk: the backup
// refuses it and writes nothing there (it used to copy the area over it).
TEST_F(FsImageOnLoopDevice, BackupOntoAnotherBlockDeviceIsRefused) {
    std::string Card = Numbered(0, 100, 'c');
    const unsigned char Head[] = {'E', 'i', '6', '2', 1, 0, 20, 0, 0, 0};
    Card.replace(0, sizeof Head, reinterpret_cast<const char*>(Head), sizeof Head);
    WriteWholeFile(Dir.File("card.img"), Card);
    const auto Other = Numbered(0, 100, 'r'); // recordings of another card
    WriteWholeFile(Backing, Other);
    testkit::TLoopDevice Loop(Backing);
    ZORSD_LOOP_OR_SKIP(Loop);

    const auto Outcome = ReadFileSystemImage(Dir.File("card.img"), Loop.Path(), Log);
    const std::string Text = "Файл образа не является обычным файлом (устройство или канал): " + Loop.Path();
    EXPECT_EQ(Outcome.Kind, TImageOutcome::Error);
    EXPECT_EQ(Outcome.Text, Text);
    EXPECT_EQ(Lines, std::vector<std::string>{Text});
    EXPECT_EQ(testkit::ReadHead(Loop.Path(), Other.size()), Other);
}

TEST_F(FsImageOnLoopDevice, RestoreThenBackupRoundTrip) {
    WriteWholeFile(Backing, Numbered(0, 6000, 'c'));
    // A real area: sector 0 with the signature and a table of 1 + 60 + 39 = 100 sectors.
    std::string Area = Numbered(300, 100, 'a');
    const unsigned char Head[] = {'E', 'i', '6', '2', 1, 0, 60, 0, 2, 0, 39, 0, 0xFF, 0xFF, 9, 0};
    Area.replace(0, sizeof Head, reinterpret_cast<const char*>(Head), sizeof Head);
    WriteWholeFile(Image, Area);
    {
        testkit::TLoopDevice Loop(Backing);
        ZORSD_LOOP_OR_SKIP(Loop);
        const auto Restored = WriteFileSystemImage(Loop.Path(), Image, Log);
        EXPECT_EQ(Restored.Kind, TImageOutcome::Info) << (Lines.empty() ? "" : Lines.front());
        EXPECT_EQ(Restored.Text, "Файловая система успешно записана");

        const std::string Copy = Dir.File("copy.zrs");
        const auto Backed = ReadFileSystemImage(Loop.Path(), Copy, Log);
        EXPECT_EQ(Backed.Kind, TImageOutcome::Info);
        EXPECT_EQ(ReadWholeFile(Copy), Area);
        EXPECT_TRUE(Lines.empty()) << Lines.front();
    }
    // Detached: the file under the device holds the area, the rest is untouched.
    const auto Card = ReadWholeFile(Backing);
    EXPECT_EQ(Card.substr(0, Area.size()), Area);
    EXPECT_EQ(Card.substr(Area.size()), Numbered(100, 5900, 'c'));
}

TEST_F(FsImageOnLoopDevice, ReadOnlyDeviceRefusesTheRestore) {
    const auto Before = Numbered(0, 50, 'c');
    WriteWholeFile(Backing, Before);
    WriteWholeFile(Image, Numbered(0, 10, 'i'));
    testkit::TLoopDevice Loop(Backing, "-r");
    ZORSD_LOOP_OR_SKIP(Loop);

    const auto Outcome = WriteFileSystemImage(Loop.Path(), Image, Log);
    EXPECT_EQ(Outcome.Kind, TImageOutcome::Error);
    EXPECT_EQ(Outcome.Text, "Не удалось открыть диск для записи...\nПричина: Read-only file system");
    EXPECT_EQ(Lines,
              (std::vector<std::string>{"Не удалось открыть диск для записи...", "Причина: Read-only file system"}));
    EXPECT_EQ(testkit::ReadHead(Loop.Path(), Before.size()), Before);
}

TEST_F(FsImageOnLoopDevice, MountedCardIsRefused) {
    WriteWholeFile(Backing, std::string(8 << 20, '\0'));
    WriteWholeFile(Image, Numbered(0, 10, 'i'));
    testkit::TLoopDevice Loop(Backing);
    ZORSD_LOOP_OR_SKIP(Loop);
    if (std::system(("mkfs.ext4 -q -F " + Loop.Path() + " >/dev/null 2>&1").c_str()) != 0)
        ZORSD_MACHINE_SKIP() << "mkfs.ext4 is not available";
    const std::string Mnt = Dir.File("mnt");
    ASSERT_EQ(::mkdir(Mnt.c_str(), 0700), 0);
    if (::mount(Loop.Path().c_str(), Mnt.c_str(), "ext4", 0, nullptr) != 0)
        ZORSD_MACHINE_SKIP() << "mounting is not permitted here";
    // The first 1024 bytes lie before the ext4 superblock: only the restore could change them.
    const auto BootArea = testkit::ReadHead(Loop.Path(), 1024);

    const auto Outcome = WriteFileSystemImage(Loop.Path(), Image, Log);
    const auto BootAreaAfter = testkit::ReadHead(Loop.Path(), 1024);
    ::umount(Mnt.c_str());
    EXPECT_EQ(Outcome.Kind, TImageOutcome::Error);
    EXPECT_EQ(Outcome.Text, "Не удалось открыть диск для записи...\nДиск занят: он смонтирован или открыт другой "
                            "программой (Device or resource busy)");
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0], "Не удалось открыть диск для записи...");
    EXPECT_EQ(Lines[1], "Диск занят: он смонтирован или открыт другой программой (Device or resource busy)");
    EXPECT_TRUE(BootAreaAfter == BootArea) << "the mounted card was written";
}
