// What the Windows tests that play under Wine share: a tone in the device's
// coding, and whether a missing wave device is a skip or a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zorsd::testaid {

// The device's companded bytes of a tone at 8000 Hz: per sample the byte whose
// expansion (the test kit's own, not the product's) comes nearest.
std::vector<uint8_t> CompandedTone(int Hz, size_t Count, int Amplitude);

// Wine without a sound server has no wave device. Where the run started one
// (PULSE_SERVER) or the machine must provide it (CI), that is a failure.
bool SoundRequired();

} // namespace zorsd::testaid
