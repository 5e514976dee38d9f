// Reading a PCM WAV file whole into memory, for the player: the format and the
// sample bytes of its "data" chunk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorsd {

struct TWavPcm {
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint16_t BitsPerSample = 0; // 8 or 16
    std::vector<uint8_t> Data;  // whole frames only
    uint32_t FrameCount() const;
    int LengthMs() const; // frames * 1000 / rate, truncated
};

// Walks the RIFF chunks; accepts PCM (format tag 1) with 8 or 16 bits and 1 or
// 2 channels. False with a readable reason for anything else.
bool ReadWavPcm(const std::string& FileName, TWavPcm& Wav, std::string& ErrorText);
bool ParseWavPcm(const std::vector<uint8_t>& Bytes, TWavPcm& Wav, std::string& ErrorText);

} // namespace zorsd
