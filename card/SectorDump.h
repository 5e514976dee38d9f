// One sector of a drive as debug-log lines: "Sector N" and its hex dump, or
// the line that says why it could not be read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorsd {

// Reads sector Sector (taken as unsigned, so -1 asks far beyond the card) of
// BytesPerSector bytes. Fewer than 256 bytes per sector (no geometry read yet)
// gives no line at all.
std::vector<std::string> DumpSectorLines(const std::string& DrivePath, uint32_t BytesPerSector,
                                         int32_t Sector);

} // namespace zorsd
