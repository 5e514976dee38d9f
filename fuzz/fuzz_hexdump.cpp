// Feeds arbitrary bytes to the hex dump of the debug log: every line must be
// whole UTF-8, one line per 16 bytes, and the text column one character a byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "card/HexDump.h"
#include "support/Text.h"

using namespace zorsd;

namespace {

// Characters of a UTF-8 text, or -1 when it is not UTF-8.
long CharacterCount(const std::string& Text) {
    long Count = 0;
    for (size_t i = 0; i < Text.size();) {
        const auto c = static_cast<unsigned char>(Text[i]);
        const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > Text.size()) return -1;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(Text[i + k]) & 0xC0) != 0x80) return -1;
        i += n;
        ++Count;
    }
    return Count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size > 65536) return 0; // a sector is never longer; wider offsets widen the line
    const auto Length = static_cast<uint32_t>(Size);
    const std::vector<std::string> Lines = HexDumpLines(Data, Length);
    if (Lines.size() != (Size + 15) / 16) std::abort();
    for (const std::string& Line : Lines) {
        // "OOOO:  " + 16 groups "HH " + six blanks + 16 text characters when full.
        const long Chars = CharacterCount(Line);
        if (Chars < 0 || Chars > 77) std::abort();
    }
    if (Size > 0 && CharacterCount(Lines.back()) != 77 - 3 * static_cast<long>((16 - Size % 16) % 16)) std::abort();
    for (size_t i = 0; i < Size && i < 64; ++i)
        if (CharacterCount(HexDumpChar(Data[i])) != 1) std::abort();
    if (CharacterCount(DecodeCp1251(std::string(reinterpret_cast<const char*>(Data), Size))) != static_cast<long>(Size))
        std::abort();
    return 0;
}
