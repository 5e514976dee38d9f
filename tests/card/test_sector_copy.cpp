// The copy pieces: a card range and a file range joined by the copy and the
// comparison loops, and how each piece names the sector it failed on.
#include "card/SectorCopy.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/File.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using testkit::ReadWholeFile;
using testkit::TempDir;
using testkit::WriteWholeFile;

// Sector s filled with the byte 'a' + s; Tail more bytes of 'z' after the whole sectors.
std::string Sectors(int Count, size_t Tail = 0) {
    std::string Bytes;
    for (int S = 0; S < Count; ++S) Bytes += std::string(512, static_cast<char>('a' + S));
    return Bytes + std::string(Tail, 'z');
}

struct OpenCard {
    THandle H;
    explicit OpenCard(const std::string& Path, uint32_t Access) : H(OpenVolume(Path, Access)) {}
    ~OpenCard() { CloseVolume(H); }
};

TEST(SectorCopy, CardRangeToFileAndBack) {
    TempDir Dir;
    WriteWholeFile(Dir.File("card.img"), Sectors(6));
    {
        OpenCard Card(Dir.File("card.img"), GENERIC_READ);
        ASSERT_NE(Card.H, INVALID_HANDLE_VALUE);
        TFile Out(Dir.File("out"), GENERIC_WRITE, FILE_SHARE_NONE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
        TCardRange From(Card.H, 2);
        TFileRange To(Out);
        EXPECT_EQ(CopySectors(From, To, 3), TCopyEnd::Done);
        EXPECT_TRUE(To.Finish());
    }
    EXPECT_EQ(ReadWholeFile(Dir.File("out")), Sectors(6).substr(2 * 512, 3 * 512));

    // Back onto the card at sector 0, from the file's sector 1 on.
    {
        OpenCard Card(Dir.File("card.img"), GENERIC_WRITE);
        TFile In(Dir.File("out"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        TFileRange From(In);
        ASSERT_TRUE(From.Seek(1));
        TCardRange To(Card.H);
        EXPECT_EQ(CopySectors(From, To, 2), TCopyEnd::Done);
        EXPECT_TRUE(To.Finish());
    }
    EXPECT_EQ(ReadWholeFile(Dir.File("card.img")).substr(0, 1024), Sectors(6).substr(3 * 512, 1024));
}

TEST(SectorCopy, EachPieceNamesTheSectorItFailedOn) {
    TempDir Dir;
    WriteWholeFile(Dir.File("card.img"), Sectors(4, 100)); // a cut-short fifth sector
    OpenCard Card(Dir.File("card.img"), GENERIC_READ);
    TFile Out(Dir.File("out"), GENERIC_WRITE, FILE_SHARE_NONE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);

    // A copy reads a short last sector with a zero tail and fails past the
    // end, where the system gives no error code.
    TCardRange From(Card.H, 3);
    TFileRange To(Out);
    EXPECT_EQ(CopySectors(From, To, 5), TCopyEnd::ReadFailed);
    EXPECT_EQ(From.Sector, 5u);
    EXPECT_EQ(From.Error, 0);
    ASSERT_TRUE(To.Finish());
    EXPECT_EQ(ReadWholeFile(Dir.File("out")),
              Sectors(4).substr(3 * 512) + std::string(100, 'z') + std::string(412, '\0'));

    // The read-back check wants whole sectors: the short one is its failure.
    TFile Image(Dir.File("out"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    TFileRange Expected(Image);
    TCardRange Whole(Card.H, 3, true);
    EXPECT_EQ(CompareSectors(Expected, Whole, 2), TCompareEnd::ActualFailed);
    EXPECT_EQ(Whole.Sector, 4u);

    // A differing sector is named by both sides; a file too short fails its read.
    ASSERT_TRUE(Expected.Seek(0));
    TCardRange Shifted(Card.H, 2);
    EXPECT_EQ(CompareSectors(Expected, Shifted, 2), TCompareEnd::Differs);
    EXPECT_EQ(Shifted.Sector, 2u);
    ASSERT_TRUE(Expected.Seek(1));
    TCardRange Same(Card.H, 4);
    EXPECT_EQ(CompareSectors(Expected, Same, 2), TCompareEnd::ExpectedFailed);
    EXPECT_EQ(Expected.Sector, 2u);

    // A write to a card opened for reading fails with the system's reason.
    TCardRange ReadOnly(Card.H, 1);
    const std::string Bytes(512, 'x');
    EXPECT_FALSE(ReadOnly.Write(reinterpret_cast<const uint8_t*>(Bytes.data())));
    EXPECT_EQ(ReadOnly.Sector, 1u);
    EXPECT_EQ(ReadOnly.Error, EBADF);
}

// File ranges seek to 64-bit byte offsets: sector 4194305 starts past 2 GiB
// (a signed 32-bit offset turns negative there) and sector 8388611 past 4 GiB
// (an unsigned one wraps to sector 3). On a sparse file each sector read and
// written must be the one asked for.
TEST(SectorCopy, FileRangeReachesSectorsPastTwoAndFourGibibytes) {
    TempDir Dir;
    const std::string Path = Dir.File("large.zrs");
    const uint32_t Far[] = {4194303, 4194305, 8388611};
    {
        std::fstream F(FsPath(Path), std::ios::out | std::ios::binary);
        ASSERT_TRUE(F);
        F << std::string(4 * 512, 'l'); // sectors 0 to 3, where a wrapped offset lands
    }
    std::error_code Ec;
    std::filesystem::resize_file(FsPath(Path), (uint64_t{8388611} + 2) * 512, Ec);
    if (Ec) GTEST_SKIP() << "no sparse file of 4 GiB here: " << Ec.message();
    {
        TFile File(Path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_NONE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        TFileRange Range(File);
        for (const uint32_t Sector : Far) {
            const std::string Mark = "sector " + std::to_string(Sector) + std::string(512, '.');
            ASSERT_TRUE(Range.Seek(Sector)) << Sector;
            ASSERT_TRUE(Range.Write(reinterpret_cast<const uint8_t*>(Mark.data()))) << Sector;
            EXPECT_EQ(Range.Sector, Sector);
        }
        ASSERT_TRUE(Range.Finish());
    }
    TFile File(Path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    TFileRange Range(File);
    for (const uint32_t Sector : Far) {
        std::string Got(512, '\0');
        ASSERT_TRUE(Range.Seek(Sector)) << Sector;
        ASSERT_TRUE(Range.Read(reinterpret_cast<uint8_t*>(Got.data()))) << Sector;
        EXPECT_EQ(Got, ("sector " + std::to_string(Sector) + std::string(512, '.')).substr(0, 512)) << Sector;
    }
    ASSERT_TRUE(Range.Seek(0));
    std::string Low(4 * 512, '\0');
    for (int S = 0; S < 4; ++S) ASSERT_TRUE(Range.Read(reinterpret_cast<uint8_t*>(Low.data()) + S * 512));
    EXPECT_EQ(Low, std::string(4 * 512, 'l')) << "a far write landed at the start";
}

} // namespace
} // namespace zorsd
