// What a recording's WAV file must hold, worked out here from the device's
// sample coding and the file layout rather than by the product's own
// expander and writer, so that a fault shared by both cannot hide.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorsd::testkit {

// One companded byte as a 16-bit sample: inverted bits, exponent 6..4,
// mantissa 3..0, ((16 + m) << (e + 3)) - 132, negative from 0x80 on.
int16_t OracleSample(uint8_t Byte);

// The whole "record.wav" for these companded bytes: a 46-byte head (RIFF,
// an 18-byte PCM fmt record for 8000 Hz mono 16 bit, data) and the samples
// little-endian.
std::string OracleRecordWav(const std::vector<uint8_t>& Companded);

} // namespace zorsd::testkit
