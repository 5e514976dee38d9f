/*
 * Builds the debug log's hex dump. HexDumpLines walks the bytes sixteen at a time, starting each
 * line with its offset and adding one hex group per byte, while HexDumpChar fills the matching
 * text-column cell.
 */
#include "card/HexDump.h"

#include <cstdio>

#include "support/Text.h"

namespace zorsd {

std::string HexDumpChar(uint8_t Byte) {
    if (Byte <= 0x20 || Byte == 0x7F || Byte == 0x98) return ".";
    return DecodeCp1251Char(Byte);
}

std::vector<std::string> HexDumpLines(const uint8_t* Data, uint32_t Length) {
    std::vector<std::string> Lines;
    std::string Line;
    std::string Column[16];
    uint32_t C = 0;
    auto Finish = [&] {
        Line += "      ";
        for (const auto& Ch : Column) Line += Ch;
        Lines.push_back(std::move(Line));
        Line.clear();
    };
    for (uint32_t I = 0; I < Length; ++I) {
        char Hex[16];
        if (C == 0) {
            std::snprintf(Hex, sizeof Hex, "%04X:  ", static_cast<unsigned>(I));
            Line = Hex;
            // Resetting every cell at a line's start is what pads a partial last line's text
            // column with ".".
            for (auto& Ch : Column) Ch = ".";
        }
        std::snprintf(Hex, sizeof Hex, "%02X ", Data[I]);
        Line += Hex;
        Column[C] = HexDumpChar(Data[I]);
        if (++C == 16) {
            Finish();
            C = 0;
        }
    }
    // This flushes a partial last line. For example, Length 20 gives a full line at "0000" and
    // then a line at "0010" with four groups.
    if (C > 0) Finish();
    return Lines;
}

} // namespace zorsd
