/*
 * Checks the card image writer, the sample compander and resampler, the WAV reader and the demo
 * card builder by writing files into a temporary folder and reading their bytes back.
 * WriteCardImage lays a card out as whole cylinders of 16065 sectors of 512 bytes. The file-system
 * area starts at sector 0. Each recording has a 512-byte header at sector Slot*4688, and its audio
 * starts at sector RecordNumber*4688+1. The demo-card checks scan the written image with RunScan,
 * collect the headers through a listener, and read each recording's audio back to measure its
 * loudness.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "audio/Mmio.h"
#include "store/builder/CardImage.h"
#include "store/builder/DemoCard.h"
#include "store/builder/DemoSpeech.h"
#include "store/RecordHeader.h"
#include "store/Scan.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TCardBuilder;
using zorsd::testkit::TempDir;

namespace {

// Returns the 512 bytes of sector Lba, so Lba 2 gives bytes 1024..1535. substr throws
// std::out_of_range when Lba*512 lies past the end of the image.
std::string SectorAt(const std::string& Image, uint64_t Lba) { return Image.substr(Lba * 512, 512); }

// Reads two bytes as a little-endian 16-bit value: bytes 0x34 and 0x12 give 0x1234.
uint16_t U16At(const std::string& S, size_t Offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(S[Offset]) | (static_cast<uint8_t>(S[Offset + 1]) << 8));
}

// Keeps every header the scan hands over. Any scan message is reported as a failure, so each check
// that uses this listener also requires a scan without messages.
struct THeaderCollector : TScanListener {
    std::vector<TAudioRecordHeader> Headers;
    void ShowScanProgress(int32_t) override {}
    void ShowScanMessage(const std::string& Message) override { ADD_FAILURE() << Message; }
    // Each row arrives as a raw header sector and is parsed at once into a header value kept for
    // the later checks.
    void AddRecordRow(const uint8_t* SectorBuffer) override { Headers.push_back(ParseRecordHeader(SectorBuffer)); }
    void ShowScanStatistics() override {}
};

} // namespace

TEST(CardImage, LaysOutGeometryFileSystemHeadersAndAudio) {
    TempDir Dir;
    TCardImageLayout Layout;
    Layout.Cylinders = 2;
    // Entry (1,3) counts 3 sectors and the 0xFFFF tag ends the table, so (2,50) after it is not
    // counted and the area is sector 0 plus sectors 1..3.
    Layout.FileSystemTable = {{1, 3}, {0xFFFF, 9}, {2, 50}};
    Layout.Recordings.push_back(testkit::FixtureRecording(2, 2, 3));
    // The header goes to slot 4 at LBA 18752, while its audio is placed by its record number, from
    // LBA 4689.
    Layout.Recordings.push_back(testkit::FixtureRecording(4, 1, 2)); // audio belongs to number 1
    ASSERT_TRUE(WriteCardImage(Dir.File("card.img"), Layout));
    const std::string Image = ReadWholeFile(Dir.File("card.img"));
    // Two cylinders take 2*16065*512 = 16,450,560 bytes, whatever the recordings hold.
    ASSERT_EQ(Image.size(), 2u * 16065 * 512);

    const std::string Sector0 = SectorAt(Image, 0);
    // Sector 0 holds the signature in its first four bytes, then the table as little-endian (tag,
    // count) pairs from offset 4.
    EXPECT_EQ(Sector0.substr(0, 4), "Ei62");
    EXPECT_EQ(U16At(Sector0, 4), 1);
    EXPECT_EQ(U16At(Sector0, 6), 3);
    EXPECT_EQ(U16At(Sector0, 8), 0xFFFF);
    // The area is sector 0 and three more: filled, all different; after it, nothing.
    std::set<std::string> AreaSectors;
    for (uint64_t S = 1; S <= 3; ++S) {
        EXPECT_NE(SectorAt(Image, S), std::string(512, '\0')) << S;
        AreaSectors.insert(SectorAt(Image, S));
    }
    EXPECT_EQ(AreaSectors.size(), 3u);
    EXPECT_EQ(SectorAt(Image, 4), std::string(512, '\0'));

    for (const TCardRecording& R : Layout.Recordings) {
        // The slot 2 header lies at LBA 9376. Only its first 52 bytes carry the serialised header,
        // and the other 460 bytes of the sector must stay zero.
        const std::string Header = SectorAt(Image, uint64_t{R.Slot} * 4688);
        const auto Expected = SerializeRecordHeader(R.Header);
        EXPECT_EQ(Header.substr(0, 52), std::string(Expected.begin(), Expected.end()));
        EXPECT_EQ(Header.substr(52), std::string(460, '\0'));
        // Audio begins one sector after the start of its record number's slot: record 2 starts at
        // LBA 9377, which is byte 4,801,024.
        const std::string Audio = Image.substr((uint64_t{R.Header.RecordNumber} * 4688 + 1) * 512, R.Audio.size());
        EXPECT_EQ(Audio, std::string(R.Audio.begin(), R.Audio.end())) << "recording " << R.Header.RecordNumber;
    }
}

TEST(CardImage, IsSparse) {
    TempDir Dir;
    TCardBuilder Card(64); // 500 MiB of card
    Card.Recording(1, 100);
    Card.Write(Dir.File("card.img"));
    struct stat St {};
    ASSERT_EQ(stat(Dir.File("card.img").c_str(), &St), 0);
    EXPECT_EQ(St.st_size, 64LL * 16065 * 512);
    // st_blocks counts 512-byte units, so under 4 MiB allocated in a file of 526,417,920 bytes
    // shows that unwritten sectors are left as holes.
    EXPECT_LT(St.st_blocks * 512LL, 4LL * 1024 * 1024);
}

TEST(CardImage, FillsInTheMagicOnlyWhenLeftEmpty) {
    TempDir Dir;
    TCardImageLayout Layout;
    Layout.Cylinders = 1;
    TCardRecording Plain;
    Plain.Slot = 1;
    Plain.Header.RecordNumber = 1;
    TCardRecording Damaged = Plain;
    Damaged.Slot = 2;
    // This magic is not empty, so the writer keeps it as given, while Plain's empty magic is
    // filled with the default.
    std::memcpy(Damaged.Header.Magic.data(), "audiorecord", 11);
    Layout.Recordings = {Plain, Damaged};
    ASSERT_TRUE(WriteCardImage(Dir.File("card.img"), Layout));
    const std::string Image = ReadWholeFile(Dir.File("card.img"));
    // Slot 1's header is at LBA 4688, and slot 2's is at 9376.
    EXPECT_EQ(SectorAt(Image, 4688).substr(0, 11), "AUDIORECORD");
    EXPECT_EQ(SectorAt(Image, 2 * 4688).substr(0, 11), "audiorecord");
}

TEST(CardImage, RefusesWhatLiesPastTheEnd) {
    TempDir Dir;
    struct TCase {
        uint32_t Slot;
        uint16_t Number;
        size_t AudioBytes;
    };
    // One cylinder holds 16065 sectors: slots 0..2 whole, slot 3 partly (LBA 14064..16064).
    const TCase Cases[] = {{4, 1, 0}, {1, 4, 512}, {3, 3, 2001 * 512}};
    // Each case ends past LBA 16064. Slot 4's header would sit at 18752, and record 4's audio
    // would start at 18753. Record 3's audio starts at 14065, and 2001 sectors would reach 16065,
    // one past the end.
    for (const auto& C : Cases) {
        TCardImageLayout Layout;
        Layout.Cylinders = 1;
        TCardRecording R = testkit::FixtureRecording(C.Slot, C.Number, 1);
        R.Audio.assign(C.AudioBytes, 0x55);
        Layout.Recordings = {R};
        // errno is cleared first, so an EINVAL seen afterwards can only come from this call.
        errno = 0;
        EXPECT_FALSE(WriteCardImage(Dir.File("card.img"), Layout)) << C.Slot << "/" << C.Number;
        EXPECT_EQ(errno, EINVAL);
    }
    TCardImageLayout Fits;
    Fits.Cylinders = 1;
    // Record 3 in slot 3 with 2000 sectors of audio covers LBA 14065..16064, the last sector of
    // the single cylinder.
    TCardRecording R = testkit::FixtureRecording(3, 3, 1);
    R.Audio.assign(2000 * 512, 0x55); // ends exactly at the end of the image
    Fits.Recordings = {R};
    EXPECT_TRUE(WriteCardImage(Dir.File("card.img"), Fits));
}

TEST(CardImage, FixtureCutsTheImageAtASlot) {
    TempDir Dir;
    TCardBuilder Card(2);
    Card.Recording(1).CutAtSlot(3);
    // TotalSectors still reports the full geometry, 2*16065, even though the file written is cut.
    EXPECT_EQ(Card.TotalSectors(), 32130);
    Card.Write(Dir.File("card.img"));
    // CutAtSlot(3) ends the file where slot 3 would begin, at LBA 14064, which is 7,200,768 bytes.
    EXPECT_EQ(ReadWholeFile(Dir.File("card.img")).size(), 3u * 4688 * 512);
}

// The compander is the inverse of the playback expansion: every device byte
// survives expansion and companding, and a sample goes to its nearest code.
TEST(DemoSound, CompandingInvertsTheExpansion) {
    // Each of the 256 device bytes must come back unchanged after expanding it and companding the
    // sample.
    for (int B = 0; B < 256; ++B) {
        const int16_t Sample = ExpandSample(static_cast<uint8_t>(B));
        EXPECT_EQ(ExpandSample(CompandSample(Sample)), Sample) << B;
    }
    // Every 97th value of the 16-bit range is checked. No code may expand closer to the sample
    // than the chosen one; ties pass because the comparison is <=.
    for (int S = -32768; S <= 32767; S += 97) {
        const int Got = ExpandSample(CompandSample(static_cast<int16_t>(S)));
        for (int B = 0; B < 256; ++B)
            ASSERT_LE(std::abs(Got - S), std::abs(ExpandSample(static_cast<uint8_t>(B)) - S)) << S;
    }
    EXPECT_LT(CompandSample(20000), 0x80); // positive samples are the low bytes on this device
    EXPECT_GE(CompandSample(-20000), 0x80);
}

TEST(DemoSound, ResamplesByLinearInterpolation) {
    // Doubling the rate puts output i at input position i/2, so odd outputs are midpoints (50
    // between 0 and 100). The last output, at 5.5, has no right neighbour and repeats 500.
    const std::vector<int16_t> Ramp = {0, 100, 200, 300, 400, 500};
    EXPECT_EQ(ResampleLinear(Ramp, 2, 4),
              (std::vector<int16_t>{0, 50, 100, 150, 200, 250, 300, 350, 400, 450, 500, 500}));
    // Going from 3 to 1 keeps every third sample, so six inputs give 0 and 300.
    EXPECT_EQ(ResampleLinear(Ramp, 3, 1), (std::vector<int16_t>{0, 300}));
    // An empty input and a source rate of 0 both yield an empty result.
    EXPECT_TRUE(ResampleLinear({}, 22050, 8000).empty());
    EXPECT_TRUE(ResampleLinear(Ramp, 0, 8000).empty());
    // One second at 22050 Hz must become exactly one second, 8000 samples, at 8000 Hz.
    EXPECT_EQ(ResampleLinear(std::vector<int16_t>(22050, 7), 22050, 8000).size(), 8000u);
}

TEST(DemoSound, ReadsPcmWaveFilesAndRefusesOthers) {
    // Builds a WAV file in memory. The RIFF size is left 0, and a LIST chunk of odd size 3 with
    // its pad byte precedes fmt. The 16-byte fmt chunk has rate 22050 and block align 2. DataSize
    // is written as given, whatever the samples add up to.
    auto Wav = [](uint16_t Format, uint16_t Channels, uint16_t Bits, std::vector<int16_t> Data, uint32_t DataSize) {
        std::vector<uint8_t> B;
        auto Put = [&](const void* P, size_t N) {
            B.insert(B.end(), static_cast<const uint8_t*>(P), static_cast<const uint8_t*>(P) + N);
        };
        auto U32 = [&](uint32_t V) { Put(&V, 4); };
        auto U16 = [&](uint16_t V) { Put(&V, 2); };
        Put("RIFF", 4), U32(0), Put("WAVE", 4);
        Put("LIST", 4), U32(3), Put("abc\0", 4); // an odd chunk with its pad byte
        Put("fmt ", 4), U32(16), U16(Format), U16(Channels), U32(22050), U32(44100), U16(2), U16(Bits);
        Put("data", 4), U32(DataSize);
        for (int16_t S : Data) U16(static_cast<uint16_t>(S));
        return B;
    };
    std::vector<int16_t> Samples;
    uint32_t Rate = 0;
    // Mono 16-bit data of 6 bytes gives three samples and the rate from the fmt chunk.
    ASSERT_TRUE(ParseWavPcm16(Wav(1, 1, 16, {1, -2, 3}, 6), Samples, Rate));
    EXPECT_EQ(Samples, (std::vector<int16_t>{1, -2, 3}));
    EXPECT_EQ(Rate, 22050u);
    // A streamed file whose data size was never filled in: take what is there.
    ASSERT_TRUE(ParseWavPcm16(Wav(1, 1, 16, {5, 6}, 0xFFFFFFFF), Samples, Rate));
    // With the size 0xFFFFFFFF, the reader stops at the end of the buffer instead of refusing it.
    EXPECT_EQ(Samples, (std::vector<int16_t>{5, 6}));
    // The interleaved stereo frames 1,9 and 2,9 yield the first channel only.
    ASSERT_TRUE(ParseWavPcm16(Wav(1, 2, 16, {1, 9, 2, 9}, 8), Samples, Rate));
    EXPECT_EQ(Samples, (std::vector<int16_t>{1, 2}));
    // Format tag 3 and 8-bit samples are refused, as is a buffer holding only the RIFF tag.
    EXPECT_FALSE(ParseWavPcm16(Wav(3, 1, 16, {1}, 2), Samples, Rate));
    EXPECT_FALSE(ParseWavPcm16(Wav(1, 1, 8, {1}, 2), Samples, Rate));
    EXPECT_FALSE(ParseWavPcm16({'R', 'I', 'F', 'F'}, Samples, Rate));
    auto Truncated = Wav(1, 1, 16, {1}, 2);
    // The RIFF header and the LIST chunk take 24 bytes, so 30 bytes cut the file inside the fmt
    // chunk's header.
    Truncated.resize(30);
    EXPECT_FALSE(ParseWavPcm16(Truncated, Samples, Rate));
}

namespace {

// Scans a demo image and checks what a user would see in the list.
void ExpectDemoCard(const std::string& Path) {
    // The collector stops the test at the first scan message, so each demo card must scan without
    // any.
    THeaderCollector L;
    const std::atomic<bool> Terminated{false};
    // Scans the first 8 cylinders, 8*16065 sectors.
    RunScan(Path, 8 * 16065, L, Terminated);
    ASSERT_GE(L.Headers.size(), 6u);
    ASSERT_LE(L.Headers.size(), 8u);
    std::set<uint32_t> Times;
    std::set<uint16_t> Lengths;
    bool Cyrillic = false;
    std::ifstream Image(Path, std::ios::binary);
    for (const TAudioRecordHeader& H : L.Headers) {
        // One byte per sample at 8000 per second: 80 sectors are 40960 bytes, or 5.12 s. The
        // bounds allow recordings from 5 s to 40.5 s.
        const double Seconds = H.SectorCount * 512 / 8000.0;
        EXPECT_GE(Seconds, 5.0);
        EXPECT_LE(Seconds, 40.5);
        Times.insert(H.StartTime);
        Lengths.insert(H.SectorCount);
        // 0xD0 is the UTF-8 lead byte of most basic Cyrillic letters, so finding it in the address
        // or console text counts as Cyrillic text.
        if (AddressText(H).find("\xD0") != std::string::npos || ConsoleText(H).find("\xD0") != std::string::npos)
            Cyrillic = true;
        // Audible: the loudness of the recording is well above the line's hiss.
        std::string Audio(H.SectorCount * 512u, '\0');
        // Record N's audio starts one sector after LBA N*4688, mirroring the writer's layout.
        Image.seekg(static_cast<std::streamoff>((uint64_t{H.RecordNumber} * 4688 + 1) * 512));
        ASSERT_TRUE(Image.read(Audio.data(), static_cast<std::streamsize>(Audio.size())));
        double Energy = 0;
        for (char C : Audio) Energy += std::pow(ExpandSample(static_cast<uint8_t>(C)), 2);
        // The RMS of the expanded samples must exceed 500; the caption names the recording that
        // fails.
        EXPECT_GT(std::sqrt(Energy / static_cast<double>(Audio.size())), 500.0) << RecordCaption(H);
    }
    // Distinct start times and at least four distinct lengths make the list look varied.
    EXPECT_EQ(Times.size(), L.Headers.size());
    EXPECT_GE(Lengths.size(), 4u);
    EXPECT_TRUE(Cyrillic);
}

} // namespace

TEST(DemoCard, HasVariedAudibleRecordings) {
    TempDir Dir;
    std::string Error;
    ASSERT_TRUE(WriteDemoCardImage(Dir.File("demo.img"), Error)) << Error;
    ExpectDemoCard(Dir.File("demo.img"));
}

TEST(DemoCard, WithoutTheSpeechSynthesiserItIsMadeOfTonesAndAlwaysTheSame) {
    TempDir Dir;
    const char* OldPath = std::getenv("PATH");
    const std::string Saved = OldPath ? OldPath : "";
    // Pointing PATH at the empty temporary folder hides espeak-ng. The argument 1 replaces the
    // existing value.
    setenv("PATH", Dir.Path().c_str(), 1); // an empty folder: espeak-ng is not found
    std::string Error;
    const bool First = WriteDemoCardImage(Dir.File("a.img"), Error);
    const bool Second = WriteDemoCardImage(Dir.File("b.img"), Error);
    // PATH is restored before any assertion, since a failing ASSERT returns early and would leave
    // PATH changed for later tests.
    setenv("PATH", Saved.c_str(), 1);
    ASSERT_TRUE(First && Second) << Error;
    // Two runs producing byte-identical images show the tone fallback is deterministic.
    EXPECT_EQ(ReadWholeFile(Dir.File("a.img")), ReadWholeFile(Dir.File("b.img")));
    ExpectDemoCard(Dir.File("a.img"));
}

TEST(DemoCard, ReportsAFolderThatCannotBeWritten) {
    TempDir Dir;
    std::string Error;
    // The parent folder does not exist, so the file cannot be created, and the error text must
    // name the path.
    EXPECT_FALSE(WriteDemoCardImage(Dir.File("no-such-folder/demo.img"), Error));
    EXPECT_NE(Error.find("no-such-folder/demo.img"), std::string::npos) << Error;
}
