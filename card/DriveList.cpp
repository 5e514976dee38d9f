// Drive entry texts and the list filter, the same on every platform.
#include "card/DriveList.h"

#include "support/File.h"

#include <filesystem>

namespace zorsd {

namespace fs = std::filesystem;

namespace {

std::string QuotientText(int64_t Quotient, const TFormatSettings& Fs) {
    return std::to_string(Quotient) + Fs.DecimalSeparator + "0"; // "0.0" of a whole number
}

} // namespace

// Divisions truncate, so the tenths are always zero: 1536 bytes gives 1536/1024 = 1 and "(1.0 Кб)"
// with a dot separator. 3500000 bytes gives 3417 KiB, then 3, and "(3.0 Мб)". Zero or a negative
// size gives an empty text.
std::string DriveSizeText(int64_t Size, const TFormatSettings& Fs) {
    constexpr int64_t KiB = 1024, MiB = 1048576, GiB = 1073741824;
    if (Size <= 0) return "";
    if (Size < MiB) return "(" + QuotientText(Size / KiB, Fs) + " Кб)";
    if (Size < GiB) return "(" + QuotientText(Size / KiB / KiB, Fs) + " Мб)";
    return "(" + QuotientText(Size / GiB, Fs) + " Гб)";
}

// Kinds outside the seven listed give an empty text, so the entry then ends with its size text.
std::string DriveKindText(int Kind) {
    switch (Kind) {
    case DRIVE_UNKNOWN: return " UNKNOWN";
    case DRIVE_NO_ROOT_DIR: return " NO_ROOT_DIR";
    case DRIVE_REMOVABLE: return " REMOVABLE";
    case DRIVE_FIXED: return " FIXED";
    case DRIVE_REMOTE: return " REMOTE";
    case DRIVE_CDROM: return " CDROM";
    case DRIVE_RAMDISK: return " RAMDISK";
    default: return "";
    }
}

std::string DriveEntryText(const std::string& Name, const std::string& Label, int64_t Size, int Kind,
                           const TFormatSettings& Fs) {
    return Name + ": " + Label + " " + DriveSizeText(Size, Fs) + DriveKindText(Kind);
}

// Keeps the order of All; without AllDrives only removable entries stay.
std::vector<TDriveEntry> FilterDrives(const std::vector<TDriveEntry>& All, bool AllDrives) {
    std::vector<TDriveEntry> Shown;
    for (const auto& Drive : All)
        if (AllDrives || Drive.Kind == DRIVE_REMOVABLE) Shown.push_back(Drive);
    return Shown;
}

// Label and Size keep the TDriveEntry defaults. Kind is set to removable, so FilterDrives keeps an
// image entry even when AllDrives is false.
TDriveEntry ImageDriveEntry(const std::string& Path, const TFormatSettings& Fs) {
    TDriveEntry Drive;
    Drive.DrivePath = Path;
    const fs::path P = FsPath(Path);
    std::string Name = Utf8Of(P.filename());
    if (Name.empty()) { // a drive letter ("E:" on Windows) is named by its letter, as in the drive list
        Name = Utf8Of(P.root_name());
        if (!Name.empty() && Name.back() == ':') Name.pop_back();
    }
    Drive.Name = EscapeControlCharacters(Name);
    Drive.Kind = DRIVE_REMOVABLE;
    Drive.Text = DriveEntryText(Drive.Name, Drive.Label, Drive.Size, Drive.Kind, Fs);
    return Drive;
}

} // namespace zorsd
