#include "card/ChosenCard.h"

namespace zorsd {

TCardChoice ChooseCard(const std::string& DrivePath, const TFormatSettings& Fs) {
    TCardChoice Choice;
    const THandle Handle = OpenVolume(DrivePath, 0); // no data access: enough for the geometry
    if (Handle == INVALID_HANDLE_VALUE) {
        Choice.Log.push_back("Ошибка CreateFile: " + SystemErrorText(GetLastError()));
        return Choice;
    }
    DISK_GEOMETRY& G = Choice.Geometry;
    if (GetDriveGeometry(Handle, G)) {
        Choice.GeometryRead = true;
        Choice.LabelCylinders = "Количество цилиндров: " + std::to_string(G.Cylinders);
        Choice.LabelTracksPerCylinder = "Дорожек на цилиндре: " + std::to_string(G.TracksPerCylinder);
        Choice.LabelSectorsPerTrack = "Секторов на дорожке: " + std::to_string(G.SectorsPerTrack);
        Choice.LabelBytesPerSector = "Байтов в секторе: " + std::to_string(G.BytesPerSector);

        const uint64_t Sectors = static_cast<uint64_t>(G.Cylinders) * G.TracksPerCylinder * G.SectorsPerTrack;
        const uint64_t Bytes = Sectors * G.BytesPerSector;
        Choice.LabelDiskSize = "Размер диска: " + std::to_string(static_cast<int64_t>(Bytes)) + " (байтов) " +
                               FormatFixed1(static_cast<double>(Bytes) / 1073741824.0, Fs) + " Гб";
        if (G.BytesPerSector == 512) {
            // The card's length is the low 32 bits of the product read as signed:
            // counts from 2^31 sectors up come out negative and make the card unusable.
            const auto Count = static_cast<int32_t>(static_cast<uint32_t>(Sectors));
            if (Count >= 0) {
                Choice.TotalSectors = Count;
                Choice.CommandsEnabled = true;
            }
        }
    } else {
        Choice.Log.push_back("GetDriveGeometry failed: " + SystemErrorText(GetLastError()));
    }
    CloseVolume(Handle);
    return Choice;
}

} // namespace zorsd
