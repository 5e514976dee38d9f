/*
 * Tests how a 52-byte record header is read from card bytes, written back, and turned into display
 * text. ParseRecordHeader and SerializeRecordHeader are checked as inverses on a byte-exact layout
 * and at unaligned addresses. IsRecordHeader is checked on the leading magic alone.
 * HeaderFieldText, AddressText and ConsoleText are checked on 16-byte padded fields. SizeText,
 * DurationText, RecordCaption and StartTimeText are checked on sector counts and times under
 * TFormatSettings, and EncodeCp1251 and DecodeCp1251 on the card's text encoding.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/builder/CardImage.h"
#include "store/RecordHeader.h"

using namespace zorsd;

namespace {

std::vector<uint8_t> Bytes(const std::string& S) { return {S.begin(), S.end()}; }

// Every other field keeps its default, so SectorCount alone drives SizeText and DurationText.
TAudioRecordHeader WithSectors(uint16_t SectorCount) {
    TAudioRecordHeader H;
    H.SectorCount = SectorCount;
    return H;
}

// The expected texts show that default settings use a point as the decimal separator;
// CommaSettings changes only that separator.
TFormatSettings PointSettings() { return TFormatSettings{}; }

TFormatSettings CommaSettings() {
    TFormatSettings Fs;
    Fs.DecimalSeparator = ",";
    return Fs;
}

} // namespace

// A header laid out byte by byte as the recorder writes it: fields back to
// back, little-endian, StartTime at the unaligned offset 14.
TEST(RecordHeader, ParsesTheRecordersLayout) {
    // Offsets: magic 0–10, Reserved 11, SectorCount 12–13, StartTime 14–17, Address 18–33, Console
    // 34–49, RecordNumber 50–51, for 52 bytes in all.
    std::vector<uint8_t> B(52, 0);
    std::memcpy(B.data(), "AUDIORECORD", 11);
    B[11] = 0xA5;
    B[12] = 0x34, B[13] = 0x12;                             // SectorCount 0x1234
    B[14] = 0x78, B[15] = 0x56, B[16] = 0x34, B[17] = 0xF2; // StartTime 0xF2345678
    for (int i = 0; i < 16; ++i) B[18 + i] = static_cast<uint8_t>('a' + i);
    // Console bytes from 0xC0 up check that high bytes come through unchanged.
    for (int i = 0; i < 16; ++i) B[34 + i] = static_cast<uint8_t>(0xC0 + i);
    B[50] = 0x07, B[51] = 0x80; // RecordNumber 0x8007

    const TAudioRecordHeader H = ParseRecordHeader(B.data());
    EXPECT_EQ(std::string(H.Magic.begin(), H.Magic.end()), "AUDIORECORD");
    EXPECT_EQ(H.Reserved, 0xA5);
    EXPECT_EQ(H.SectorCount, 0x1234);
    EXPECT_EQ(H.StartTime, 0xF2345678u);
    EXPECT_EQ(H.Address[0], 'a');
    EXPECT_EQ(H.Address[15], 'p');
    EXPECT_EQ(H.Console[0], 0xC0);
    EXPECT_EQ(H.Console[15], 0xCF);
    EXPECT_EQ(H.RecordNumber, 0x8007);

    // Serializing the parsed header must give back all 52 bytes, so each field is written to the
    // offset it was read from.
    const auto Back = SerializeRecordHeader(H);
    EXPECT_EQ(std::vector<uint8_t>(Back.begin(), Back.end()), B);
}

// A header copied out of a sector buffer may sit at any address; the sanitizer
// build catches a cast of the buffer to the record.
TEST(RecordHeader, ParsesFromAnyAlignment) {
    const TAudioRecordHeader H = MakeRecordHeader(4660, 300, 530719620, "12", "ПУ");
    const auto Raw = SerializeRecordHeader(H);
    for (size_t Shift = 0; Shift < 4; ++Shift) {
        // The 0xEE fill makes the bytes before the header non-zero, and shifts 0 to 3 cover every
        // alignment of the 4-byte StartTime.
        std::vector<uint8_t> Buffer(Raw.size() + Shift, 0xEE);
        std::memcpy(Buffer.data() + Shift, Raw.data(), Raw.size());
        const TAudioRecordHeader P = ParseRecordHeader(Buffer.data() + Shift);
        EXPECT_EQ(P.RecordNumber, 4660);
        EXPECT_EQ(P.SectorCount, 300);
        EXPECT_EQ(P.StartTime, 530719620u);
        EXPECT_EQ(P.Address, H.Address);
    }
}

TEST(RecordHeader, RecognisesOnlyTheExactMagic) {
    struct TCase {
        std::string Start;
        bool Header;
    };
    const TCase Cases[] = {
        {"AUDIORECORD", true},
        {std::string("AUDIORECORD\0\xFF garbage", 20), true}, // nothing after the magic matters
        {"AUDIORECORDS and more", true},
        {"audiorecord", false},
        {"Audiorecord", false},
        {"AUDIORECORd", false},
        {"BUDIORECORD", false},
        {"AUDIOREC0RD", false},
        {" AUDIORECORD", false},
        {std::string("AUDIORECOR\0", 11), false},
        {std::string(11, '\0'), false},
    };
    for (const auto& C : Cases) {
        // Each start is copied into a zeroed 512-byte sector; min keeps the copy inside it. Only
        // the first 11 bytes decide: exact case, at offset 0.
        std::vector<uint8_t> Sector(512, 0);
        std::memcpy(Sector.data(), C.Start.data(), std::min<size_t>(C.Start.size(), Sector.size()));
        EXPECT_EQ(IsRecordHeader(Sector.data()), C.Header) << C.Start;
    }
}

// Per the cases, the text ends at the first zero byte, and trailing spaces are dropped only when
// no zero byte comes first. Leading and inner spaces stay, and bytes come back raw.
TEST(RecordHeader, FieldTextDropsOnlyTrailingSpaces) {
    struct TCase {
        std::string Field; // exactly 16 bytes
        std::string Text;
    };
    const TCase Cases[] = {
        {"12              ", "12"},
        {"                ", ""},
        {std::string("AB  ") + std::string(12, '\0'), "AB  "}, // stops at the zero byte in position 15
        {"A B C           ", "A B C"},
        {"  leading       ", "  leading"},
        {"0123456789ABCDEF", "0123456789ABCDEF"},                // full field, no terminator
        {std::string("AB\0CD", 5) + std::string(11, ' '), "AB"}, // ends at the first zero
        {std::string(16, '\0'), ""},
        {std::string("\xC0\xC1", 2) + std::string(14, ' '), "\xC0\xC1"}, // raw bytes, not decoded
    };
    for (const auto& C : Cases) {
        ASSERT_EQ(C.Field.size(), 16u);
        const auto B = Bytes(C.Field);
        EXPECT_EQ(HeaderFieldText(B.data()), C.Text) << '"' << C.Field << '"';
    }
}

TEST(RecordHeader, AddressAndConsoleAreDecodedFromWindows1251) {
    TAudioRecordHeader H = MakeRecordHeader(1, 1, 0, "\xC4\xE8\xF1\xEF\xE5\xF2\xF7\xE5\xF0", "\xCF\xD3-1 \xB9\xA8");
    EXPECT_EQ(AddressText(H), "Диспетчер");
    EXPECT_EQ(ConsoleText(H), "ПУ-1 №Ё");
    // A field of spaces alone reads back as empty text.
    H.Address.fill(' ');
    EXPECT_EQ(AddressText(H), "");
}

TEST(RecordHeader, MakeRecordHeaderPadsWithSpacesAndCutsAt16) {
    // Texts longer than 16 bytes are cut, shorter ones are padded with spaces, and the magic is
    // filled in.
    const TAudioRecordHeader H = MakeRecordHeader(7, 2, 3, "ab", "0123456789ABCDEFGH");
    EXPECT_EQ(std::string(H.Magic.begin(), H.Magic.end()), "AUDIORECORD");
    EXPECT_EQ(std::string(H.Address.begin(), H.Address.end()), "ab              ");
    EXPECT_EQ(std::string(H.Console.begin(), H.Console.end()), "0123456789ABCDEF");
    EXPECT_EQ(H.RecordNumber, 7);
    EXPECT_EQ(H.SectorCount, 2);
    EXPECT_EQ(H.StartTime, 3u);
}

TEST(RecordHeader, SizeAndDurationTexts) {
    struct TCase {
        uint16_t Sectors;
        std::string Size, DurationPoint, DurationComma;
    };
    // Each sector is 64 ms, shown to one decimal: 1 sector gives 0.064 s, shown as 0.1; 511 give
    // 32.704, shown as 32.7; 4687 give 299.968, shown as 300.0. Below 512 sectors the size is 2 kB
    // per sector, so 300 sectors give 600 кБ.
    const TCase Cases[] = {
        {0, "0 кБ", "0.0 сек", "0,0 сек"},
        {1, "2 кБ", "0.1 сек", "0,1 сек"}, // 0.064 s
        {300, "600 кБ", "19.2 сек", "19,2 сек"},
        {511, "1022 кБ", "32.7 сек", "32,7 сек"},     // 32.704 s
        {512, "1 0 кБ", "32.8 сек", "32,8 сек"},      // 32.768 s
        {515, "1 6 кБ", "33.0 сек", "33,0 сек"},      // V = 1030
        {4687, "9 158 кБ", "300.0 сек", "300,0 сек"}, // a full slot: 299.968 s
        {10000, "19 544 кБ", "640.0 сек", "640,0 сек"},
        {65535, "127 1022 кБ", "4194.2 сек", "4194,2 сек"}, // 4194.24 s
    };
    for (const auto& C : Cases) {
        const TAudioRecordHeader H = WithSectors(C.Sectors);
        EXPECT_EQ(SizeText(H), C.Size) << C.Sectors;
        EXPECT_EQ(DurationText(H, PointSettings()), C.DurationPoint) << C.Sectors;
        EXPECT_EQ(DurationText(H, CommaSettings()), C.DurationComma) << C.Sectors;
    }
}

TEST(RecordHeader, CaptionAndStartTime) {
    TFormatSettings Fs;
    Fs.DateSeparator = ".";
    Fs.TimeSeparator = ":";
    // The caption is the record number after a fixed word, over the whole 16-bit range.
    EXPECT_EQ(RecordCaption(MakeRecordHeader(0, 0, 0, "", "")), "Разговор 0");
    EXPECT_EQ(RecordCaption(MakeRecordHeader(65535, 0, 0, "", "")), "Разговор 65535");
    // Adding 59 s gives 14:07:59, which prints as 14:07, so seconds are dropped rather than
    // rounded. Time 0 prints as the clock's start.
    EXPECT_EQ(StartTimeText(MakeRecordHeader(1, 0, 530719620 + 59, "", ""), Fs), "25.10.2016 14:07");
    EXPECT_EQ(StartTimeText(MakeRecordHeader(1, 0, 0, "", ""), Fs), "01.01.2000 00:00");
}

TEST(CardText, EncodesCyrillicToWindows1251) {
    struct TCase {
        std::string Utf8, Cp1251;
    };
    // Characters that Windows-1251 lacks, such as € and 日, become '?'.
    const TCase Cases[] = {
        {"Abc 12", "Abc 12"}, {"АЯая", "\xC0\xDF\xE0\xFF"}, {"Ёё№", "\xA8\xB8\xB9"}, {"€", "?"}, {"日", "?"},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(EncodeCp1251(C.Utf8), C.Cp1251) << C.Utf8;
        // The lossy cases skip the decode check, since '?' cannot decode back to the original
        // character.
        if (C.Cp1251.find('?') == std::string::npos) {
            EXPECT_EQ(DecodeCp1251(C.Cp1251), C.Utf8);
        }
    }
}
