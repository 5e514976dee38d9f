#include "audio/Extract.h"

#include <cstdio>
#include <cstring>

#include "audio/Audiofunc.h"
#include "audio/Mmio.h"
#include "card/CardLock.h"
#include "card/Disk.h"
#include "store/Zortime.h"
#include "support/File.h"

namespace zorsd {

namespace {

// A byte no Linux file name may hold, or one we keep out of names anyway.
bool UnsafeNameByte(unsigned char C) {
    return C == '/' || C < 0x20 || C == 0x7F;
}

std::string SafeNamePart(std::string Text) {
    for (char& C : Text)
        if (UnsafeNameByte(static_cast<unsigned char>(C))) C = '_';
    return Text;
}

std::string TwoDigits(int V) {
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "%02d", V);
    return Buf;
}

} // namespace

std::string MakeSaveFileName(const TAudioRecordHeader& H, const TFormatSettings& Fs) {
    const TDeviceDateTime T = DeviceTimeToDateTime(H.StartTime);
    const std::string& Month = Fs.ShortMonthNames[static_cast<size_t>((T.Month - 1) % 12)];
    char Year[16];
    std::snprintf(Year, sizeof Year, "%04d", T.Year);
    std::string Name = std::to_string(H.RecordNumber) + "_" + SafeNamePart(AddressText(H)) + " " +
                       TwoDigits(T.Hour) + "_" + TwoDigits(T.Minute) + "_" + TwoDigits(T.Second) + " " +
                       TwoDigits(T.Day) + "_" + SafeNamePart(Month) + "_" + Year + ".wav";
    return SafeNamePart(std::move(Name));
}

std::string WaveformHintText(const TAudioRecordHeader& H, const TFormatSettings& Fs) {
    return "Запись " + std::to_string(H.RecordNumber) + "\n" + AddressText(H) + " " + ConsoleText(H) + " " +
           DurationText(H, Fs);
}

bool ExtractRecord(const std::string& DrivePath, const TAudioRecordHeader& H,
                   const std::string& WorkFolder, const TFormatSettings& Fs,
                   const TDebugLog& Log, std::string& SaveFileName) {
    auto Say = [&](const std::string& Line) {
        if (Log) Log(Line);
    };
    SaveFileName.clear();
    const std::string RawName = WorkFolder + RecordRawFileName;
    DeleteFileAt(WorkFolder + RecordWavFileName);
    DeleteFileAt(RawName);

    TFile Raw;
    if (!Raw.Open(RawName, GENERIC_WRITE, FILE_SHARE_NONE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL)) {
        Say("Ошибка открытия sdrecord.raw...");
        return false;
    }
    const TCardLock Lock(DrivePath, TCardLock::Shared);
    if (Lock.Busy()) {
        Say(CardBusyText(TCardLock::Shared));
        return false;
    }
    const THandle Volume = OpenVolume(DrivePath, GENERIC_READ);
    if (Volume == INVALID_HANDLE_VALUE) {
        Say("Не удалось открыть диск для чтения...");
        return false;
    }
    uint8_t Sector[SectorSize];
    uint32_t Lba = RecordFirstSector(H);
    for (uint32_t I = 0; I < H.SectorCount; ++I, ++Lba) {
        std::memset(Sector, 0, sizeof Sector); // a short read writes zeros, not stale bytes
        if (ReadSector(Volume, Lba, Sector, SectorSize) == 0) {
            CloseVolume(Volume);
            Say("Не удалось прочитать сектор " + std::to_string(Lba) + " ...");
            return false;
        }
        Raw.Write(Sector, SectorSize);
    }
    Raw.Close();
    CloseVolume(Volume);

    SaveFileName = MakeSaveFileName(H, Fs);
    return MakeRecordWav(WorkFolder);
}

bool MakeRecordWav(const std::string& WorkFolder) {
    const std::string RawName = WorkFolder + RecordRawFileName;
    const std::string AudioName = WorkFolder + AudioRawFileName;
    if (!FileExists(RawName)) return false;
    DeleteFileAt(AudioName);
    const uint32_t Count = ExpandRawFile(RawName, AudioName);
    if (Count != 0) WriteWavFile(RecordWaveFormat(), AudioName, WorkFolder + RecordWavFileName);
    DeleteFileAt(AudioName);
    return Count != 0;
}

} // namespace zorsd
