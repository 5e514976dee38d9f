// Hex dump lines for the debug log: 16 bytes a line, "OOOO:  " + 16 groups
// "HH " + six blanks + a 16-character text column (77 characters a full line).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorsd {

// The text-column character of one byte, UTF-8: bytes up to 0x20 show ".",
// others their Windows-1251 character; 0x7F (a control character) and 0x98
// (no character in Windows-1251) show "." as well.
std::string HexDumpChar(uint8_t Byte);

// One line per 16 bytes; the last, partial line has fewer groups but still a
// 16-character text column padded with ".". Length 0 gives no line.
std::vector<std::string> HexDumpLines(const uint8_t* Data, uint32_t Length);

} // namespace zorsd
