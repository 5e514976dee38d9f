// Windows keeps no medium number that a program without rights can read: the
// size tells a card from another of a different size.
#include "card/MediumId.h"

#include "card/Disk.h"

namespace zorsd {

TMediumId ReadMediumId(const std::string& DrivePath) {
    TMediumId Id;
    const THandle Handle = OpenVolume(DrivePath, 0);
    if (Handle == INVALID_HANDLE_VALUE) return Id;
    DISK_GEOMETRY G;
    if (GetDriveGeometry(Handle, G)) {
        Id.Bytes = static_cast<uint64_t>(G.Cylinders) * G.TracksPerCylinder * G.SectorsPerTrack * G.BytesPerSector;
        Id.Present = Id.Bytes > 0;
    }
    CloseVolume(Handle);
    return Id;
}

} // namespace zorsd
