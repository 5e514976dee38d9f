/*
 * Tests how the drive list is built and shown. It covers the size text, the one-line entry made
 * from name, label, size and kind, and the enumeration of disks from a fake sys, dev and mountinfo
 * tree that the fixture builds under a temporary directory. It also covers the filter for the
 * shown list, and the entry made for an image file. The enumeration tests call EnumerateDrives on
 * the fixture's Source and compare names, kinds, texts, device paths, labels and sizes. Sizes of
 * mounted file systems are checked against statvfs of the real directory, since the test cannot
 * choose them.
 */
#include "card/DriveList.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>

#include "tests/testkit/SysfsFixture.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using testkit::TempDir;
using testkit::TSysfsFixture;

// Returns the total size, f_blocks times f_frsize, or -2 when statvfs fails; -2 can never match
// the -1 that entries use for an unknown size, so a failed call cannot pass by accident.
int64_t FileSystemSize(const std::string& Path) {
    struct statvfs Vfs {};
    if (statvfs(Path.c_str(), &Vfs) != 0) return -2;
    return static_cast<int64_t>(Vfs.f_blocks) * static_cast<int64_t>(Vfs.f_frsize);
}

// The size text of a file system the test cannot choose: the integer quotient
// in the largest unit the size reaches, with ".0".
std::string SizeTextOf(int64_t Size) {
    const auto Text = [](int64_t Quotient, const char* Unit) {
        return "(" + std::to_string(Quotient) + ".0 " + Unit + ")";
    };
    // Right shifts truncate: 15032385536 + 1073741823 is 14 GiB plus just under 1 GiB, and >> 30
    // gives 14, so the text is "(14.0 Гб)"; 1610612736 (1.5 GiB) likewise shows as 1.0.
    if (Size >= (int64_t{1} << 30)) return Text(Size >> 30, "Гб");
    if (Size >= (int64_t{1} << 20)) return Text(Size >> 20, "Мб");
    // Sizes from 1 to 1023 bytes give "(0.0 Кб)"; zero and negative sizes give no text at all.
    return Size > 0 ? Text(Size >> 10, "Кб") : "";
}

// The cases sit on each side of the 2^20 and 2^30 boundaries, and 2^42 checks that a size above 32
// bits stays exact.
TEST(DriveSizeText, IntegerQuotientsInTheUnitOfTheSize) {
    const struct {
        int64_t Size;
        const char* Text;
    } Cases[] = {
        {-1, ""},
        {0, ""},
        {1, "(0.0 Кб)"},
        {500 * 1024, "(500.0 Кб)"},
        {1048575, "(1023.0 Кб)"},
        {1048576, "(1.0 Мб)"},
        {1073741823, "(1023.0 Мб)"},
        {1073741824, "(1.0 Гб)"},
        {1610612736, "(1.0 Гб)"},
        {15032385536 + 1073741823, "(14.0 Гб)"},
        {int64_t{1} << 42, "(4096.0 Гб)"},
    };
    const TFormatSettings Fs;
    // The size is streamed on failure so a failing case can be told apart.
    for (const auto& C : Cases) EXPECT_EQ(DriveSizeText(C.Size, Fs), C.Text) << C.Size;
    // Only the separator changes: the comma takes the place of the point in the same text.
    TFormatSettings Comma;
    Comma.DecimalSeparator = ",";
    EXPECT_EQ(DriveSizeText(15032385536, Comma), "(14,0 Гб)");
}

// The entry is "name: label size kind" joined by single spaces. An empty label and an empty size
// therefore leave three spaces before the kind, and a kind that is not one of the named constants
// (7, -1) leaves the kind empty.
TEST(DriveEntryText, NameLabelSizeAndKind) {
    const TFormatSettings Fs;
    const struct {
        const char* Label;
        int64_t Size;
        int Kind;
        const char* Text;
    } Cases[] = {
        {"CARD", 15032385536, DRIVE_REMOVABLE, "sdb: CARD (14.0 Гб) REMOVABLE"},
        {"", -1, DRIVE_REMOVABLE, "sdb:   REMOVABLE"},
        {"", 0, DRIVE_FIXED, "sdb:   FIXED"},
        {"DATA", 2048, DRIVE_UNKNOWN, "sdb: DATA (2.0 Кб) UNKNOWN"},
        {"", -1, DRIVE_NO_ROOT_DIR, "sdb:   NO_ROOT_DIR"},
        {"", -1, DRIVE_REMOTE, "sdb:   REMOTE"},
        {"", -1, DRIVE_CDROM, "sdb:   CDROM"},
        {"", -1, DRIVE_RAMDISK, "sdb:   RAMDISK"},
        {"", -1, 7, "sdb:  "},
        {"", -1, -1, "sdb:  "},
    };
    for (const auto& C : Cases) EXPECT_EQ(DriveEntryText("sdb", C.Label, C.Size, C.Kind, Fs), C.Text) << C.Text;
}

TEST(EnumerateDrives, KindsFromFlagsCardTypesAndNamesListingEmptyReaders) {
    TempDir Dir;
    TSysfsFixture Fixture(Dir);
    testkit::AddTypicalDisks(Fixture);
    // Default format settings, so sizes would use a point as the separator.
    const auto Drives = EnumerateDrives(Fixture.Source(), TFormatSettings{});

    // The bus a disk hangs on says nothing: a USB hard disk (sde) is fixed, an
    // SD card in an internal reader (flag 0) removable, an eMMC fixed. The
    // empty reader sdc is listed; the unused loop1 is not. Nothing is mounted
    // or labelled, so each entry is the name, two empty fields and the kind.
    const std::vector<std::tuple<std::string, int, std::string>> Expected = {
        {"loop0", DRIVE_FIXED, "loop0:   FIXED"},     {"mmcblk0", DRIVE_REMOVABLE, "mmcblk0:   REMOVABLE"},
        {"mmcblk1", DRIVE_FIXED, "mmcblk1:   FIXED"}, {"nbd0", DRIVE_REMOTE, "nbd0:   REMOTE"},
        {"nvme0n1", DRIVE_FIXED, "nvme0n1:   FIXED"}, {"ram0", DRIVE_RAMDISK, "ram0:   RAMDISK"},
        {"sda", DRIVE_FIXED, "sda:   FIXED"},         {"sdb", DRIVE_REMOVABLE, "sdb:   REMOVABLE"},
        {"sdc", DRIVE_REMOVABLE, "sdc:   REMOVABLE"}, {"sdd", DRIVE_REMOVABLE, "sdd:   REMOVABLE"},
        {"sde", DRIVE_FIXED, "sde:   FIXED"},         {"sr0", DRIVE_CDROM, "sr0:   CDROM"},
        {"zram0", DRIVE_RAMDISK, "zram0:   RAMDISK"},
    };
    std::vector<std::tuple<std::string, int, std::string>> Got;
    // Comparing whole vectors checks the order of the entries too, which here is by name.
    for (const auto& D : Drives) Got.emplace_back(D.Name, D.Kind, D.Text);
    EXPECT_EQ(Got, Expected);
    // Each device path is the fixture root plus "dev/" plus the name.
    for (const auto& D : Drives) EXPECT_EQ(D.DrivePath, Fixture.Root() + "dev/" + D.Name);

    std::vector<std::string> Shown;
    for (const auto& D : FilterDrives(Drives, false)) Shown.push_back(D.Name);
    // In this data, FilterDrives with false keeps exactly the entries of kind REMOVABLE, in their
    // listed order.
    EXPECT_EQ(Shown, (std::vector<std::string>{"mmcblk0", "sdb", "sdc", "sdd"}));
    // With true nothing is dropped.
    EXPECT_EQ(FilterDrives(Drives, true).size(), Drives.size());
}

TEST(EnumerateDrives, CardTypeOfAnMmcDeviceOutranksItsRemovableFlag) {
    // Internal readers report the flag 0 for SD cards; some report 1 for an
    // eMMC. Without a card type the flag decides, as for any other disk.
    const struct {
        const char* CardType;
        int Removable;
        int Kind;
    } Cases[] = {
        {"SD", 0, DRIVE_REMOVABLE}, {"SD", 1, DRIVE_REMOVABLE}, {"MMC", 0, DRIVE_FIXED}, {"MMC", 1, DRIVE_FIXED},
        {"SDIO", 1, DRIVE_FIXED},   {"", 1, DRIVE_REMOVABLE},   {"", 0, DRIVE_FIXED},
    };
    // Each case gets a fresh tree holding one mmc disk, so earlier cases cannot leak into it.
    for (const auto& C : Cases) {
        TempDir Dir;
        TSysfsFixture Fixture(Dir);
        // Only the removable flag and the card type vary between cases.
        Fixture.AddDisk({"mmcblk0", "platform/mmc_host/mmc0/mmc0:0001/block/mmcblk0", 1024, C.Removable, "179:0", {}},
                        C.CardType);
        const auto Drives = EnumerateDrives(Fixture.Source(), TFormatSettings{});
        ASSERT_EQ(Drives.size(), 1u);
        EXPECT_EQ(Drives[0].Kind, C.Kind) << C.CardType << " " << C.Removable;
    }
}

TEST(EnumerateDrives, AnEmptyReaderIsListedWithoutASize) {
    TempDir Dir;
    TSysfsFixture Fixture(Dir);
    testkit::AddTypicalDisks(Fixture);
    std::vector<std::string> Texts;
    for (const auto& D : EnumerateDrives(Fixture.Source(), TFormatSettings{})) Texts.push_back(D.Text);
    EXPECT_NE(std::find(Texts.begin(), Texts.end(), "sdc:   REMOVABLE"), Texts.end());
    // A disk of size 0 with the flag 0 is neither a medium nor a reader, so it must not appear.
    Fixture.AddDisk({"sdf", "virtual/block/sdf", 0, 0, "8:80", {}}); // no medium and not removable: no drive
    for (const auto& D : EnumerateDrives(Fixture.Source(), TFormatSettings{})) EXPECT_NE(D.Name, "sdf");
}

TEST(EnumerateDrives, LabelAndSizeComeFromTheDeviceOrItsPartitions) {
    TempDir Dir;
    TSysfsFixture Fixture(Dir);
    testkit::AddTypicalDisks(Fixture);
    // The mount point directory must really exist so that statvfs can measure it below.
    std::filesystem::create_directories(Dir.File("media/ZOR CARD"));
    // The label is written with \x20 for the space; the expected label "ZOR CARD" shows it is
    // decoded.
    Fixture.AddLabel("ZOR\\x20CARD", "sdb1");
    Fixture.AddLabel("SDHC", "mmcblk0");
    Fixture.AddLabel("SYSTEM", "sda2");
    // sda gets the label "sdb" through its partition sda1, so a label is tied to the device it
    // points to, never matched by its text.
    Fixture.AddLabel("sdb", "sda1"); // a label that looks like a device name points elsewhere
    Fixture.AddMount("8:2", Dir.Path() + "media");
    // 8:17 is sdb1 and 8:2 is sda2. The mountinfo path uses the octal escape \040 for the space,
    // which must be decoded to find the directory.
    Fixture.AddMount("8:17", Dir.Path() + "media/ZOR\\040CARD");
    Fixture.AddMount("0:45", Dir.Path()); // a mount with no block device

    const auto Drives = EnumerateDrives(Fixture.Source(), TFormatSettings{});
    auto Find = [&](const std::string& Name) {
        for (const auto& D : Drives)
            if (D.Name == Name) return D;
        ADD_FAILURE() << Name << " missing";
        return TDriveEntry{};
    };
    const int64_t MountedSize = FileSystemSize(Dir.File("media/ZOR CARD"));
    ASSERT_GT(MountedSize, 0);

    const TDriveEntry Sdb = Find("sdb");
    EXPECT_EQ(Sdb.Label, "ZOR CARD");
    // sdb's size comes from its mounted partition's file system, not from the disk.
    EXPECT_EQ(Sdb.Size, MountedSize);
    EXPECT_EQ(Sdb.Text, "sdb: ZOR CARD " + SizeTextOf(MountedSize) + " REMOVABLE");

    const TDriveEntry Sda = Find("sda");
    EXPECT_EQ(Sda.Label, "sdb");
    EXPECT_EQ(Sda.Size, FileSystemSize(Dir.File("media")));

    const TDriveEntry Card = Find("mmcblk0");
    EXPECT_EQ(Card.Label, "SDHC");
    // Labelled but not mounted: no size, so the text has two spaces between the label and the
    // kind.
    EXPECT_EQ(Card.Size, -1);
    EXPECT_EQ(Card.Text, "mmcblk0: SDHC  REMOVABLE");

    const TDriveEntry Plain = Find("sdd");
    EXPECT_EQ(Plain.Label, "");
    EXPECT_EQ(Plain.Size, -1);
    EXPECT_EQ(Plain.Text, "sdd:   REMOVABLE");
}

TEST(EnumerateDrives, MissingTreesGiveAnEmptyListOrPlainEntries) {
    TempDir Dir;
    // With no sys, dev or mountinfo at all, the result is an empty list and no failure.
    EXPECT_TRUE(
        EnumerateDrives({Dir.File("no-sys"), Dir.File("no-dev"), Dir.File("no-mountinfo")}, TFormatSettings{}).empty());

    TSysfsFixture Fixture(Dir);
    Fixture.AddDisk({"sdx", "virtual/block/sdx", 8, 1, "8:99", {}});
    // Without dev and mountinfo, the disk is still listed, only without a label or size.
    std::filesystem::remove_all(Dir.File("dev"));
    std::filesystem::remove(Dir.File("mountinfo"));
    const auto Drives = EnumerateDrives(Fixture.Source(), TFormatSettings{});
    ASSERT_EQ(Drives.size(), 1u);
    EXPECT_EQ(Drives[0].Text, "sdx:   REMOVABLE");
}

TEST(ImageDriveEntry, FileNameAsNameAndRemovableKind) {
    // The image path is kept whole as the device path; the name is its last component, spaces
    // included.
    const TDriveEntry Entry = ImageDriveEntry("/data/cards/zor card.img", TFormatSettings{});
    EXPECT_EQ(Entry.DrivePath, "/data/cards/zor card.img");
    EXPECT_EQ(Entry.Name, "zor card.img");
    EXPECT_EQ(Entry.Label, "");
    EXPECT_EQ(Entry.Size, -1);
    EXPECT_EQ(Entry.Kind, DRIVE_REMOVABLE);
    EXPECT_EQ(Entry.Text, "zor card.img:   REMOVABLE");
}

} // namespace
} // namespace zorsd

namespace zorsd {
namespace {

// Texts that come from the device or the file system reach the list with
// their control characters escaped; the path used to open the card stays as it is.
TEST(EnumerateDrives, ControlCharactersOfLabelsAndNamesAreEscaped) {
    testkit::TempDir Dir;
    testkit::TSysfsFixture Fixture(Dir);
    testkit::AddTypicalDisks(Fixture);
    // The label carries \x0a and \x1b escapes. The expected label shows that control characters
    // come back out escaped as text, not as raw bytes.
    Fixture.AddLabel("EVIL\\x0aCARD\\x1b[31m", "sdb1");
    for (const auto& D : EnumerateDrives(Fixture.Source(), TFormatSettings{})) {
        if (D.Name != "sdb") continue;
        EXPECT_EQ(D.Label, "EVIL\\x0aCARD\\x1b[31m");
        EXPECT_EQ(D.Text, "sdb: EVIL\\x0aCARD\\x1b[31m  REMOVABLE");
    }

    // The raw newline and ESC in the path stay as they are in DrivePath, but are escaped as \x0a
    // and \x1b in Name and Text.
    const TDriveEntry Image = ImageDriveEntry("/cards/new\ncard\x1b.img", TFormatSettings{});
    EXPECT_EQ(Image.DrivePath, "/cards/new\ncard\x1b.img");
    EXPECT_EQ(Image.Name, "new\\x0acard\\x1b.img");
    EXPECT_EQ(Image.Text, "new\\x0acard\\x1b.img:   REMOVABLE");
}

} // namespace
} // namespace zorsd
