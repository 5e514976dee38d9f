#include "archive/SaveRecordings.h"

#include <cerrno>

#include "audio/Extract.h"
#include "card/CardLock.h"
#include "card/Disk.h"
#include "support/File.h"
#include "support/TemporaryFolder.h"

namespace zorsd {

bool IsSingleFileName(const std::string& Name) {
    if (Name.empty() || Name == "." || Name == "..") return false;
    for (const char C : Name)
        if (C == '\0' || ForbiddenInFileName(static_cast<unsigned char>(C))) return false;
    return true;
}

bool SaveRecordWavReporting(const std::string& DrivePath, const std::string& WorkFolder, const std::string& Target,
                            const TDebugLog& Log, std::string& Failure) {
    if (SaveRecordWav(DrivePath, WorkFolder, Target, Log, Failure)) return true;
    if (Failure.empty()) {
        Failure = "Ошибка записи в файл: " + Target + " (" + SystemErrorText(errno) + ")";
        if (Log) Log(Failure);
    }
    return false;
}

TSaveRecordingsResult SaveRecordings(const TSaveRecordingsRequest& Request,
                                     const std::vector<TAudioRecordHeader>& Headers, const TDebugLog& Log,
                                     const TArchiveProgressFn& Progress, const std::atomic<bool>& Cancel) {
    TSaveRecordingsResult Result;
    // The card stays as it is from the first recording to the last: a
    // restore, in this program or another, waits until the save is done.
    const TCardLock Lock(Request.DrivePath, TCardLock::Shared);
    if (Lock.Busy()) {
        Result.Failures.push_back(CardBusyText(TCardLock::Shared));
        if (Log) Log(Result.Failures.back());
        return Result;
    }
    const TTemporaryFolder Work(Request.WorkParent, "save.");
    if (Work.Path().empty()) {
        Result.NoWorkFolder = true;
        if (Log) Log("Не удалось создать рабочую папку в " + Request.WorkParent + " (" + SystemErrorText(errno) + ")");
        return Result;
    }

    TArchiveProgress State;
    State.Total = Headers.size();
    for (const TAudioRecordHeader& H : Headers) State.BytesTotal += uint64_t{H.SectorCount} * SectorSize;
    for (const TAudioRecordHeader& H : Headers) {
        if (Cancel.load()) {
            Result.Cancelled = true;
            break;
        }
        State.Current = RecordCaption(H);
        if (Progress) Progress(State);
        ++State.Done;
        State.BytesDone += uint64_t{H.SectorCount} * SectorSize;

        std::string SaveName;
        if (!ExtractRecord(Request.DrivePath, H, Work.Path(), Request.Fs, Log, SaveName)) continue;
        if (!FileExists(Work.Path() + "record.wav")) break;
        if (!IsSingleFileName(SaveName)) {
            if (Log) Log("Недопустимое имя файла для сохранения: " + SaveName);
            continue;
        }
        std::string Failure;
        if (SaveRecordWavReporting(Request.DrivePath, Work.Path(), Request.Folder + "/" + SaveName, Log, Failure))
            ++Result.Saved;
        else
            Result.Failures.push_back(Failure);
    }
    State.Current.clear();
    if (Progress) Progress(State);
    return Result;
}

} // namespace zorsd
