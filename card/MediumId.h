// What tells the medium in a drive from the one that was there before,
// without reading it (no rights asked): its size and, where the system keeps
// one, a number that changes with every medium put in (Linux: the disk's
// "diskseq", raised on each card inserted and each loop device attached).
// A card swapped in a reader that stays plugged in changes only this.
#pragma once

#include <cstdint>
#include <string>

namespace zorsd {

struct TMediumId {
    bool Present = false; // the drive is there and holds a medium
    uint64_t Bytes = 0;
    uint64_t Sequence = 0; // 0: the system keeps no such number
    uint64_t File = 0;     // an image file: its file number
    bool operator==(const TMediumId&) const = default;
};

TMediumId ReadMediumId(const std::string& DrivePath);

} // namespace zorsd
