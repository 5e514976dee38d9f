// One sector of a drive as debug-log lines: "Sector N" and its hex dump, or
// the line that says why it could not be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorsd {

// Reads sector Sector (taken as unsigned, so -1 asks far beyond the card) of
// BytesPerSector bytes. Fewer than 256 bytes per sector (no geometry read yet)
// gives no line at all. A sector that ends early (the end of an image file)
// is dumped as far as it was read, followed by a line that says it is short.
std::vector<std::string> DumpSectorLines(const std::string& DrivePath, uint32_t BytesPerSector, int32_t Sector);

// The header sector of recording number N: N x 4688 in signed 32-bit
// arithmetic (wrapping as the sector number is taken from what the user typed).
int32_t HeaderSectorOf(int32_t RecordNumber);

} // namespace zorsd
