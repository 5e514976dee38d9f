/*
 * Feeds the INI store its lines from a file or from bytes in memory. Both sources cut lines with
 * FirstLineLength, so the same bytes give the same lines.
 */
#include "support/LineSource.h"

#include <algorithm>
#include <cstring>

#include "support/File.h"

namespace zorsd {

uint32_t FirstLineLength(const char* Bytes, uint32_t Count) {
    uint32_t Len = 0;
    int Ends = 0;
    while (Len < Count) {
        const char C = Bytes[Len];
        if (C == '\r' || C == '\n') {
            // A third line-end character stops the line, so "ab\r\n\nc" gives "ab\r\n" (length 4)
            // and then "\n" as an empty line of its own.
            if (Ends + 1 == 3) break;
            ++Ends;
        } else if (Ends > 0) {
            break;
        }
        ++Len;
    }
    return Len;
}

bool TFileLineSource::ReadLine(char* Buffer, uint32_t Capacity) { return File.ReadLine(Buffer, Capacity); }

bool TTextLineSource::ReadLine(char* Buffer, uint32_t Capacity) {
    if (Buffer == nullptr || Capacity == 0) return false;
    // One byte is kept for the final NUL. A longer line is cut there, and the rest of it comes on
    // the next call.
    const auto Piece = static_cast<uint32_t>(std::min<size_t>(Rest.size(), Capacity - 1));
    const uint32_t Len = FirstLineLength(Rest.data(), Piece);
    std::memcpy(Buffer, Rest.data(), Len);
    Buffer[Len] = 0;
    Rest.remove_prefix(Len);
    return Len > 0;
}

} // namespace zorsd
