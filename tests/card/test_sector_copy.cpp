// The copy pieces: a card range and a file range joined by the copy and the
// comparison loops, and how each piece names the sector it failed on.
#include "card/SectorCopy.h"

#include <gtest/gtest.h>

#include <cerrno>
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

} // namespace
} // namespace zorsd
