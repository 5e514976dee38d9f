#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/Envelope.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

TEST(EnvelopeBlockValue, LoudCapsAndQuietIsZero) {
    const struct {
        uint8_t Byte;
        uint8_t Value;
    } Cases[] = {
        {0x00, 255},              // 80 x 31612 = 2528960 -> 308, capped
        {0x80, 255}, {0xFF, 0},   // 80 x 4 = 320 -> 0
        {0x7F, 0},   {0x10, 153}, // 80 x 15740 / 8192
        {0x70, 1},                // 80 x 116 = 9280 -> 1
    };
    for (const auto& C : Cases) {
        const std::vector<uint8_t> Block(80, C.Byte);
        EXPECT_EQ(EnvelopeBlockValue(Block.data()), C.Value) << "byte " << int(C.Byte);
    }
}

TEST(LoadEnvelopeFile, OneValuePerWholeBlockTailIgnored) {
    TempDir Dir;
    std::string Raw(80, '\x00');
    Raw += std::string(80, '\xFF');
    Raw += std::string(80, '\x90');
    Raw += std::string(79, '\x00'); // tail shorter than a block
    WriteWholeFile(Dir.File("a.raw"), Raw);
    std::vector<uint8_t> Env{1, 2, 3, 4, 5};
    ASSERT_TRUE(LoadEnvelopeFile(Dir.File("a.raw"), Env));
    const std::vector<uint8_t> Block90(80, 0x90);
    EXPECT_EQ(Env, (std::vector<uint8_t>{255, 0, EnvelopeBlockValue(Block90.data())}));
}

TEST(LoadEnvelopeFile, ShortOrMissingFileGivesNoEnvelope) {
    TempDir Dir;
    WriteWholeFile(Dir.File("short.raw"), std::string(79, '\0'));
    std::vector<uint8_t> Env{9};
    EXPECT_TRUE(LoadEnvelopeFile(Dir.File("short.raw"), Env));
    EXPECT_TRUE(Env.empty());
    Env = {9};
    EXPECT_FALSE(LoadEnvelopeFile(Dir.File("missing.raw"), Env));
    EXPECT_TRUE(Env.empty());
}

TEST(EnvelopePixelToPosition, OneColumnIsTenMillisecondsUntilTheEnvelopeIsWider) {
    const struct {
        int X, Width, Count, Ms;
    } Cases[] = {
        {150, 785, 300, 1500},                            // envelope narrower than the view: 10 ms per column
        {0, 785, 300, 0},          {150, 785, 785, 1500}, // equal width: still one to one
        {100, 785, 29996, 38211},                         // a full slot: 1000 x 29996 / 785 = 38211.4
        {784, 785, 29996, 299577}, {5, 785, 0, 50},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(EnvelopePixelToPosition(C.X, C.Width, C.Count), C.Ms) << C.X << " " << C.Width << " " << C.Count;
}

TEST(ComputeWaveColumns, NarrowEnvelopeIsCopiedOneToOne) {
    std::vector<uint8_t> Env(300);
    for (size_t I = 0; I < Env.size(); ++I) Env[I] = static_cast<uint8_t>(I % 256);
    const TWaveColumns C = ComputeWaveColumns(Env, 785, 1500);
    ASSERT_EQ(C.Columns.size(), 785u);
    EXPECT_EQ(C.Drawn, 300);
    EXPECT_EQ(C.Marker, 150);
    EXPECT_TRUE(std::equal(Env.begin(), Env.end(), C.Columns.begin()));
    EXPECT_EQ(C.Columns[300], 0);
}

TEST(ComputeWaveColumns, WideEnvelopeIsAveragedPerColumn) {
    // A full slot: 29996 blocks over 785 columns, about 38.2 blocks each.
    std::vector<uint8_t> Env(29996);
    for (size_t I = 0; I < Env.size(); ++I) Env[I] = I % 2 ? 200 : 101; // mean 150.5 -> 150
    const TWaveColumns C = ComputeWaveColumns(Env, 785, 38211);
    EXPECT_EQ(C.Drawn, 785);
    EXPECT_EQ(C.Marker, 99); // 3821 / 38.21 = 99.99
    for (int I : {0, 1, 400, 784}) EXPECT_NEAR(C.Columns[static_cast<size_t>(I)], 150, 1) << I;

    // Column i averages blocks trunc(i r) .. trunc((i + 1) r) - 1.
    std::vector<uint8_t> Steps(8);
    for (size_t I = 0; I < Steps.size(); ++I) Steps[I] = static_cast<uint8_t>(10 * I);
    const TWaveColumns S = ComputeWaveColumns(Steps, 3, 0); // r = 2.67: blocks 0-1, 2-4, 5-7
    EXPECT_EQ(S.Columns, (std::vector<uint8_t>{5, 30, 60}));
}

// Every step truncates: the column mean, the blocks a column covers, and the
// marker, which is the position in whole 10 ms blocks divided by the ratio.
TEST(ComputeWaveColumns, MeansAndMarkerAreTruncatedNotRounded) {
    const std::vector<uint8_t> Env{1, 2, 2, 3, 255, 254}; // r = 1.5
    struct Case {
        int PlayPosition, Marker;
    };
    const Case Cases[] = {
        {0, 0},
        {19, 0}, // 1 block / 1.5 = 0.67 (1.9 / 1.5 would give 1)
        {45, 2}, // 4 / 1.5 = 2.67
        {60, 4}, // 6 / 1.5 = 4: the end of the envelope, drawn at the last column + 1
    };
    for (const auto& C : Cases) {
        const TWaveColumns W = ComputeWaveColumns(Env, 4, C.PlayPosition);
        EXPECT_EQ(W.Drawn, 4);
        EXPECT_EQ(W.Columns, (std::vector<uint8_t>{1, 2, 3, 254})) << "blocks 0, 1-2, 3, 4-5; 254.5 -> 254";
        EXPECT_EQ(W.Marker, C.Marker) << C.PlayPosition;
    }
}

TEST(WaveBarHalfHeight, ScalesByHeightOver512) {
    EXPECT_EQ(WaveBarHalfHeight(255, 128), 63);
    EXPECT_EQ(WaveBarHalfHeight(4, 128), 1);
    EXPECT_EQ(WaveBarHalfHeight(3, 128), 0);
    EXPECT_EQ(WaveBarHalfHeight(255, 94), 46);
}
