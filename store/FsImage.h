// The card's own file-system area (sector 0 and the sectors its table counts)
// copied to an image file and back. Both copies run to completion, report card
// and file failures as log lines and end with the outcome the user is shown.
#pragma once

#include <cstdint>
#include <string>

#include "support/DebugLog.h"

namespace zorsd {

inline constexpr uint32_t FsImageMinSectors = 10;
inline constexpr uint32_t FsImageMaxSectors = 4688; // slot 0 only, never a recording slot

// What the command ends with: nothing to show (the reason, if any, is in the
// log), an information or an error message with its text and caption.
struct TImageOutcome {
    enum TKind { None, Info, Error };
    TKind Kind = None;
    std::string Text;
    std::string Caption;
    bool Succeeded() const { return Kind == Info; }
};

// Sector 0 starts with "Ei62" (case-sensitive).
bool HasFileSystemSignature(const uint8_t* Sector0);
// 1 + the Sectors of the table entries before the first end mark (Tag 0 or 0xFFFF).
uint32_t FileSystemAreaSectors(const uint8_t* Sector0);

// Backup: card sectors 0 .. T-1 into ImagePath. The copy is written beside it
// under a name of its own and replaces ImagePath only when complete, so a
// backup that fails or is killed leaves the image that was there. An
// ImagePath that is the card (also behind another node or under a loop
// device), a device or FIFO, the settings file or a work file of WorkFolder is
// refused (logged and shown) and nothing is written.
TImageOutcome ReadFileSystemImage(const std::string& DrivePath, const std::string& ImagePath, const TDebugLog& Log);

// Restore: image sectors 1 .. n-1 onto the card, then sector 0; every written
// sector is read back from the card and compared with the image. An image
// whose sector 0 has the signature while its table counts more sectors than
// the file holds (a backup cut short) is refused before the card is opened,
// and one of more sectors than the card holds before anything is written.
// A card that cannot be opened for writing (mounted, read-only, no rights) is
// an error outcome that says why, besides the log lines.
TImageOutcome WriteFileSystemImage(const std::string& DrivePath, const std::string& ImagePath, const TDebugLog& Log);

// The read-back step on its own: card sectors First .. First+Count-1 against the
// same sectors of the image. Cached pages are dropped first, so the card itself
// is read. One log line names the first sector that differs or cannot be read.
bool VerifyFileSystemImage(const std::string& DrivePath, const std::string& ImagePath, uint32_t First, uint32_t Count,
                           const TDebugLog& Log);

} // namespace zorsd
