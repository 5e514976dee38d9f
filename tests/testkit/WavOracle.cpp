/*
 * Builds the expected WAV bytes independently: a fixed expansion formula per byte and a head
 * written field by field, little-endian.
 */
#include "tests/testkit/WavOracle.h"

namespace zorsd::testkit {

namespace {

void PutU16(std::string& Out, uint32_t V) {
    Out.push_back(static_cast<char>(V & 0xFF));
    Out.push_back(static_cast<char>((V >> 8) & 0xFF));
}

void PutU32(std::string& Out, uint32_t V) {
    PutU16(Out, V & 0xFFFF);
    PutU16(Out, V >> 16);
}

} // namespace

int16_t OracleSample(uint8_t Byte) {
    const unsigned U = Byte ^ 0xFFu;
    const unsigned Exponent = (U >> 4) & 7u, Mantissa = U & 15u;
    // Example: byte 0x00 inverts to 0xFF, giving exponent 7, mantissa 15, (31 << 10) - 132 =
    // 31612, positive since below 0x80.
    const int Magnitude = static_cast<int>((16u + Mantissa) << (Exponent + 3u)) - 132;
    return static_cast<int16_t>(Byte < 0x80 ? Magnitude : -Magnitude);
}

std::string OracleRecordWav(const std::vector<uint8_t>& Companded) {
    const auto DataSize = static_cast<uint32_t>(2 * Companded.size());
    std::string Out = "RIFF";
    // RIFF size counts everything after its own 8 bytes: 46 - 8 = 38 plus the data, so 3 bytes
    // give 2*3 + 38 = 44.
    PutU32(Out, 38 + DataSize);
    Out += "WAVEfmt ";
    PutU32(Out, 18);
    PutU16(Out, 1);     // PCM
    PutU16(Out, 1);     // mono
    PutU32(Out, 8000);  // samples per second
    PutU32(Out, 16000); // bytes per second
    PutU16(Out, 2);     // block alignment
    PutU16(Out, 16);    // bits per sample
    PutU16(Out, 0);     // no extra format bytes
    Out += "data";
    PutU32(Out, DataSize);
    for (uint8_t B : Companded) PutU16(Out, static_cast<uint16_t>(OracleSample(B)));
    return Out;
}

} // namespace zorsd::testkit
