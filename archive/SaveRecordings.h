// Saving many recordings into one folder under their save names, the work of
// the window's folder save. It may run off the window thread: extraction goes
// through a work folder of its own inside WorkParent, so the player's
// "record.wav" and the row being played stay as they are.
//
// Each recording is extracted and copied as the single save does (the same
// log lines); a target that is the card, the settings file or a work file is
// refused and listed. Cancel is checked before each recording, so a cancel
// leaves only whole files.
#pragma once

#include <atomic>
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
    size_t Saved = 0;                  // WAV files written
    std::vector<std::string> Failures; // a refused target or a failed copy: the reason, one text each
    bool NoWorkFolder = false;         // nothing done: the work folder could not be made
    bool Cancelled = false;
};

TSaveRecordingsResult SaveRecordings(const TSaveRecordingsRequest& Request,
                                     const std::vector<TAudioRecordHeader>& Headers, const TDebugLog& Log,
                                     const TArchiveProgressFn& Progress, const std::atomic<bool>& Cancel);

// SaveRecordWav that also words a failed copy: "Ошибка записи в файл: <Target>
// (<reason>)" goes to Log and to Failure, as a refusal does; no part of the
// file is left.
bool SaveRecordWavReporting(const std::string& DrivePath, const std::string& WorkFolder, const std::string& Target,
                            const TDebugLog& Log, std::string& Failure);

// A save name comes from card data: it must be one plain name, so that the
// target stays inside the chosen folder.
bool IsSingleFileName(const std::string& Name);

} // namespace zorsd
