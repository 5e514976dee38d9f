/*
 * Tests ChooseCard on sparse image files. It checks the geometry labels, the size label and its
 * decimal separator, and the signed 32-bit sector count that decides whether the card commands are
 * enabled. When a path cannot be opened or measured, it checks that one log line is left and no
 * card.
 */
#include "card/ChosenCard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "store/builder/ImageFile.h"
#include "tests/testkit/LoopDevice.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using testkit::TempDir;

// A sparse image of Cylinders whole 16065-sector cylinders plus Extra bytes.
bool MakeSparseImage(const std::string& Path, uint64_t Cylinders, uint64_t Extra = 0) {
    // A sparse file is made with a cylinder of 255 * 63 = 16065 sectors of 512 bytes.
    TImageFile File;
    const bool Ok = File.Create(Path, Cylinders * 16065 * 512 + Extra);
    // Close runs even when Create failed, and a failed close also makes the result false.
    return File.Close() && Ok;
}

TEST(ChooseCard, GeometryLabelsAndUsabilityFollowTheSectorCount) {
    const struct {
        uint64_t Cylinders;
        int32_t TotalSectors;
        bool Enabled;
        const char* DiskSize;
    } Cases[] = {
        {1021, 16402365, true, "Размер диска: 8398010880 (байтов) 7.8 Гб"},
        // Smaller than one cylinder: nothing to scan, yet the card commands are enabled.
        {0, 0, true, "Размер диска: 0 (байтов) 0.0 Гб"},
        // The last whole cylinder below 2^31 sectors is still usable.
        {133674, 2147472810, true, "Размер диска: 1099506078720 (байтов) 1024.0 Гб"},
        // From 2^31 sectors on the count reads as negative: shown, but not usable.
        {133675, 0, false, "Размер диска: 1099514304000 (байтов) 1024.0 Гб"},
        // Past 2^32 sectors only the low 32 bits count.
        {267354, 4295042010 - 4294967296, true, "Размер диска: 2199061509120 (байтов) 2048.0 Гб"},
    };
    TempDir Dir;
    TFormatSettings Fs;
    for (const auto& C : Cases) {
        const std::string Image = Dir.File("card.img");
        // Each case rewrites the same card.img. The 4096 extra bytes are less than one cylinder,
        // so the cylinder count stays C.Cylinders.
        ASSERT_TRUE(MakeSparseImage(Image, C.Cylinders, 4096)) << "cannot make a sparse image";
        const TCardChoice Choice = ChooseCard(Image, Fs);
        SCOPED_TRACE(C.Cylinders);
        EXPECT_TRUE(Choice.GeometryRead);
        EXPECT_TRUE(Choice.Log.empty());
        EXPECT_EQ(Choice.LabelCylinders, "Количество цилиндров: " + std::to_string(C.Cylinders));
        EXPECT_EQ(Choice.LabelTracksPerCylinder, "Дорожек на цилиндре: 255");
        EXPECT_EQ(Choice.LabelSectorsPerTrack, "Секторов на дорожке: 63");
        EXPECT_EQ(Choice.LabelBytesPerSector, "Байтов в секторе: 512");
        EXPECT_EQ(Choice.LabelDiskSize, C.DiskSize);
        // For 1021 cylinders the count is 1021 * 16065 = 16402365 sectors. For 133675 cylinders it
        // is 2147488875, at or past 2^31, which gives 0 sectors and disabled commands. For 267354
        // cylinders it is 4295042010, whose low 32 bits are 74714.
        EXPECT_EQ(Choice.TotalSectors, C.TotalSectors);
        EXPECT_EQ(Choice.CommandsEnabled, C.Enabled);
    }
}

TEST(ChooseCard, SizeUsesTheUsersDecimalSeparator) {
    TempDir Dir;
    ASSERT_TRUE(MakeSparseImage(Dir.File("card.img"), 1021));
    TFormatSettings Fs;
    Fs.DecimalSeparator = ",";
    // Only the one-decimal gigabyte figure takes the separator (7.8 becomes 7,8); the byte count
    // has no grouping.
    EXPECT_EQ(ChooseCard(Dir.File("card.img"), Fs).LabelDiskSize, "Размер диска: 8398010880 (байтов) 7,8 Гб");
}

TEST(ChooseCard, FailuresGoToTheLogAndLeaveNoCard) {
    TempDir Dir;
    const struct {
        std::string Path;
        const char* Line;
    } Cases[] = {
        {Dir.File("missing.img"), "Ошибка CreateFile: No such file or directory"},
        {Dir.Path(), "GetDriveGeometry failed: Inappropriate ioctl for device"},
    };
    for (const auto& C : Cases) {
        const TCardChoice Choice = ChooseCard(C.Path, TFormatSettings{});
        SCOPED_TRACE(C.Path);
        ASSERT_EQ(Choice.Log.size(), 1u);
        EXPECT_EQ(Choice.Log[0], C.Line);
        EXPECT_FALSE(Choice.GeometryRead);
        EXPECT_EQ(Choice.TotalSectors, 0);
        EXPECT_FALSE(Choice.CommandsEnabled);
        // On failure every label is left empty.
        EXPECT_EQ(Choice.LabelCylinders + Choice.LabelTracksPerCylinder + Choice.LabelSectorsPerTrack +
                      Choice.LabelBytesPerSector + Choice.LabelDiskSize,
                  "");
    }
}

// The loop device gets 2048-byte logical sectors, so the 16 cylinders of 512-byte sectors become 4
// cylinders: 4 * 16065 * 2048 = 131604480 bytes. The size still shows, but with sectors other than
// 512 bytes the count is 0 and the commands stay off.
TEST(ChooseCard, DeviceWithLargeSectorsIsShownButNotUsable) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "attaching a loop device needs root";
    TempDir Dir;
    const std::string Image = Dir.File("cd.img");
    ASSERT_TRUE(MakeSparseImage(Image, 4 * 4)); // 4 cylinders of 2048-byte sectors
    testkit::TLoopDevice Loop(Image, "--sector-size 2048");
    ZORSD_LOOP_OR_SKIP(Loop);
    const TCardChoice Choice = ChooseCard(Loop.Path(), TFormatSettings{});
    EXPECT_TRUE(Choice.GeometryRead);
    EXPECT_EQ(Choice.LabelBytesPerSector, "Байтов в секторе: 2048");
    EXPECT_EQ(Choice.LabelCylinders, "Количество цилиндров: 4");
    EXPECT_EQ(Choice.LabelDiskSize, "Размер диска: 131604480 (байтов) 0.1 Гб");
    EXPECT_EQ(Choice.TotalSectors, 0);
    EXPECT_FALSE(Choice.CommandsEnabled);
}

} // namespace
} // namespace zorsd
