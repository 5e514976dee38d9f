/*
 * Checks that ExpandRawFile turns each input byte into one little-endian 16-bit sample and returns
 * how many bytes it expanded. When the input is missing or empty, or the output cannot be created,
 * it must return 0 and leave any existing output untouched. An older, longer output must be
 * replaced rather than partly overwritten.
 */
#include <gtest/gtest.h>

#include <string>

#include "audio/Audiofunc.h"
#include "audio/Mmio.h"
#include "support/File.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WavOracle.h"

using namespace zorsd;
using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

namespace {

// Rebuilds sample Index from its two little-endian bytes; each byte is cast to uint8_t first so it
// cannot sign-extend, e.g. FC FF gives -4.
int16_t SampleAt(const std::string& Pcm, size_t Index) {
    return static_cast<int16_t>(static_cast<uint8_t>(Pcm[2 * Index]) | static_cast<uint8_t>(Pcm[2 * Index + 1]) << 8);
}

} // namespace

TEST(ExpandRawFile, QuietSectorsExpandToPlusAndMinusFour) {
    TempDir Dir;
    const struct {
        char Byte;
        int16_t Sample;
    } Cases[] = {{'\xFF', 4}, {'\x7F', -4}};
    for (const auto& C : Cases) {
        WriteWholeFile(Dir.File("in.raw"), std::string(512, C.Byte));
        ASSERT_EQ(ExpandRawFile(Dir.File("in.raw"), Dir.File("out.raw")), 512u);
        const std::string Pcm = ReadWholeFile(Dir.File("out.raw"));
        ASSERT_EQ(Pcm.size(), 1024u);
        for (size_t I = 0; I < 512; ++I) ASSERT_EQ(SampleAt(Pcm, I), C.Sample) << I;
    }
}

TEST(ExpandRawFile, OneByteBeyondAChunkTakesASecondChunk) {
    TempDir Dir;
    std::string Raw(32769, '\0');
    // The I >> 8 term shifts the pattern every 256 bytes (byte 256 is 1793 mod 256 = 1), so
    // neighbouring samples around index 32768 differ.
    for (size_t I = 0; I < Raw.size(); ++I) Raw[I] = static_cast<char>(I * 7 + (I >> 8));
    WriteWholeFile(Dir.File("in.raw"), Raw);
    ASSERT_EQ(ExpandRawFile(Dir.File("in.raw"), Dir.File("out.raw")), 32769u);

    const std::string Pcm = ReadWholeFile(Dir.File("out.raw"));
    ASSERT_EQ(Pcm.size(), 2u * 32769u);
    for (size_t I : {size_t{0}, size_t{1}, size_t{32767}, size_t{32768}})
        EXPECT_EQ(SampleAt(Pcm, I), testkit::OracleSample(static_cast<uint8_t>(Raw[I]))) << I;
}

TEST(ExpandRawFile, NothingToExpandGivesZeroAndLeavesTheOutput) {
    TempDir Dir;
    WriteWholeFile(Dir.File("empty.raw"), "");
    for (const std::string& In : {Dir.File("missing.raw"), Dir.File("empty.raw")}) {
        // Rewritten before each input, so a truncated or recreated output shows up as changed
        // content.
        WriteWholeFile(Dir.File("out.raw"), "kept");
        EXPECT_EQ(ExpandRawFile(In, Dir.File("out.raw")), 0u) << In;
        EXPECT_EQ(ReadWholeFile(Dir.File("out.raw")), "kept") << In;
    }
}

TEST(ExpandRawFile, OutputThatCannotBeCreatedGivesZero) {
    TempDir Dir;
    WriteWholeFile(Dir.File("in.raw"), "abc");
    EXPECT_EQ(ExpandRawFile(Dir.File("in.raw"), Dir.File("no/such/out.raw")), 0u);
}

TEST(ExpandRawFile, ReplacesALongerOlderOutput) {
    TempDir Dir;
    WriteWholeFile(Dir.File("out.raw"), std::string(5000, 'x'));
    WriteWholeFile(Dir.File("in.raw"), std::string(3, '\0'));
    ASSERT_EQ(ExpandRawFile(Dir.File("in.raw"), Dir.File("out.raw")), 3u);
    // Three input bytes give six output bytes, so any of the 5000 old bytes left behind would show
    // in the size.
    EXPECT_EQ(ReadWholeFile(Dir.File("out.raw")).size(), 6u);
}
