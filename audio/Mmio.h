// Sample expansion and WAV writing: one companded byte to one 16-bit sample,
// and a headerless 16-bit sample file wrapped into a RIFF WAVE file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorsd {

// The recorder's 8-bit companding: u = byte XOR 0xFF, exponent bits 6..4,
// mantissa bits 3..0, magnitude ((16 + m) << (e + 3)) - 132, positive below 0x80.
int16_t ExpandSample(uint8_t Byte);

// The format record as WAVEFORMATEX lays it out (18 bytes, little-endian),
// followed by ExtraSize bytes taken from Extra (zeros where Extra is shorter).
struct TWaveFormat {
    uint16_t FormatTag = 1;
    uint16_t Channels = 1;
    uint32_t SamplesPerSec = 8000;
    uint32_t AvgBytesPerSec = 16000;
    uint16_t BlockAlign = 2;
    uint16_t BitsPerSample = 16;
    uint16_t ExtraSize = 0;
    std::vector<uint8_t> Extra;
};

inline constexpr uint32_t WaveFormatRecordSize = 18;

// 16-bit mono PCM at 8000 samples per second: what every recording becomes.
TWaveFormat RecordWaveFormat();
// The 18 + ExtraSize bytes of the fmt chunk.
std::vector<uint8_t> SerializeWaveFormat(const TWaveFormat& Format);

// Writes WavFileName as RIFF WAVE with a "fmt " chunk of the record and a
// "data" chunk copied from DataFileName. Every write is checked. On false no
// file of that name is left, and Error, when given, receives the errno of the
// failing file operation (0 when there is none, e.g. an empty data file).
bool WriteWavFile(const TWaveFormat& Format, const std::string& DataFileName, const std::string& WavFileName,
                  int* Error = nullptr);

} // namespace zorsd
