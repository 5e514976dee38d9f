// Sound for the demo card: Russian speech from espeak-ng when it is installed,
// tones otherwise, brought to the device's 8000 Hz companded bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorsd {

inline constexpr uint32_t DeviceSampleRate = 8000;

// The device byte whose expansion lies nearest to Sample (bytes below 0x80
// expand to positive values on this device).
uint8_t CompandSample(int16_t Sample);
std::vector<uint8_t> CompandSamples(const std::vector<int16_t>& Samples);

// Linear interpolation from FromRate to ToRate.
std::vector<int16_t> ResampleLinear(const std::vector<int16_t>& In, uint32_t FromRate, uint32_t ToRate);

// Mono 16-bit PCM samples of a RIFF WAVE file's bytes (the first channel when
// there are several); false for anything else.
bool ParseWavPcm16(const std::vector<uint8_t>& Bytes, std::vector<int16_t>& Samples, uint32_t& Rate);

// Speech of Text in Voice ("ru", "ru+f3") at 8000 Hz; false when espeak-ng is
// missing or fails.
bool SpeakText(const std::string& Voice, const std::string& Text, std::vector<int16_t>& Samples);

// A tone of Seconds from StartHz gliding to EndHz at Amplitude, with soft edges.
std::vector<int16_t> ToneSamples(double StartHz, double EndHz, double Seconds, double Amplitude);

} // namespace zorsd
