// Choosing a drive as the card: open it without data access, read its
// geometry, compose the five geometry label texts and decide whether it is usable.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "card/Disk.h"
#include "support/Text.h"

namespace zorsd {

struct TCardChoice {
    bool GeometryRead = false;
    DISK_GEOMETRY Geometry{};
    int32_t TotalSectors = 0;     // 0: not usable
    bool CommandsEnabled = false; // 512-byte sectors and a non-negative count
    std::string LabelCylinders, LabelTracksPerCylinder, LabelSectorsPerTrack, LabelBytesPerSector,
        LabelDiskSize;            // empty when no geometry
    std::vector<std::string> Log; // "Ошибка CreateFile: ..." / "GetDriveGeometry failed: ..."
};

TCardChoice ChooseCard(const std::string& DrivePath, const TFormatSettings& Fs);

} // namespace zorsd
