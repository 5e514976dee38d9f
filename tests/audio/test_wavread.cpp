/*
 * Tests the WAV reader. A file made by WriteWavFile must read back with its format and length.
 * Hand-built RIFF images from the small helpers below check that foreign chunks are skipped, that
 * a part frame is trimmed, that a truncated data chunk is kept and that each rejection gives its
 * exact message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Mmio.h"
#include "audio/WavRead.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

namespace {

// Turns a built RIFF text into the byte vector that ParseWavPcm takes.
std::vector<uint8_t> Bytes(const std::string& S) { return {S.begin(), S.end()}; }

std::string U32(uint32_t V) {
    // Little-endian, low byte first: U32(16) gives the bytes 16, 0, 0, 0.
    return {static_cast<char>(V), static_cast<char>(V >> 8), static_cast<char>(V >> 16), static_cast<char>(V >> 24)};
}

// Builds a 16-byte PCM fmt chunk. Only the low byte of Channels is written. For Fmt(1, 2, 8000,
// 16), Align is 2 * 16 / 8 = 4 and the byte rate is 8000 * 4 = 32000.
std::string Fmt(uint16_t Tag, uint16_t Channels, uint32_t Rate, uint16_t Bits) {
    const uint16_t Align = static_cast<uint16_t>(Channels * Bits / 8);
    std::string F = "fmt " + U32(16);
    F += {static_cast<char>(Tag), static_cast<char>(Tag >> 8), static_cast<char>(Channels), 0};
    F += U32(Rate) + U32(Rate * Align);
    F += {static_cast<char>(Align), 0, static_cast<char>(Bits), 0};
    return F;
}

std::string Riff(const std::string& Chunks) {
    // The RIFF size counts the 4 bytes of "WAVE" and every chunk after it, but not the 8-byte RIFF
    // header itself.
    return "RIFF" + U32(static_cast<uint32_t>(4 + Chunks.size())) + "WAVE" + Chunks;
}

} // namespace

TEST(ReadWavPcm, ReadsWhatWriteWavFileWrote) {
    TempDir Dir;
    // At 16 bits mono, 16000 bytes are 8000 samples, so at 8000 Hz LengthMs comes to 1000.
    WriteWholeFile(Dir.File("in.raw"), std::string(16000, '\x11')); // 8000 samples: one second
    ASSERT_TRUE(WriteWavFile(RecordWaveFormat(), Dir.File("in.raw"), Dir.File("a.wav")));
    TWavPcm Wav;
    std::string Error;
    ASSERT_TRUE(ReadWavPcm(Dir.File("a.wav"), Wav, Error)) << Error;
    EXPECT_EQ(Wav.Channels, 1);
    EXPECT_EQ(Wav.SampleRate, 8000u);
    EXPECT_EQ(Wav.BitsPerSample, 16);
    EXPECT_EQ(Wav.Data.size(), 16000u);
    EXPECT_EQ(Wav.LengthMs(), 1000);
}

TEST(ParseWavPcm, SkipsOtherChunksAndKeepsWholeFrames) {
    // A 7-byte data chunk is followed by one pad byte, because RIFF chunks of odd size are padded
    // to an even length. The LIST chunk of 3 bytes is padded the same way, and the parser must
    // step over it to reach fmt.
    const std::string Data = "data" + U32(7) + "abcdefg" + std::string(1, '\0');
    const std::string File = Riff("LIST" + U32(3) + "xyz" + std::string(1, '\0') + Fmt(1, 2, 8000, 16) + Data);
    TWavPcm Wav;
    std::string Error;
    ASSERT_TRUE(ParseWavPcm(Bytes(File), Wav, Error)) << Error;
    EXPECT_EQ(Wav.Channels, 2);
    EXPECT_EQ(Wav.Data.size(), 4u); // 7 bytes hold one whole 4-byte frame
    EXPECT_EQ(Wav.FrameCount(), 1u);
}

TEST(ParseWavPcm, RejectsWhatThePlayerCannotPlay) {
    const std::string Data = "data" + U32(2) + "ab";
    const struct {
        const char* What;
        std::string File;
        const char* Error;
    } Cases[] = {
        {"empty", "", "не файл RIFF WAVE"},
        {"not RIFF", "RIFX" + U32(4) + "WAVE", "не файл RIFF WAVE"},
        {"no fmt", Riff(Data), "нет блока формата"},
        {"no data", Riff(Fmt(1, 1, 8000, 16)), "нет блока данных"},
        {"not PCM", Riff(Fmt(6, 1, 8000, 8) + Data), "формат записи не PCM"},
        {"24 bits", Riff(Fmt(1, 1, 8000, 24) + Data), "неподдерживаемый формат: 1 кан., 8000 Гц, 24 бит"},
        {"no channels", Riff(Fmt(1, 0, 8000, 16) + Data), "неподдерживаемый формат: 0 кан., 8000 Гц, 16 бит"},
        {"rate 0", Riff(Fmt(1, 1, 0, 16) + Data), "неподдерживаемый формат: 1 кан., 0 Гц, 16 бит"},
        {"fmt cut off", Riff("fmt " + U32(16) + "abc"), "повреждён блок формата"},
    };
    for (const auto& C : Cases) {
        TWavPcm Wav;
        std::string Error;
        // Every case must fail and leave exactly its own message in Error.
        EXPECT_FALSE(ParseWavPcm(Bytes(C.File), Wav, Error)) << C.What;
        EXPECT_EQ(Error, C.Error) << C.What;
    }
}

TEST(ParseWavPcm, ACutOffDataChunkPlaysWhatItHas) {
    // The data chunk claims 1000 bytes but only 6 follow. At mono 16 bits the frame is 2 bytes, so
    // all 6 are whole frames and are kept.
    const std::string File = Riff(Fmt(1, 1, 8000, 16) + "data" + U32(1000) + "abcdef");
    TWavPcm Wav;
    std::string Error;
    ASSERT_TRUE(ParseWavPcm(Bytes(File), Wav, Error)) << Error;
    EXPECT_EQ(Wav.Data.size(), 6u);
}

TEST(ReadWavPcm, MissingFileSaysWhy) {
    TWavPcm Wav;
    std::string Error;
    EXPECT_FALSE(ReadWavPcm("/nonexistent/record.wav", Wav, Error));
    // The message must name the path that could not be read.
    EXPECT_NE(Error.find("/nonexistent/record.wav"), std::string::npos) << Error;
}
