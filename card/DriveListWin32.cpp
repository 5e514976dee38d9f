// The drive list on Windows: the logical drives (GetLogicalDrives) with their
// type, volume label and size. A reader without a card is listed without a
// size, as the system lists an empty drive.
#include "card/DriveList.h"

#include "support/SystemWin32.h"

namespace zorsd {

std::vector<TDriveEntry> EnumerateDrives(const TDriveSource& /*Source*/, const TFormatSettings& Fs) {
    std::vector<TDriveEntry> Drives;
    const DWORD Mask = GetLogicalDrives();
    // An empty reader must not bring up the system's "insert a disk" box.
    const UINT OldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    for (int I = 0; I < 26; ++I) {
        if (!(Mask & (1u << I))) continue;
        const std::string Letter(1, static_cast<char>('A' + I));
        const std::wstring Root = Widen(Letter + ":\\");
        TDriveEntry Drive;
        Drive.DrivePath = Letter + ":";
        Drive.Name = Letter;
        Drive.Kind = static_cast<int>(GetDriveTypeW(Root.c_str()));
        wchar_t Label[MAX_PATH + 1] = {};
        if (GetVolumeInformationW(Root.c_str(), Label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0))
            Drive.Label = EscapeControlCharacters(Narrow(Label, lstrlenW(Label)));
        ULARGE_INTEGER Total{};
        if (GetDiskFreeSpaceExW(Root.c_str(), nullptr, &Total, nullptr) && Total.QuadPart > 0)
            Drive.Size = static_cast<int64_t>(Total.QuadPart);
        Drive.Text = DriveEntryText(Drive.Name, Drive.Label, Drive.Size, Drive.Kind, Fs);
        Drives.push_back(Drive);
    }
    SetErrorMode(OldMode);
    return Drives;
}

} // namespace zorsd
