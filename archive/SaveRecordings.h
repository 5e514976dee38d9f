// Saving many recordings into one folder under their save names, the work of
// the window's folder save. It may run off the window thread: extraction goes
// through a work folder of its own inside WorkParent, so the player's
// "record.wav" and the row being played stay as they are.
//
// Each recording is extracted and copied as the single save does (the same
// log lines); a recording that cannot be read, whose slot changed on the card,
// a target that is the card, the settings file or a work file, and a failed
// copy are listed with their reason. Two recordings of one save never write
// one file. Cancel is checked before each recording, so a cancel leaves only
// whole files. A folder that takes no file is refused before anything is read.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/CardArchive.h"
#include "store/RecordHeader.h"
#include "support/DebugLog.h"
#include "support/Text.h"

namespace zorsd {

struct TSaveRecordingsRequest {
    std::string DrivePath;  // the card
    std::string Folder;     // where the WAV files go
    std::string WorkParent; // where the private work folder is made (ends with '/')
    TFormatSettings Fs;     // save names
};

struct TSaveRecordingsResult {
    size_t Total = 0;                  // recordings asked for
    size_t Saved = 0;                  // WAV files written
    std::vector<std::string> Failures; // one text each: a recording not saved and why
    std::vector<std::string> Skipped;  // recordings without sound: nothing to save
    bool NoWorkFolder = false;         // nothing done: the work folder could not be made
    bool FolderRefused = false;        // nothing done: the folder takes no file (Failures says why)
    bool Cancelled = false;
    // Every recording asked for was saved (or had no sound to save).
    bool AllSaved() const { return !Cancelled && !NoWorkFolder && Failures.empty() && Saved + Skipped.size() == Total; }
};

TSaveRecordingsResult SaveRecordings(const TSaveRecordingsRequest& Request, const std::vector<TRecordRow>& Rows,
                                     const TDebugLog& Log, const TArchiveProgressFn& Progress,
                                     const std::atomic<bool>& Cancel);

// "Сохранено файлов: 55 из 140, не сохранено: 85" and so on: the end of a
// save in one line, for the log and the message.
std::string SaveSummaryText(const TSaveRecordingsResult& Result);

// The name a recording gets in a save that has written Taken so far: its save
// name, or "<name> (слот N).wav" when another recording of the same save took
// it (a number written twice on the card). Adds the name to Taken.
std::string DistinctSaveName(const std::string& SaveName, int32_t Slot, std::vector<std::string>& Taken);

// Whether a file can be made in Folder: a file is created there and removed
// again. False with the reason ("Нет доступа к папке: ... (...)") otherwise.
bool FolderTakesFiles(const std::string& Folder, std::string& Failure);

// SaveRecordWav that also words a failed copy: "Ошибка записи в файл: <Target>
// (<reason>)" goes to Log and to Failure, as a refusal does; no part of the
// file is left.
bool SaveRecordWavReporting(const std::string& DrivePath, const std::string& WorkFolder, const std::string& Target,
                            const TDebugLog& Log, std::string& Failure);

// A save name comes from card data: it must be one plain name, so that the
// target stays inside the chosen folder.
bool IsSingleFileName(const std::string& Name);

} // namespace zorsd
