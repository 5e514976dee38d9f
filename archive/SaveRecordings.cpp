/*
 * Saves a list of recordings from the card into one chosen folder, one WAV each. SaveRecordings
 * holds a shared card lock for the whole run, probes the folder with FolderTakesFiles and makes a
 * private work folder, returning early if any of these fails. Each row is then extracted into the
 * work folder, its save name is checked with IsSingleFileName, made unique with DistinctSaveName,
 * and copied out through SaveRecordWavReporting. The Taken list is the only state carried from row
 * to row.
 */
#include "archive/SaveRecordings.h"

#include <algorithm>
#include <cerrno>
#include <random>

#include "audio/Extract.h"
#include "card/CardLock.h"
#include "card/Disk.h"
#include "support/File.h"
#include "support/TemporaryFolder.h"

namespace zorsd {

// Rejects empty, "." and "..", and any byte that is NUL or that ForbiddenInFileName refuses, so
// the name can only be one entry inside the target folder.
bool IsSingleFileName(const std::string& Name) {
    if (Name.empty() || Name == "." || Name == "..") return false;
    for (const char C : Name)
        if (C == '\0' || ForbiddenInFileName(static_cast<unsigned char>(C))) return false;
    return true;
}

bool SaveRecordWavReporting(const std::string& DrivePath, const std::string& WorkFolder, const std::string& Target,
                            const TDebugLog& Log, std::string& Failure) {
    if (SaveRecordWav(DrivePath, WorkFolder, Target, Log, Failure)) return true;
    // SaveRecordWav can fail without wording a reason; then errno, read right away, becomes the
    // cause, and the text is logged here because nothing else logged it.
    if (Failure.empty()) {
        Failure = "Ошибка записи в файл: " + Target + " (" + SystemErrorText(errno) + ")";
        if (Log) Log(Failure);
    }
    return false;
}

// Only the first taker keeps the plain name. With "12.wav" taken and slot 7, the result is "12
// (слот 7).wav". A name without ".wav", or exactly ".wav", gets the suffix at its very end.
std::string DistinctSaveName(const std::string& SaveName, int32_t Slot, std::vector<std::string>& Taken) {
    std::string Name = SaveName;
    if (std::find(Taken.begin(), Taken.end(), Name) != Taken.end()) {
        const bool Wav = Name.size() > 4 && Name.compare(Name.size() - 4, 4, ".wav") == 0;
        Name = (Wav ? Name.substr(0, Name.size() - 4) : Name) + " (слот " + std::to_string(Slot) + ")" +
               (Wav ? ".wav" : "");
    }
    Taken.push_back(Name);
    return Name;
}

// Up to 100 random probe names are tried with CREATE_NEW. A failure that leaves the probe existing
// means the name was already taken, so another is tried; Error keeps the last system error for the
// message.
bool FolderTakesFiles(const std::string& Folder, std::string& Failure) {
    // A name of the program's own that no save uses; CREATE_NEW never touches a file already there.
    int Error = 0;
    std::random_device Random;
    for (int Attempt = 0; Attempt < 100; ++Attempt) {
        const std::string Probe = Folder + "/.zorsd-write-test-" + std::to_string(Random());
        TFile File;
        if (File.Open(Probe, GENERIC_WRITE, FILE_SHARE_NONE, CREATE_NEW, FILE_ATTRIBUTE_NORMAL)) {
            File.Close();
            DeleteFileAt(Probe);
            return true;
        }
        Error = static_cast<int>(File.LastError);
        if (!FileExists(Probe)) break; // refused, not taken
    }
    Failure = "Нет доступа к папке: " + Folder + " (" + SystemErrorText(Error) + ")";
    return false;
}

// Only parts that apply are added: with 3 skipped and a cancel, ", без звука: 3, сохранение
// прервано" follows the count.
std::string SaveSummaryText(const TSaveRecordingsResult& Result) {
    std::string Text = "Сохранено файлов: " + std::to_string(Result.Saved) + " из " + std::to_string(Result.Total);
    if (!Result.Failures.empty()) Text += ", не сохранено: " + std::to_string(Result.Failures.size());
    if (!Result.Skipped.empty()) Text += ", без звука: " + std::to_string(Result.Skipped.size());
    if (Result.Cancelled) Text += ", сохранение прервано";
    return Text;
}

TSaveRecordingsResult SaveRecordings(const TSaveRecordingsRequest& Request, const std::vector<TRecordRow>& Rows,
                                     const TDebugLog& Log, const TArchiveProgressFn& Progress,
                                     const std::atomic<bool>& Cancel) {
    TSaveRecordingsResult Result;
    Result.Total = Rows.size();
    // The card stays as it is from the first recording to the last: a
    // restore, in this program or another, waits until the save is done.
    const TCardLock Lock(Request.DrivePath, TCardLock::Shared);
    // Nothing but the busy text is set, so AllSaved turns false through Failures.
    if (Lock.Busy()) {
        Result.Failures.push_back(CardBusyText(TCardLock::Shared));
        if (Log) Log(Result.Failures.back());
        return Result;
    }
    // A folder that takes no file is said at once, not after every recording was read.
    std::string Refusal;
    if (!FolderTakesFiles(Request.Folder, Refusal)) {
        Result.FolderRefused = true;
        Result.Failures.push_back(Refusal);
        if (Log) Log(Refusal);
        return Result;
    }
    // Made only after the folder probe passed, so a refused folder leaves no work folder behind;
    // errno is read straight after a failed creation for the log line.
    const TTemporaryFolder Work(Request.WorkParent, "save.");
    if (Work.Path().empty()) {
        Result.NoWorkFolder = true;
        if (Log) Log("Не удалось создать рабочую папку в " + Request.WorkParent + " (" + SystemErrorText(errno) + ")");
        return Result;
    }

    TArchiveProgress State;
    State.Total = Rows.size();
    // The byte total covers every row up front, including rows that later fail or are skipped, so
    // BytesDone always reaches it unless cancelled.
    for (const TRecordRow& R : Rows) State.BytesTotal += uint64_t{R.Header.SectorCount} * SectorSize;
    std::vector<std::string> Taken;
    for (const TRecordRow& Row : Rows) {
        const TAudioRecordHeader& H = Row.Header;
        // Checked before the row is touched, so a cancel never cuts a file short; rows left over
        // count as neither failed nor skipped, and Saved plus Skipped stays below Total.
        if (Cancel.load()) {
            Result.Cancelled = true;
            break;
        }
        State.Current = RecordCaption(H);
        // Progress is sent before Done and BytesDone advance, so it shows what has finished and
        // names the recording about to start; a failing row still advances both.
        if (Progress) Progress(State);
        ++State.Done;
        State.BytesDone += uint64_t{H.SectorCount} * SectorSize;

        const std::string NotSaved = "Запись " + std::to_string(H.RecordNumber) + " не сохранена: ";
        std::string SaveName;
        // Only Made falls through to naming and copying; NoSound goes to Skipped, every other
        // outcome to Failures with its reason.
        switch (ExtractRecording(Request.DrivePath, Row, Work.Path(), Request.Fs, Log, SaveName)) {
        case TExtractResult::Made: break;
        case TExtractResult::NoSound: Result.Skipped.push_back(RecordCaption(H)); continue;
        case TExtractResult::ReadFailed: Result.Failures.push_back(NotSaved + "ошибка чтения с карты"); continue;
        case TExtractResult::CardChanged: Result.Failures.push_back(NotSaved + "карта изменилась"); continue;
        case TExtractResult::WriteFailed:
            Result.Failures.push_back(NotSaved + "не удалось записать рабочий файл");
            continue;
        }
        // Checked before DistinctSaveName, so a rejected name never claims a place in Taken.
        if (!IsSingleFileName(SaveName)) {
            if (Log) Log("Недопустимое имя файла для сохранения: " + SaveName);
            Result.Failures.push_back(NotSaved + "недопустимое имя файла " + SaveName);
            continue;
        }
        const std::string Name = DistinctSaveName(SaveName, Row.Slot, Taken);
        std::string Failure;
        if (SaveRecordWavReporting(Request.DrivePath, Work.Path(), PathInFolder(Request.Folder, Name), Log, Failure))
            ++Result.Saved;
        else
            Result.Failures.push_back(Failure);
    }
    // The last report has Current empty and Done equal to the rows started.
    State.Current.clear();
    if (Progress) Progress(State);
    return Result;
}

} // namespace zorsd
