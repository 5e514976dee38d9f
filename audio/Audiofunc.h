// Expansion of a whole file of companded bytes into 16-bit samples.
#pragma once

#include <cstdint>
#include <string>

namespace zorsd {

inline constexpr uint32_t ExpandChunkBytes = 32768;

// Reads InputFileName in 32 KiB chunks and writes each byte's sample as a
// little-endian int16 to OutputFileName (replaced). Returns the number of
// samples written; 0 when the input is missing or empty or the output cannot
// be created. A read failure ends early with the samples of the chunks before it.
// A failed write (a full disk) gives 0 and no output file: a cut-short sample
// file must not become a WAV. WriteError, when given, receives the errno of a
// failed create or write of the output, 0 otherwise.
uint32_t ExpandRawFile(const std::string& InputFileName, const std::string& OutputFileName, int* WriteError = nullptr);

} // namespace zorsd
