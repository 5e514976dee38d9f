// Raw volume access: open a card (block device or image file) by its drive
// path, move whole sectors at 64-bit offsets, ask for its geometry, close it.
// Failures are results (invalid handle, 0, false); errno tells why.
#pragma once

#include <cstdint>
#include <string>

#include "support/File.h" // GENERIC_READ, GENERIC_WRITE

namespace zorsd {

// Wide enough for a POSIX descriptor and a Win32 HANDLE alike; -1 is "not open" for both.
using THandle = intptr_t;
inline constexpr THandle INVALID_HANDLE_VALUE = -1;

enum TMediaType : int32_t { Unknown = 0, RemovableMedia = 11, FixedMedia = 12 };

struct DISK_GEOMETRY {
    int64_t Cylinders = 0;
    int32_t MediaType = Unknown;
    uint32_t TracksPerCylinder = 0;
    uint32_t SectorsPerTrack = 0;
    uint32_t BytesPerSector = 0;
};

// Access 0 opens without data rights (geometry only), GENERIC_READ for reading,
// GENERIC_WRITE for writing (exclusive on block devices, so a mounted card is refused).
THandle OpenVolume(const std::string& DrivePath, uint32_t Access);
void CloseVolume(THandle Handle);
uint32_t ReadSector(THandle Handle, uint32_t Index, void* Buffer, uint32_t Size);
uint32_t WriteSector(THandle Handle, uint32_t Index, const void* Buffer, uint32_t Size);
bool GetDriveGeometry(THandle Handle, DISK_GEOMETRY& Geometry);
int GetLastError(); // errno of the last failed call on this thread

// Services the image restore needs beyond the five transfers.
// Writes the device's buffered sectors out; 0, or the error code of the flush.
int FlushVolume(THandle Handle);
// True for a device attached read-only (it may open for writing yet refuse every write).
bool IsReadOnlyVolume(THandle Handle);
// The volume's size in bytes (a device's capacity, an image file's length);
// false (errno set) when the system does not tell it.
bool GetVolumeBytes(THandle Handle, uint64_t& Bytes);
// Asks the system to forget cached sectors, so the next reads come from the medium.
void DropVolumeCache(THandle Handle);

// A card that the system's disk service opens for an ordinary user may cost a
// password question per open, so what it gave is kept for the process (see
// card/UdisksLinux.h). The front end forgets it when another card is chosen
// or the chosen one is gone; KeepDrivePath "" forgets everything.
void ForgetOpenedCards(const std::string& KeepDrivePath);
// Opens on the calling thread never wait for a person to answer a password
// question (the window thread): they fail at once and say so instead.
void OpenVolumesWithoutQuestionsOnThisThread();

} // namespace zorsd
