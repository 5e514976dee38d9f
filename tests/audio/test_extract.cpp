#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include <string>
#include <vector>

#include "audio/Extract.h"
#include "audio/Mmio.h"
#include "store/builder/CardImage.h"
#include "support/File.h"
#include "support/Text.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/SmallTmpfs.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WavOracle.h"

using namespace zorsd;
using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

namespace {

constexpr uint32_t Oct24_2016_140509 = 530633109;

std::vector<uint8_t> Companded(size_t Bytes, uint8_t Seed) {
    std::vector<uint8_t> Audio(Bytes);
    for (size_t I = 0; I < Bytes; ++I) Audio[I] = static_cast<uint8_t>(Seed + I * 13 + I / 512);
    return Audio;
}

TFormatSettings RussianMonths() {
    TFormatSettings Fs;
    Fs.DecimalSeparator = ",";
    Fs.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
    return Fs;
}

struct TExtractFixture : ::testing::Test {
    TempDir Dir;
    std::string Image = Dir.File("card.img");
    std::string Work;
    std::vector<std::string> LogLines;
    TDebugLog Log = [this](const std::string& Line) { LogLines.push_back(Line); };
    std::string SaveName = "stale";

    void SetUp() override {
        Work = Dir.File("work/");
        ASSERT_TRUE(std::filesystem::create_directory(Work));
    }
    void MakeImage(uint32_t Cylinders, std::vector<TCardRecording> Recordings) {
        TCardImageLayout Layout;
        Layout.Cylinders = Cylinders;
        Layout.Recordings = std::move(Recordings);
        ASSERT_TRUE(WriteCardImage(Image, Layout));
    }
    bool Extract(const TAudioRecordHeader& H) {
        return ExtractRecord(Image, H, Work, TFormatSettings{}, Log, SaveName);
    }
};

} // namespace

TEST_F(TExtractFixture, CopiesTheSectorsAndMakesTheWav) {
    const TAudioRecordHeader H = MakeRecordHeader(2, 3, Oct24_2016_140509, "5501", "12");
    const std::vector<uint8_t> Audio = Companded(3 * 512, 9);
    MakeImage(2, {{2, H, Audio}});

    ASSERT_TRUE(Extract(H));
    EXPECT_TRUE(LogLines.empty());
    EXPECT_EQ(SaveName, "2_5501 14_05_09 24_Oct_2016.wav");
    EXPECT_EQ(ReadWholeFile(Work + "sdrecord.raw"), std::string(Audio.begin(), Audio.end()));
    EXPECT_FALSE(FileExists(Work + "sdaudio.raw"));

    const std::string Wav = ReadWholeFile(Work + "record.wav");
    ASSERT_EQ(Wav.size(), 46u + 2u * Audio.size());
    for (size_t I : {size_t{0}, size_t{511}, size_t{512}, Audio.size() - 1}) {
        const int16_t S =
            static_cast<int16_t>(static_cast<uint8_t>(Wav[46 + 2 * I]) | static_cast<uint8_t>(Wav[47 + 2 * I]) << 8);
        EXPECT_EQ(S, testkit::OracleSample(Audio[I])) << I;
    }
}

// A row is extracted only while its slot still holds its header: a card
// swapped in the reader (or rewritten) is never read under the old row.
TEST_F(TExtractFixture, ARowWhoseSlotChangedIsNotExtracted) {
    const TAudioRecordHeader Old = MakeRecordHeader(2, 3, Oct24_2016_140509, "5501", "12");
    const TAudioRecordHeader New = MakeRecordHeader(2, 3, Oct24_2016_140509, "5502", "12");
    MakeImage(2, {{2, New, Companded(3 * 512, 9)}});
    WriteWholeFile(Work + "record.wav", "the previous row");

    const TRecordRow Stale{2, Old};
    EXPECT_EQ(ExtractRecording(Image, Stale, Work, TFormatSettings{}, Log, SaveName), TExtractResult::CardChanged);
    EXPECT_EQ(LogLines,
              std::vector<std::string>{
                  "Карта изменилась: в слоте 2 уже не та запись, что в списке (Разговор 2). Прочитайте карту заново"});
    EXPECT_EQ(CardChangedText(Stale), LogLines[0]);
    EXPECT_EQ(SaveName, "");
    EXPECT_FALSE(FileExists(Work + "record.wav")) << "nothing of another recording stays to be saved";
    // The slot of the row counts, not the number: the same header found in another slot is not this row.
    EXPECT_EQ(ExtractRecording(Image, TRecordRow{1, New}, Work, TFormatSettings{}, Log, SaveName),
              TExtractResult::CardChanged);
    // The row as it is on the card is extracted.
    LogLines.clear();
    EXPECT_EQ(ExtractRecording(Image, TRecordRow{2, New}, Work, TFormatSettings{}, Log, SaveName),
              TExtractResult::Made);
    EXPECT_TRUE(LogLines.empty());
    EXPECT_EQ(SaveName, "2_5502 14_05_09 24_Oct_2016.wav");
}

// The audio is found through RecordNumber, not through the slot the header sits in.
TEST_F(TExtractFixture, ReadsFromTheSlotThatRecordNumberNames) {
    const TAudioRecordHeader H = MakeRecordHeader(3, 1, 0, "x", "y");
    const std::vector<uint8_t> Audio = Companded(512, 77);
    MakeImage(2, {{1, H, Audio}}); // header in slot 1, audio from 3*4688+1
    ASSERT_TRUE(Extract(H));
    EXPECT_EQ(ReadWholeFile(Work + "sdrecord.raw"), std::string(Audio.begin(), Audio.end()));
}

// The highest record number puts the audio at LBA 65535 * 4688 + 1, about
// 157 GB into the card: the start sector is 32-bit and the byte offset 64-bit.
TEST_F(TExtractFixture, HighestRecordNumberReadsFarBeyondFourGibibytes) {
    const TAudioRecordHeader H = MakeRecordHeader(65535, 2, 0, "far", "");
    const std::vector<uint8_t> Audio = Companded(2 * 512, 41);
    ASSERT_EQ(RecordFirstSector(H), 307228081u);
    MakeImage(19125, {{1, H, Audio}}); // 307,243,125 sectors, sparse
    ASSERT_TRUE(Extract(H));
    EXPECT_EQ(ReadWholeFile(Work + "sdrecord.raw"), std::string(Audio.begin(), Audio.end()));
    EXPECT_EQ(SaveName, "65535_far 00_00_00 01_Jan_2000.wav");
}

// A recording that runs past the end of a short image: the reads fail at the
// first sector beyond it.
TEST_F(TExtractFixture, AReadFailureKeepsTheSectorsCopiedSoFar) {
    const TAudioRecordHeader H = MakeRecordHeader(3, 4687, 0, "7", "1");
    MakeImage(1, {{3, H, Companded(512, 1)}}); // one cylinder: sectors 0..16064
    WriteWholeFile(Work + "record.wav", "old");

    EXPECT_FALSE(Extract(H));
    const uint32_t First = 3 * 4688 + 1;
    const uint32_t Copied = SectorsPerCylinder - First; // 2000
    EXPECT_EQ(ReadWholeFile(Work + "sdrecord.raw").size(), Copied * 512u);
    EXPECT_EQ(SaveName, "");
    EXPECT_FALSE(FileExists(Work + "record.wav"));
    ASSERT_EQ(LogLines.size(), 1u);
    EXPECT_EQ(LogLines[0], "Не удалось прочитать сектор " + std::to_string(SectorsPerCylinder) + " ...");
}

TEST_F(TExtractFixture, NoSectorsGiveNoWavButASaveName) {
    const TAudioRecordHeader H = MakeRecordHeader(1, 0, 0, "0", "0");
    MakeImage(1, {{1, H, {}}});
    EXPECT_FALSE(Extract(H));
    EXPECT_TRUE(FileExists(Work + "sdrecord.raw"));
    EXPECT_EQ(ReadWholeFile(Work + "sdrecord.raw").size(), 0u);
    EXPECT_FALSE(FileExists(Work + "record.wav"));
    EXPECT_FALSE(FileExists(Work + "sdaudio.raw"));
    EXPECT_EQ(SaveName, "1_0 00_00_00 01_Jan_2000.wav");
    EXPECT_TRUE(LogLines.empty());
}

TEST_F(TExtractFixture, FailuresBeforeTheCopyAreLogged) {
    const TAudioRecordHeader H = MakeRecordHeader(1, 1, 0, "0", "0");
    MakeImage(1, {{1, H, Companded(512, 3)}});

    // The card cannot be opened: an empty work file remains.
    WriteWholeFile(Work + "record.wav", "old");
    EXPECT_FALSE(ExtractRecord(Dir.File("missing.img"), H, Work, {}, Log, SaveName));
    EXPECT_EQ(LogLines, (std::vector<std::string>{"Не удалось открыть диск для чтения...",
                                                  "Причина: " + SystemErrorText(ENOENT)}));
    EXPECT_EQ(ReadWholeFile(Work + "sdrecord.raw"), "");
    EXPECT_FALSE(FileExists(Work + "record.wav"));
    EXPECT_EQ(SaveName, "");

    // The work file cannot be created: the work folder is missing.
    LogLines.clear();
    SaveName = "stale";
    EXPECT_FALSE(ExtractRecord(Image, H, Dir.File("gone/"), {}, Log, SaveName));
    EXPECT_EQ(LogLines, std::vector<std::string>{"Ошибка открытия sdrecord.raw..."});
    EXPECT_EQ(SaveName, "");
}

// A work folder on a full disk: every write of the copy, the expansion and the
// WAV writer is checked, and a failure ends the recording as failed, with the
// reason in the log and no WAV (not a valid WAV of part of the call).
TEST_F(TExtractFixture, FullWorkFolderFailsTheRecordingWithoutAWav) {
    const TAudioRecordHeader H = MakeRecordHeader(1, 40, 0, "full", "");
    const std::vector<uint8_t> Audio = Companded(40 * 512, 5);
    MakeImage(1, {{1, H, Audio}});
    // 20 KiB of companded bytes, 40 KiB of samples, a WAV of 40 KiB + 46 bytes.
    struct Case {
        const char* Name;
        size_t Room;
        const char* Failing;
    };
    const Case Cases[] = {
        {"the card's sectors", 8 * 1024, "sdrecord.raw"},
        {"the expansion", 32 * 1024, "sdaudio.raw"},
        {"the WAV writer", 80 * 1024, "record.wav"},
    };
    for (const auto& C : Cases) {
        testkit::SmallTmpfs Disk(Dir.File(std::string("disk-") + C.Failing), 256 * 1024);
        if (!Disk.Mounted()) ZORSD_MACHINE_SKIP() << "mounting a tmpfs needs root";
        Disk.FillLeaving(C.Room);
        LogLines.clear();
        EXPECT_FALSE(ExtractRecord(Image, H, Disk.Path(), TFormatSettings{}, Log, SaveName)) << C.Name;
        EXPECT_FALSE(FileExists(Disk.Path() + "record.wav")) << C.Name;
        EXPECT_FALSE(FileExists(Disk.Path() + "sdaudio.raw")) << C.Name;
        EXPECT_EQ(LogLines, std::vector<std::string>{"Ошибка записи в файл: " + Disk.Path() + C.Failing +
                                                     " (No space left on device)"})
            << C.Name;
    }
    // With room enough the same recording is made.
    testkit::SmallTmpfs Disk(Dir.File("disk-room"), 256 * 1024);
    LogLines.clear();
    EXPECT_TRUE(ExtractRecord(Image, H, Disk.Path(), TFormatSettings{}, Log, SaveName));
    EXPECT_EQ(ReadWholeFile(Disk.Path() + "record.wav").size(), 46u + 2 * Audio.size());
    EXPECT_TRUE(LogLines.empty());
}

// The outcomes the export tells apart: no sound, a card that cannot be read.
TEST_F(TExtractFixture, ResultNamesWhatFailed) {
    const TAudioRecordHeader Empty = MakeRecordHeader(1, 0, 0, "0", "0");
    const TAudioRecordHeader Long = MakeRecordHeader(3, 4687, 0, "7", "1");
    MakeImage(1, {{1, Empty, {}}, {3, Long, Companded(512, 1)}});
    EXPECT_EQ(ExtractRecording(Image, Empty, Work, {}, Log, SaveName), TExtractResult::NoSound);
    EXPECT_EQ(ExtractRecording(Image, Long, Work, {}, Log, SaveName), TExtractResult::ReadFailed);
    EXPECT_EQ(ExtractRecording(Image, MakeRecordHeader(1, 1, 0, "0", "0"), Work, {}, Log, SaveName),
              TExtractResult::Made);
    EXPECT_EQ(ExtractRecording(Dir.File("missing.img"), Long, Work, {}, Log, SaveName), TExtractResult::ReadFailed);
}

TEST(MakeRecordWav, EmptyOrMissingRawGivesNothing) {
    TempDir Dir;
    EXPECT_FALSE(MakeRecordWav(Dir.Path()));
    WriteWholeFile(Dir.File("sdrecord.raw"), "");
    WriteWholeFile(Dir.File("sdaudio.raw"), "stale");
    EXPECT_FALSE(MakeRecordWav(Dir.Path()));
    EXPECT_FALSE(FileExists(Dir.File("sdaudio.raw")));
    EXPECT_FALSE(FileExists(Dir.File("record.wav")));
}

TEST(MakeSaveFileName, NamesAreOnePathComponent) {
    const TFormatSettings Ru = RussianMonths();
    const struct {
        uint16_t Number;
        std::string AddressCp1251;
        uint32_t Time;
        const TFormatSettings* Fs;
        std::string Expected;
    } Cases[] = {
        {12, "5501", Oct24_2016_140509, &Ru, "12_5501 14_05_09 24_окт_2016.wav"},
        {0, "", 5183999, &Ru, "0_ 23_59_59 29_фев_2000.wav"},
        {65535, "\xCC\xEE\xF1\xEA\xE2\xE0", 0, &Ru, "65535_Москва 00_00_00 01_янв_2000.wav"},
        {7, "../../etc/x", 0, &Ru, "7_.._.._etc_x 00_00_00 01_янв_2000.wav"},
        {7, "a/b", 0, &Ru, "7_a_b 00_00_00 01_янв_2000.wav"},
        {7, "tab\there\x7F", 0, &Ru, "7_tab_here_ 00_00_00 01_янв_2000.wav"},
#ifdef _WIN32
        {7, "a\\b:c*?\"<>|", 0, &Ru, "7_a_b_c______ 00_00_00 01_янв_2000.wav"}, // none of these in Windows names
        {7, "..\\..\\x", 0, &Ru, "7_.._.._x 00_00_00 01_янв_2000.wav"},
#else
        {7, "a\\b:c*?", 0, &Ru, "7_a\\b:c*? 00_00_00 01_янв_2000.wav"}, // legal on Linux: kept
#endif
        {3, "  lead  ", 0, &Ru, "3_  lead 00_00_00 01_янв_2000.wav"},
    };
    for (const auto& C : Cases) {
        const TAudioRecordHeader H = MakeRecordHeader(C.Number, 1, C.Time, C.AddressCp1251, "");
        const std::string Name = MakeSaveFileName(H, *C.Fs);
        EXPECT_EQ(Name, C.Expected);
        for (const char C : Name) EXPECT_FALSE(ForbiddenInFileName(static_cast<unsigned char>(C))) << Name;
        EXPECT_NE(Name, ".");
        EXPECT_NE(Name, "..");
    }
}

TEST(WaveformHintText, ShowsNumberThenAddressConsoleAndDuration) {
    const TAudioRecordHeader H = MakeRecordHeader(5, 4687, 0, "5501", "\xCF\xD3 1");
    EXPECT_EQ(WaveformHintText(H, RussianMonths()), "Запись 5\n5501 ПУ 1 300,0 сек");
}
