/*
 * Tests the byte-to-sample expansion and the WAV writer. ExpandSample is checked against worked
 * values, against the oracle for all 256 bytes, and for its order and sign symmetry.
 * SerializeWaveFormat and WriteWavFile are checked byte by byte: the 46-byte header, pad bytes
 * after odd chunks, no file left on failure, and long data copied unchanged. The last test reads
 * the result back with python3's wave module and sox, and skips when either is absent.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/Mmio.h"
#include "support/File.h"
#include "tests/testkit/WavOracle.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

namespace {

uint32_t U32(const std::string& B, size_t At) {
    // The top byte is widened to uint32_t before the shift by 24, because a byte of 0x80 or more
    // shifted as an int would overflow into its sign bit.
    return static_cast<uint8_t>(B[At]) | static_cast<uint8_t>(B[At + 1]) << 8 | static_cast<uint8_t>(B[At + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(B[At + 3])) << 24;
}
uint16_t U16(const std::string& B, size_t At) {
    return static_cast<uint16_t>(static_cast<uint8_t>(B[At]) | static_cast<uint8_t>(B[At + 1]) << 8);
}

// Lays each sample out low byte first, as WAV data is stored: -9000 is 0xDCD8 and becomes D8 DC.
std::string Samples(std::initializer_list<int16_t> Values) {
    std::string Out;
    for (int16_t V : Values) {
        Out.push_back(static_cast<char>(V & 0xFF));
        Out.push_back(static_cast<char>((V >> 8) & 0xFF));
    }
    return Out;
}

} // namespace

// The table covers both ends: 0x00 gives the largest positive sample and 0x7E/0x7F the smallest
// magnitudes. Each byte from 0x80 upward gives the negation of the byte 0x80 below it, e.g. 0xFF
// gives 4 against -4 for 0x7F.
TEST(ExpandSample, WorkedValues) {
    const struct {
        uint8_t Byte;
        int16_t Sample;
    } Cases[] = {
        {0x00, 31612},  {0x01, 30588},  {0x0F, 16252},  {0x10, 15740}, {0x70, 116}, {0x7E, 4}, {0x7F, -4},
        {0x80, -31612}, {0x81, -30588}, {0x8F, -16252}, {0xF0, -116},  {0xFE, -4},  {0xFF, 4},
    };
    for (const auto& C : Cases) EXPECT_EQ(ExpandSample(C.Byte), C.Sample) << "byte " << int(C.Byte);
}

// Every byte, against the coding worked out independently of the product.
TEST(ExpandSample, EveryByteFollowsTheDeviceCoding) {
    for (int A = 0; A < 256; ++A)
        EXPECT_EQ(ExpandSample(static_cast<uint8_t>(A)), testkit::OracleSample(static_cast<uint8_t>(A)))
            << "byte " << A;
}

TEST(ExpandSample, RisesFrom7FDownTo00AndMirrorsAbove80) {
    // Strictly less, so the sample grows at every step from 0x7F down to 0x00 and no two bytes of
    // the lower half share a value.
    for (int A = 0x7F; A > 0; --A)
        EXPECT_LT(ExpandSample(static_cast<uint8_t>(A)), ExpandSample(static_cast<uint8_t>(A - 1))) << A;
    for (int A = 0; A < 0x80; ++A)
        EXPECT_EQ(ExpandSample(static_cast<uint8_t>(A + 0x80)), -ExpandSample(static_cast<uint8_t>(A))) << A;
}

TEST(WaveFormat, RecordFormatIsEighteenBytesOfPcm) {
    const std::vector<uint8_t> Bytes = SerializeWaveFormat(RecordWaveFormat());
    // Little-endian fields: format 1, channels 1, 0x1F40 = 8000 Hz, 0x3E80 = 16000 bytes a second,
    // block align 2, 16 bits, extra size 0.
    const std::vector<uint8_t> Expected{1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0, 2, 0, 16, 0, 0, 0};
    EXPECT_EQ(Bytes, Expected);
}

TEST(WriteWavFile, OneSectorOfSamplesGivesTheRecorderLayout) {
    TempDir Dir;
    std::string Data;
    for (int I = 0; I < 512; ++I) Data += Samples({static_cast<int16_t>(I * 37 - 9000)});
    WriteWholeFile(Dir.File("in.raw"), Data);
    ASSERT_TRUE(WriteWavFile(RecordWaveFormat(), Dir.File("in.raw"), Dir.File("out.wav")));

    const std::string Wav = ReadWholeFile(Dir.File("out.wav"));
    // 46 = 12 for RIFF, size and WAVE, plus 8 for the fmt header, 18 for the format and 8 for the
    // data header; RIFF then counts 1070 - 8 = 1062.
    ASSERT_EQ(Wav.size(), 46u + 1024u);
    EXPECT_EQ(Wav.substr(0, 4), "RIFF");
    EXPECT_EQ(U32(Wav, 4), 1062u);
    EXPECT_EQ(Wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(U32(Wav, 16), 18u);
    EXPECT_EQ(U16(Wav, 20), 1); // PCM
    EXPECT_EQ(U16(Wav, 22), 1); // mono
    EXPECT_EQ(U32(Wav, 24), 8000u);
    EXPECT_EQ(U32(Wav, 28), 16000u);
    EXPECT_EQ(U16(Wav, 32), 2);
    EXPECT_EQ(U16(Wav, 34), 16);
    EXPECT_EQ(U16(Wav, 36), 0); // extra size
    EXPECT_EQ(Wav.substr(38, 4), "data");
    EXPECT_EQ(U32(Wav, 42), 1024u);
    EXPECT_EQ(Wav.substr(46), Data);
}

TEST(WriteWavFile, OddChunkSizesArePaddedAndCounted) {
    TempDir Dir;
    WriteWholeFile(Dir.File("in.raw"), "abc"); // 3 data bytes: odd
    TWaveFormat Format = RecordWaveFormat();
    Format.ExtraSize = 1; // fmt chunk of 19 bytes: odd
    Format.Extra = {0xAB};
    ASSERT_TRUE(WriteWavFile(Format, Dir.File("in.raw"), Dir.File("out.wav")));

    const std::string Wav = ReadWholeFile(Dir.File("out.wav"));
    EXPECT_EQ(U32(Wav, 16), 19u);
    EXPECT_EQ(static_cast<uint8_t>(Wav[20 + 18]), 0xAB);
    // The 19-byte fmt chunk ends at 20 + 19 = 39, so the pad at 39 moves the data header to 40,
    // its size to 44 and its bytes to 48.
    EXPECT_EQ(Wav[20 + 19], '\0'); // pad after the odd fmt chunk
    EXPECT_EQ(Wav.substr(40, 4), "data");
    EXPECT_EQ(U32(Wav, 44), 3u); // the size excludes the pad
    EXPECT_EQ(Wav.substr(48, 3), "abc");
    // Three data bytes at 48..50 and a pad at 51 make 52 bytes, so RIFF is 52 - 8 = 44.
    ASSERT_EQ(Wav.size(), 52u);             // ... and the pad follows it
    EXPECT_EQ(U32(Wav, 4), Wav.size() - 8); // RIFF counts both pads
}

TEST(WriteWavFile, FailureLeavesNoWavOfThatName) {
    TempDir Dir;
    WriteWholeFile(Dir.File("empty.raw"), "");
    const struct {
        const char* What;
        std::string Data;
    } Cases[] = {
        {"data file missing", Dir.File("missing.raw")},
        {"data file empty", Dir.File("empty.raw")},
    };
    for (const auto& C : Cases) {
        WriteWholeFile(Dir.File("out.wav"), "an older file");
        // Both an absent and an empty data file fail, and the older out.wav is removed, not kept
        // under that name.
        EXPECT_FALSE(WriteWavFile(RecordWaveFormat(), C.Data, Dir.File("out.wav"))) << C.What;
        EXPECT_FALSE(FileExists(Dir.File("out.wav"))) << C.What;
    }
    // A WAV that cannot be created: its folder is missing.
    WriteWholeFile(Dir.File("in.raw"), "ab");
    EXPECT_FALSE(WriteWavFile(RecordWaveFormat(), Dir.File("in.raw"), Dir.File("no/such/out.wav")));
}

TEST(WriteWavFile, LargeDataCopiesInBlocksUnchanged) {
    TempDir Dir;
    // 12290 bytes is not a multiple of 4096, and the I / 4096 term makes each 4096-byte stretch
    // differ, so a repeated, dropped or cut-short block changes the result.
    std::string Data(4096 * 3 + 2, '\0');
    for (size_t I = 0; I < Data.size(); ++I) Data[I] = static_cast<char>(I * 131 + I / 4096);
    WriteWholeFile(Dir.File("in.raw"), Data);
    ASSERT_TRUE(WriteWavFile(RecordWaveFormat(), Dir.File("in.raw"), Dir.File("out.wav")));
    const std::string Wav = ReadWholeFile(Dir.File("out.wav"));
    EXPECT_EQ(U32(Wav, 42), Data.size());
    EXPECT_EQ(Wav.substr(46), Data);
}

// Other programs must read what we write: python's wave module and sox.
TEST(WriteWavFile, AcceptedByPythonWaveAndSox) {
    TempDir Dir;
    std::string Data;
    // 8000 samples at 8000 Hz make one second of a sawtooth from -12000 to 11700, which matches
    // the frame and sample counts checked below.
    for (int I = 0; I < 8000; ++I) Data += Samples({static_cast<int16_t>((I % 80) * 300 - 12000)});
    WriteWholeFile(Dir.File("in.raw"), Data);
    ASSERT_TRUE(WriteWavFile(RecordWaveFormat(), Dir.File("in.raw"), Dir.File("out.wav")));
    const std::string Wav = Dir.File("out.wav");

    if (std::system("command -v python3 >/dev/null 2>&1") != 0) ZORSD_MACHINE_SKIP() << "python3 is not installed";
    // The script exits 0 only when channels, sample width, frame rate and frame count read back as
    // 1, 2, 8000 and 8000; the path is single-quoted for the shell.
    const std::string Py = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                           "sys.exit(0 if (w.getnchannels(),w.getsampwidth(),w.getframerate(),w.getnframes())"
                           "==(1,2,8000,8000) else 1)\" '" +
                           Wav + "'";
    EXPECT_EQ(std::system(Py.c_str()), 0);

    if (std::system("command -v sox >/dev/null 2>&1") != 0) ZORSD_MACHINE_SKIP() << "sox is not installed";
    const std::string Out = Dir.File("soxi.txt");
    const struct {
        const char* Flag;
        const char* Value;
    } Facts[] = {{"-s", "8000\n"}, {"-r", "8000\n"}, {"-c", "1\n"}, {"-b", "16\n"}, {"-e", "Signed Integer PCM\n"}};
    for (const auto& F : Facts) {
        // Each sox query goes to a file and is compared including its trailing newline: samples,
        // rate, channels, bits and encoding.
        ASSERT_EQ(std::system(("sox --i " + std::string(F.Flag) + " '" + Wav + "' > '" + Out + "' 2>&1").c_str()), 0);
        EXPECT_EQ(ReadWholeFile(Out), F.Value) << F.Flag;
    }
}
