/*
 * Helpers for the Wine playback tests: a tone encoded by brute-force search over the test kit's
 * expansion, and an environment check.
 */
#include "tests/windows/aid_WineSound.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "tests/testkit/WavOracle.h"

namespace zorsd::testaid {

std::vector<uint8_t> CompandedTone(int Hz, size_t Count, int Amplitude) {
    std::vector<uint8_t> Bytes(Count);
    for (size_t I = 0; I < Count; ++I) {
        const double Want = Amplitude * std::sin(2 * std::numbers::pi * Hz * static_cast<double>(I) / 8000);
        int Best = 0;
        // Tries every byte against the best so far; strict less-than keeps the lowest byte on
        // ties.
        for (int B = 1; B < 256; ++B)
            if (std::abs(testkit::OracleSample(static_cast<uint8_t>(B)) - Want) <
                std::abs(testkit::OracleSample(static_cast<uint8_t>(Best)) - Want))
                Best = B;
        Bytes[I] = static_cast<uint8_t>(Best);
    }
    return Bytes;
}

bool SoundRequired() {
    for (const char* Name : {"PULSE_SERVER", "ZORSD_WINE_REQUIRE_MACHINE"}) {
        const char* Value = std::getenv(Name);
        // An empty value counts as unset.
        if (Value && *Value) return true;
    }
    return false;
}

} // namespace zorsd::testaid
