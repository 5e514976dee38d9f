/*
 * Turns speech or tones into the device's 8000 Hz companded bytes. SpeakText has espeak-ng write a
 * temporary WAV file, takes its first channel of 16-bit PCM through ParseWavPcm16 and brings it to
 * DeviceSampleRate with ResampleLinear, while ToneSamples makes tones directly at that rate.
 * CompandSamples then maps each sample to the byte whose DeviceExpansion lies nearest, by binary
 * search in a table of all 256 expansions sorted on first use.
 */
#include "store/builder/DemoSpeech.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <utility>

#include "support/File.h"
#include "support/Process.h"

namespace zorsd {

namespace {

// The device's expansion of one byte: inverted bits, 3-bit exponent, 4-bit
// mantissa; bytes below 0x80 are the positive half.
int DeviceExpansion(uint8_t A) {
    const unsigned U = A ^ 0xFFu;
    const unsigned E = (U >> 4) & 7u;
    const unsigned M = U & 15u;
    // Example: A=0x00 gives U=0xFF, E=7, M=15, so (16+15)<<10 = 31744, less 132 is 31612; A=0xFF
    // gives 16<<3 = 128, less 132 is -4, negated to 4.
    const int Magnitude = static_cast<int>((16u + M) << (E + 3u)) - 132;
    return A < 0x80 ? Magnitude : -Magnitude;
}

using TCodeTable = std::array<std::pair<int, uint8_t>, 256>;

const TCodeTable& SortedCodes() {
    static const TCodeTable Table = [] {
        TCodeTable T;
        for (int a = 0; a < 256; ++a) T[a] = {DeviceExpansion(static_cast<uint8_t>(a)), static_cast<uint8_t>(a)};
        // Pairs sort by expansion first, so the table is ordered by value and the binary search in
        // CompandSample can run on it.
        std::sort(T.begin(), T.end());
        return T;
    }();
    return Table;
}

uint16_t GetU16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }
uint32_t GetU32(const uint8_t* P) {
    return static_cast<uint32_t>(P[0]) | (static_cast<uint32_t>(P[1]) << 8) | (static_cast<uint32_t>(P[2]) << 16) |
           (static_cast<uint32_t>(P[3]) << 24);
}

bool ReadFileBytes(const std::string& Path, std::vector<uint8_t>& Bytes) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) return false;
    Bytes.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
    return true;
}

// Runs espeak-ng with a fixed argument vector (no shell), its output muted.
bool RunEspeak(const std::string& Voice, const std::string& Text, const std::string& WavPath) {
    return RunProgramQuietly({"espeak-ng", "-v", Voice, "-w", WavPath, Text});
}

} // namespace

uint8_t CompandSample(int16_t Sample) {
    const TCodeTable& T = SortedCodes();
    const int S = Sample;
    // The probe's byte is 0, the smallest, so this finds the first entry whose expansion is at
    // least S.
    auto It = std::lower_bound(T.begin(), T.end(), std::pair<int, uint8_t>{S, 0});
    // Samples beyond the largest expansion take its byte, and those below the smallest take the
    // smallest's byte.
    if (It == T.end()) return T.back().second;
    if (It == T.begin()) return It->second;
    const auto Below = std::prev(It);
    // A sample exactly midway between two expansions takes the lower one's byte.
    return (S - Below->first <= It->first - S) ? Below->second : It->second;
}

std::vector<uint8_t> CompandSamples(const std::vector<int16_t>& Samples) {
    std::vector<uint8_t> Out(Samples.size());
    std::transform(Samples.begin(), Samples.end(), Out.begin(), CompandSample);
    return Out;
}

std::vector<int16_t> ResampleLinear(const std::vector<int16_t>& In, uint32_t FromRate, uint32_t ToRate) {
    std::vector<int16_t> Out;
    if (In.empty() || FromRate == 0 || ToRate == 0) return Out;
    // The product is formed in 64 bits so a long input does not overflow before the division;
    // 22050 samples from 22050 Hz to 8000 Hz give N = 8000.
    const size_t N = static_cast<size_t>(static_cast<uint64_t>(In.size()) * ToRate / FromRate);
    Out.reserve(N);
    for (size_t i = 0; i < N; ++i) {
        const double Pos = static_cast<double>(i) * FromRate / ToRate;
        const size_t K = static_cast<size_t>(Pos);
        const double Frac = Pos - static_cast<double>(K);
        // Clamping the indices makes points past the last input sample repeat it.
        const double A = In[std::min(K, In.size() - 1)];
        const double B = In[std::min(K + 1, In.size() - 1)];
        Out.push_back(static_cast<int16_t>(std::lround(A + (B - A) * Frac)));
    }
    return Out;
}

bool ParseWavPcm16(const std::vector<uint8_t>& Bytes, std::vector<int16_t>& Samples, uint32_t& Rate) {
    if (Bytes.size() < 12 || std::memcmp(Bytes.data(), "RIFF", 4) != 0 || std::memcmp(Bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    uint16_t Channels = 0, Bits = 0, Format = 0;
    Rate = 0;
    size_t Pos = 12;
    while (Pos + 8 <= Bytes.size()) {
        const uint8_t* Chunk = Bytes.data() + Pos;
        // A writer that streams may leave a size larger than the file; take what is there.
        const size_t Size = std::min<size_t>(GetU32(Chunk + 4), Bytes.size() - Pos - 8);
        const uint8_t* Body = Chunk + 8;
        // Format stays 0 until a "fmt " chunk is met, so a "data" chunk that comes first fails the
        // check below.
        if (std::memcmp(Chunk, "fmt ", 4) == 0 && Size >= 16) {
            Format = GetU16(Body);
            Channels = GetU16(Body + 2);
            Rate = GetU32(Body + 4);
            Bits = GetU16(Body + 14);
        } else if (std::memcmp(Chunk, "data", 4) == 0) {
            if (Format != 1 || Bits != 16 || Channels == 0 || Rate == 0) return false;
            const size_t Frame = 2u * Channels;
            Samples.clear();
            Samples.reserve(Size / Frame);
            // Only the first channel of each frame is kept, and a trailing partial frame is
            // dropped.
            for (size_t k = 0; k + Frame <= Size; k += Frame) Samples.push_back(static_cast<int16_t>(GetU16(Body + k)));
            return true;
        }
        // Chunk bodies are padded to an even length, so an odd Size skips one more byte.
        Pos += 8 + Size + (Size & 1);
    }
    return false;
}

bool SpeakText(const std::string& Voice, const std::string& Text, std::vector<int16_t>& Samples) {
    std::error_code Ec;
    const std::filesystem::path Dir = std::filesystem::temp_directory_path(Ec);
    if (Ec) return false;
    // Dir / "" ends the directory with a separator before the prefix is added.
    const std::string Path = CreateTemporaryFile(Utf8Of(Dir / ""), "zorsd-speech-");
    if (Path.empty()) return false;
    std::vector<uint8_t> Bytes;
    uint32_t Rate = 0;
    std::vector<int16_t> Raw;
    // The chain stops at the first failure, and Rate means something only once the parse has
    // succeeded.
    const bool Ok = RunEspeak(Voice, Text, Path) && ReadFileBytes(Path, Bytes) && ParseWavPcm16(Bytes, Raw, Rate);
    // The file is deleted before Ok is checked, so it goes away whichever step failed.
    DeleteFileAt(Path);
    if (!Ok || Raw.empty()) return false;
    Samples = ResampleLinear(Raw, Rate, DeviceSampleRate);
    return true;
}

std::vector<int16_t> ToneSamples(double StartHz, double EndHz, double Seconds, double Amplitude) {
    // A fractional sample is truncated: 0.5 s gives 4000 samples.
    const size_t N = static_cast<size_t>(Seconds * DeviceSampleRate);
    std::vector<int16_t> Out(N);
    const double Edge = 0.01 * DeviceSampleRate; // 10 ms fade in and out, no clicks
    double Phase = 0;
    for (size_t i = 0; i < N; ++i) {
        const double T = N > 1 ? static_cast<double>(i) / static_cast<double>(N - 1) : 0.0;
        const double Hz = StartHz + (EndHz - StartHz) * T;
        // The phase is accumulated rather than computed from the time, so the gliding frequency
        // never makes the waveform jump.
        Phase += 2.0 * std::numbers::pi * Hz / DeviceSampleRate;
        // Edge is 80 samples, so i=40 is at half volume; with N==1 the only sample fades to 0.
        const double Fade = std::min({1.0, static_cast<double>(i) / Edge, static_cast<double>(N - 1 - i) / Edge});
        // The clamp keeps an Amplitude above 32767 within int16_t.
        Out[i] = static_cast<int16_t>(std::clamp(std::lround(std::sin(Phase) * Amplitude * Fade), -32767L, 32767L));
    }
    return Out;
}

} // namespace zorsd
