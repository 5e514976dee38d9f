/*
 * Copies one recording from the card into the work folder and turns it into a WAV, builds the name
 * it is offered under, and copies the finished WAV to a chosen target. ExtractRecording clears the
 * old work files, takes a shared card lock, and, for a list row, first checks that the slot's
 * header sector still matches the row. It then copies the recording's sectors into the raw file
 * and hands over to MakeWav. MakeWav expands the raw file into a transient sample file, wraps that
 * into the WAV and always deletes the transient file. SaveRecordWav runs only after a WAV exists.
 */
#include "audio/Extract.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>

#include "audio/Audiofunc.h"
#include "audio/Mmio.h"
#include "card/CardLock.h"
#include "card/Disk.h"
#include "card/SectorCopy.h"
#include "store/Zortime.h"
#include "support/File.h"
#include "support/FileGuard.h"
#include "support/Func.h"

namespace zorsd {

// The copy moves whole card sectors, so H.SectorCount counts both the sectors read and the pieces
// written.
static_assert(SectorSize == CopySectorBytes, "a recording moves in the sectors the copy pieces move");

namespace {

// Works byte by byte: each byte that ForbiddenInFileName rejects becomes '_', and every other
// byte, including those of multibyte UTF-8 text, passes unchanged.
std::string SafeNamePart(std::string Text) {
    for (char& C : Text)
        if (ForbiddenInFileName(static_cast<unsigned char>(C))) C = '_';
    return Text;
}

// "%02d" pads to at least two digits: 7 gives "07", while 123 keeps all three digits; 16 bytes
// hold any int.
std::string TwoDigits(int V) {
    char Buf[16];
    std::snprintf(Buf, sizeof Buf, "%02d", V);
    return Buf;
}

} // namespace

std::string MakeSaveFileName(const TAudioRecordHeader& H, const TFormatSettings& Fs) {
    const TDeviceDateTime T = DeviceTimeToDateTime(H.StartTime);
    // A month of 1 picks name 0 and a month of 12 picks name 11; the modulo keeps a month above 12
    // inside the 12 names.
    const std::string& Month = Fs.ShortMonthNames[static_cast<size_t>((T.Month - 1) % 12)];
    char Year[16];
    std::snprintf(Year, sizeof Year, "%04d", T.Year);
    std::string Name = std::to_string(H.RecordNumber) + "_" + SafeNamePart(AddressText(H)) + " " + TwoDigits(T.Hour) +
                       "_" + TwoDigits(T.Minute) + "_" + TwoDigits(T.Second) + " " + TwoDigits(T.Day) + "_" +
                       SafeNamePart(Month) + "_" + Year + ".wav";
    // A last pass over the whole name also covers the digits, separators and year, so the result
    // is always one path component.
    return SafeNamePart(std::move(Name));
}

std::string WaveformHintText(const TAudioRecordHeader& H, const TFormatSettings& Fs) {
    return "Запись " + std::to_string(H.RecordNumber) + "\n" + AddressText(H) + " " + ConsoleText(H) + " " +
           DurationText(H, Fs);
}

namespace {

// An empty log callback silently drops the line.
void Say(const TDebugLog& Log, const std::string& Line) {
    if (Log) Log(Line);
}

// "<path> (<reason>)"; a short write on a full disk reports no errno of its own.
std::string WriteErrorLine(const std::string& Path, int Error) {
    // An Error of 0 is reported as ENOSPC, so the line always carries a reason.
    return "Ошибка записи в файл: " + Path + " (" + SystemErrorText(Error != 0 ? Error : ENOSPC) + ")";
}

// The expansion and the WAV writing; Expanded tells whether samples were
// produced and written, whatever became of the WAV.
TExtractResult MakeWav(const std::string& WorkFolder, const TDebugLog& Log, bool& Expanded) {
    Expanded = false;
    const std::string RawName = WorkFolder + RecordRawFileName;
    const std::string AudioName = WorkFolder + AudioRawFileName;
    const std::string WavName = WorkFolder + RecordWavFileName;
    // Without a raw file there is nothing to expand, and the WAV is left untouched.
    if (!FileExists(RawName)) return TExtractResult::NoSound;
    // Clears any leftover sample file so the expansion writes into a fresh one.
    DeleteFileAt(AudioName);
    int Error = 0;
    const uint32_t Count = ExpandRawFile(RawName, AudioName, &Error);
    TExtractResult Result = TExtractResult::NoSound;
    // A write error takes precedence over the count, so a partial expansion never goes on to
    // produce a WAV.
    if (Error != 0) {
        Say(Log, WriteErrorLine(AudioName, Error));
        Result = TExtractResult::WriteFailed;
    } else if (Count != 0) {
        Expanded = true;
        if (WriteWavFile(RecordWaveFormat(), AudioName, WavName, &Error)) {
            Result = TExtractResult::Made;
        } else {
            Say(Log, WriteErrorLine(WavName, Error));
            Result = TExtractResult::WriteFailed;
        }
    }
    // Reached on every path past the raw-file check, so the sample file never outlives the call.
    DeleteFileAt(AudioName);
    return Result;
}

} // namespace

namespace {

// Row: when given, its slot's header sector must still hold its header.
TExtractResult Extract(const std::string& DrivePath, const TAudioRecordHeader& H, const TRecordRow* Row,
                       const std::string& WorkFolder, const TFormatSettings& Fs, const TDebugLog& Log,
                       std::string& SaveFileName) {
    // Cleared first, so the name stays empty on every failure before the copy completes.
    SaveFileName.clear();
    const std::string RawName = WorkFolder + RecordRawFileName;
    // Removing the previous WAV and raw file first means a failed extraction cannot leave another
    // recording's files in place.
    DeleteFileAt(WorkFolder + RecordWavFileName);
    DeleteFileAt(RawName);

    TFile Raw;
    if (!Raw.Open(RawName, GENERIC_WRITE, FILE_SHARE_NONE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL)) {
        Say(Log, "Ошибка открытия sdrecord.raw...");
        return TExtractResult::WriteFailed;
    }
    // The lock lives until the function returns, so the whole read, including the header check,
    // runs under it. A busy card stops the extraction before the volume is opened.
    const TCardLock Lock(DrivePath, TCardLock::Shared);
    if (Lock.Busy()) {
        Say(Log, CardBusyText(TCardLock::Shared));
        return TExtractResult::ReadFailed;
    }
    const THandle Volume = OpenVolume(DrivePath, GENERIC_READ);
    if (Volume == INVALID_HANDLE_VALUE) {
        const int Err = GetLastError();
        Say(Log, "Не удалось открыть диск для чтения...");
        // Why, in words: a refusal by polkit differs from a missing card.
        if (Err != 0) Say(Log, "Причина: " + SystemErrorText(Err));
        return TExtractResult::ReadFailed;
    }
    if (Row) {
        // The slot's header sector comes first in the slot, e.g. slot 3 is read at sector 3 *
        // RecordSlotSectors. RecordFirstSector adds 1 for the audio that follows it.
        const uint32_t HeaderLba = static_cast<uint32_t>(Row->Slot) * RecordSlotSectors;
        uint8_t Sector[SectorSize];
        // Anything shorter than a full sector counts as a failed read.
        if (ReadSector(Volume, HeaderLba, Sector, SectorSize) != SectorSize) {
            CloseVolume(Volume);
            Say(Log, "Не удалось прочитать сектор " + std::to_string(HeaderLba) + " ...");
            return TExtractResult::ReadFailed;
        }
        const std::array<uint8_t, RecordHeaderSize> Expected = SerializeRecordHeader(Row->Header);
        // Only the first RecordHeaderSize bytes of the sector are compared; the rest of the sector
        // is ignored.
        if (!std::equal(Expected.begin(), Expected.end(), Sector)) {
            CloseVolume(Volume);
            Say(Log, CardChangedText(*Row));
            return TExtractResult::CardChanged;
        }
    }
    // The start sector comes from H.RecordNumber and the count from H.SectorCount, not from
    // Row->Slot.
    TCardRange Card(Volume, RecordFirstSector(H));
    TFileRange RawSectors(Raw);
    const TCopyEnd End = CopySectors(Card, RawSectors, H.SectorCount);
    // The volume is closed before the outcome is examined, so every path after the copy releases
    // it.
    CloseVolume(Volume);
    if (End == TCopyEnd::ReadFailed) {
        // Card.Sector is the sector the card range had reached when the read failed.
        Say(Log, "Не удалось прочитать сектор " + std::to_string(Card.Sector) + " ...");
        return TExtractResult::ReadFailed;
    }
    // Finish flushes the raw file, so a full disk detected at that point also counts as a failed
    // write.
    if (End == TCopyEnd::WriteFailed || !RawSectors.Finish()) {
        Say(Log, WriteErrorLine(RawName, RawSectors.Error));
        return TExtractResult::WriteFailed;
    }

    // The name is set as soon as all sectors are copied, even if MakeWav then reports NoSound or
    // WriteFailed.
    SaveFileName = MakeSaveFileName(H, Fs);
    bool Expanded = false;
    return MakeWav(WorkFolder, Log, Expanded);
}

} // namespace

std::string CardChangedText(const TRecordRow& Row) {
    return "Карта изменилась: в слоте " + std::to_string(Row.Slot) + " уже не та запись, что в списке (" +
           RecordCaption(Row.Header) + "). Прочитайте карту заново";
}

TExtractResult ExtractRecording(const std::string& DrivePath, const TAudioRecordHeader& H,
                                const std::string& WorkFolder, const TFormatSettings& Fs, const TDebugLog& Log,
                                std::string& SaveFileName) {
    // A null row skips the header-sector check.
    return Extract(DrivePath, H, nullptr, WorkFolder, Fs, Log, SaveFileName);
}

TExtractResult ExtractRecording(const std::string& DrivePath, const TRecordRow& Row, const std::string& WorkFolder,
                                const TFormatSettings& Fs, const TDebugLog& Log, std::string& SaveFileName) {
    // The row's own header drives both the check and the copy.
    return Extract(DrivePath, Row.Header, &Row, WorkFolder, Fs, Log, SaveFileName);
}

bool ExtractRecord(const std::string& DrivePath, const TAudioRecordHeader& H, const std::string& WorkFolder,
                   const TFormatSettings& Fs, const TDebugLog& Log, std::string& SaveFileName) {
    return ExtractRecording(DrivePath, H, WorkFolder, Fs, Log, SaveFileName) == TExtractResult::Made;
}

// Returns whether samples were produced, not whether the WAV was written, so a failed WAV write
// still yields true.
bool MakeRecordWav(const std::string& WorkFolder, const TDebugLog& Log) {
    bool Expanded = false;
    MakeWav(WorkFolder, Log, Expanded);
    return Expanded;
}

bool SaveRecordWav(const std::string& DrivePath, const std::string& Work, const std::string& Target,
                   const TDebugLog& Log, std::string& Refusal) {
    // The target is first checked against the work folder the caller passed. The program's work
    // folder is checked as well, but only when the first check passed and the two folders differ.
    Refusal = ProtectedTargetText("Файл записи", Target, DrivePath, Work);
    if (Refusal.empty() && Work != WorkFolder)
        Refusal = ProtectedTargetText("Файл записи", Target, DrivePath, WorkFolder);
    if (!Refusal.empty()) {
        Say(Log, Refusal);
        return false;
    }
    // The copy replaces Target in one step: a copy that fails leaves the file
    // that was there.
    return CopyFileOver(Work + RecordWavFileName, Target);
}

} // namespace zorsd
