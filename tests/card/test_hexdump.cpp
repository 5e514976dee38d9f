#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "card/HexDump.h"
#include "card/SectorDump.h"
#include "support/Text.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/TempDir.h"

#include <fcntl.h>
#include <unistd.h>

using namespace zorsd;

namespace {

// Characters, not bytes: the text column holds Cyrillic letters in UTF-8.
size_t CodePoints(const std::string& S) {
    size_t N = 0;
    for (unsigned char C : S)
        if ((C & 0xC0) != 0x80) ++N;
    return N;
}

std::vector<std::string> Dump(const std::vector<uint8_t>& Bytes) {
    return HexDumpLines(Bytes.data(), static_cast<uint32_t>(Bytes.size()));
}

} // namespace

TEST(HexDump, RecordHeaderLineIsExact) {
    const std::vector<uint8_t> Bytes{0x41, 0x55, 0x44, 0x49, 0x4F, 0x52, 0x45, 0x43,
                                     0x4F, 0x52, 0x44, 0x00, 0x34, 0x12, 0x78, 0x56};
    const auto Lines = Dump(Bytes);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "0000:  41 55 44 49 4F 52 45 43 4F 52 44 00 34 12 78 56       AUDIORECORD.4.xV");
    EXPECT_EQ(Lines[0].size(), 77u);
}

TEST(HexDump, PartialLastLineKeepsSixteenColumnCharacters) {
    std::vector<uint8_t> Bytes(20);
    for (size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = static_cast<uint8_t>('a' + I);
    const auto Lines = Dump(Bytes);
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0], "0000:  61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F 70       abcdefghijklmnop");
    EXPECT_EQ(Lines[1], "0010:  71 72 73 74       qrst............");
}

TEST(HexDump, LineCountsAndOffsets) {
    struct Case {
        uint32_t Length;
        size_t Lines;
        std::string LastStart;
    };
    const Case Cases[] = {
        {0, 0, ""},           {1, 1, "0000:  00       ................"},
        {16, 1, "0000:  "},   {17, 2, "0010:  00       "},
        {512, 32, "01F0:  "}, {0x10010, 0x1001, "10000:  "}, // more than four digits from 0x10000 on
    };
    for (const auto& C : Cases) {
        const std::vector<uint8_t> Bytes(C.Length, 0);
        const auto Lines = Dump(Bytes);
        ASSERT_EQ(Lines.size(), C.Lines) << C.Length;
        if (C.Lines == 0) continue;
        EXPECT_EQ(Lines.back().rfind(C.LastStart, 0), 0u) << C.Length << ": " << Lines.back();
        for (size_t I = 0; I + 1 < Lines.size() && I < 0x1000; ++I)
            ASSERT_EQ(CodePoints(Lines[I]), 77u) << C.Length << " line " << I;
    }
}

TEST(HexDump, TextColumnShowsBytesAboveBlankOnly) {
    // 0x00..0x20 are dots (the blank too), 0x21 on are Windows-1251 characters;
    // 0x7F (control) and 0x98 (no character) are dots as well.
    struct Case {
        uint8_t Byte;
        std::string Shown;
    };
    const Case Cases[] = {
        {0x00, "."}, {0x0A, "."}, {0x1F, "."}, {0x20, "."}, {0x21, "!"}, {0x7E, "~"},
        {0x7F, "."}, {0x98, "."}, {0xC0, "А"}, {0xFF, "я"}, {0xA8, "Ё"}, {0xB9, "№"},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(HexDumpChar(C.Byte), C.Shown) << int(C.Byte);
        const auto Lines = Dump({C.Byte});
        ASSERT_EQ(Lines.size(), 1u);
        char Hex[4];
        std::snprintf(Hex, sizeof Hex, "%02X", C.Byte);
        EXPECT_EQ(Lines[0], std::string("0000:  ") + Hex + "       " + C.Shown + "...............");
    }
}

TEST(HexDump, EveryByteValueKeepsTheLineWidth) {
    std::vector<uint8_t> Bytes(256);
    for (int I = 0; I < 256; ++I) Bytes[I] = static_cast<uint8_t>(I);
    for (const auto& Line : Dump(Bytes)) EXPECT_EQ(CodePoints(Line), 77u) << Line;
}

class SectorDumpTest : public ::testing::Test {
protected:
    testkit::TempDir Dir;
    std::string Card = Dir.File("card.img");
    void SetUp() override {
        std::string Bytes(4 * 512, '\0');
        for (size_t I = 0; I < Bytes.size(); ++I) Bytes[I] = static_cast<char>(I / 512 + 'A');
        testkit::WriteWholeFile(Card, Bytes);
    }
};

TEST_F(SectorDumpTest, SectorGivesHeadingAndThirtyTwoLines) {
    const auto Lines = DumpSectorLines(Card, 512, 2);
    ASSERT_EQ(Lines.size(), 33u);
    EXPECT_EQ(Lines[0], "Sector 2");
    EXPECT_EQ(Lines[1], "0000:  43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43       CCCCCCCCCCCCCCCC");
    EXPECT_EQ(Lines[32].substr(0, 7), "01F0:  ");
}

TEST_F(SectorDumpTest, FailuresAndSmallSectors) {
    struct Case {
        std::string Path;
        uint32_t Bytes;
        int32_t Sector;
        std::vector<std::string> Lines;
    };
    const Case Cases[] = {
        {Dir.File("absent.img"), 512, 0, {"Ошибка CreateFile: " + SystemErrorText(ENOENT)}},
        {"", 512, 0, {"Ошибка CreateFile: " + SystemErrorText(ENOENT)}},
        {Card, 0, 0, {}}, // no geometry read yet: nothing at all
        {Card, 255, 0, {}},
        {Card, 512, -1, {"Ошибка ReadSector: " + SystemErrorText(ENXIO)}}, // far past the end
        {Card, 512, 4, {"Ошибка ReadSector: " + SystemErrorText(ENXIO)}},  // just past the end
    };
    for (const auto& C : Cases)
        EXPECT_EQ(DumpSectorLines(C.Path, C.Bytes, C.Sector), C.Lines) << C.Path << " " << C.Sector;
}

// An image that ends mid-sector: its last sector is dumped as far as it goes
// and said to be short, with no zero bytes made up for the rest.
TEST_F(SectorDumpTest, ShortLastSectorShowsOnlyItsBytes) {
    struct Case {
        size_t FileBytes;
        int32_t Sector;
        size_t DumpLines;
        std::string LastDumpLine, Note;
    };
    const Case Cases[] = {
        {511, 0, 32, "01F0:  41 41 41 41 41 41 41 41 41 41 41 41 41 41 41 ",
         "Сектор неполный: прочитано 511 байт из 512"},
        {512 + 17, 1, 2, "0010:  42 ", "Сектор неполный: прочитано 17 байт из 512"},
        {512 + 1, 1, 1, "0000:  42 ", "Сектор неполный: прочитано 1 байт из 512"},
    };
    for (const auto& C : Cases) {
        std::string Bytes(C.FileBytes, 'A');
        for (size_t I = 512; I < Bytes.size(); ++I) Bytes[I] = 'B';
        testkit::WriteWholeFile(Card, Bytes);
        const auto Lines = DumpSectorLines(Card, 512, C.Sector);
        ASSERT_EQ(Lines.size(), 1 + C.DumpLines + 1) << C.FileBytes;
        EXPECT_EQ(Lines.front(), "Sector " + std::to_string(C.Sector));
        EXPECT_EQ(Lines[C.DumpLines].substr(0, C.LastDumpLine.size()), C.LastDumpLine) << C.FileBytes;
        EXPECT_EQ(Lines[C.DumpLines].find(" 00 "), std::string::npos) << "an invented byte: " << Lines[C.DumpLines];
        EXPECT_EQ(Lines.back(), C.Note);
    }
}

TEST_F(SectorDumpTest, LargerSectorsDumpWhole) {
    // 256 bytes a sector is the smallest dumped size: sector 3 starts at byte 768 (still "B").
    const auto Lines = DumpSectorLines(Card, 256, 3);
    ASSERT_EQ(Lines.size(), 17u);
    EXPECT_EQ(Lines[0], "Sector 3");
    EXPECT_EQ(Lines[1].substr(7, 3), "42 ");
}

// The number the user types is signed; the read takes it as an unsigned sector
// and the header command multiplies by 4688 in 32 bits, wrapping. On a sparse
// image of 2^32 sectors those sectors exist, so the wrapped numbers must land
// exactly there, and the heading keeps the signed number as it was asked for.
TEST(SectorDumpFarOut, NegativeAndWrappedNumbersReadUnsignedSectors) {
    struct Case {
        int32_t Sector;
        uint32_t Unsigned;
        const char* Mark;
    };
    const Case Cases[] = {
        {-1, 4294967295u, "LAST"},
        {HeaderSectorOf(-1), 4294962608u, "NEG1"},     // -4688
        {HeaderSectorOf(500000), 2344000000u, "WRAP"}, // 500000 * 4688 past 2^31
        {HeaderSectorOf(458081), 2147483728u, "HIGH"}, // first record number that wraps
        {HeaderSectorOf(3), 14064u, "SLT3"},
    };
    EXPECT_EQ(HeaderSectorOf(3), 14064);
    EXPECT_EQ(HeaderSectorOf(500000), -1950967296);
    EXPECT_EQ(HeaderSectorOf(-1), -4688);
    EXPECT_EQ(HeaderSectorOf(458080), 2147479040);
    EXPECT_EQ(HeaderSectorOf(458081), -2147483568);

    testkit::TempDir Dir;
    const std::string Card = Dir.File("huge.img");
    const int Fd = ::open(Card.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    ASSERT_GE(Fd, 0);
    bool Sparse = ::ftruncate(Fd, static_cast<off_t>(uint64_t{1} << 32) * 512) == 0;
    for (const Case& C : Cases) {
        std::string Sector(512, '\0');
        Sector.replace(0, 4, C.Mark);
        Sparse = Sparse && ::pwrite(Fd, Sector.data(), 512, static_cast<off_t>(uint64_t{C.Unsigned} * 512)) == 512;
    }
    ::close(Fd);
    if (!Sparse) ZORSD_MACHINE_SKIP() << "this file system holds no sparse file of 2 TiB";

    for (const Case& C : Cases) {
        EXPECT_EQ(static_cast<uint32_t>(C.Sector), C.Unsigned);
        const auto Lines = DumpSectorLines(Card, 512, C.Sector);
        ASSERT_EQ(Lines.size(), 33u) << C.Sector;
        EXPECT_EQ(Lines[0], "Sector " + std::to_string(C.Sector));
        char Hex[32];
        std::snprintf(Hex, sizeof Hex, "0000:  %02X %02X %02X %02X 00 ", C.Mark[0], C.Mark[1], C.Mark[2], C.Mark[3]);
        EXPECT_EQ(Lines[1].substr(0, 22), Hex) << C.Sector;
    }
}
