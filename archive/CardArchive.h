// The archive of a card: a new folder named after the card and the date that
// holds every recording's WAV (under its save name), "card.zrs" (the
// file-system area, as the backup writes it), "index.csv" and "index.json"
// (one row per recording, with SHA-256 of the WAV and of the recording's raw
// sectors) and "SHA256SUMS" for `sha256sum -c`.
//
// It runs to the end or until Cancel is set (checked before each file), and
// reports progress after each file; a recording that cannot be read is listed
// with its error and no file, and the archive is then incomplete. So is the
// archive of a list whose scan did not read every slot (the index says which
// slots were not examined and why), and one whose index files could not all
// be written: every file of the archive counts. Extraction
// goes through a private work folder, so the window's player keeps its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "store/RecordFilter.h"
#include "store/Scan.h"
#include "support/DebugLog.h"
#include "support/Text.h"

namespace zorsd {

struct TArchiveRequest {
    std::string DrivePath;    // the card
    std::string CardName;     // "sdb", "demo": the folder is "<CardName> <Date>"
    std::string ParentFolder; // where the new folder goes
    std::string Date;         // "2026-12-13"
    TFormatSettings Fs;       // save names and the CSV's decimal separator
};

struct TArchiveEntry {
    TRecordRow Row;
    std::string FileName;  // the WAV in the archive; empty when none was written
    std::string WavSha256; // of the WAV file
    std::string RawSha256; // of the recording's sectors as read from the card
    std::string Error;     // why there is no file ("нет звука" for an empty recording)
};

struct TArchiveResult {
    std::string Folder;           // the archive's folder; empty when it could not be made
    std::string FolderError;      // why not
    bool CardBusy = false;        // nothing done: a restore had the card (FolderError says so)
    std::string FileSystemSha256; // of "card.zrs"; empty when it was not written
    std::string FileSystemError;
    std::vector<TArchiveEntry> Entries;   // what was done, in list order
    TScanEnd Scan;                        // how the scan that made the list ended
    std::vector<std::string> IndexErrors; // index files that could not be written, with the reason
    bool Cancelled = false;
    // Every recording of the card, the file-system area and the index files are there.
    bool Complete() const;
    // Why not, in one line each ("card.zrs не сохранён: ...", "слоты 12–40 не
    // просмотрены: ..."), for the CLI and the window; empty when complete.
    std::vector<std::string> Shortcomings() const;
};

struct TArchiveProgress {
    size_t Done = 0;  // files finished (the file-system area counts as one)
    size_t Total = 0; // recordings + 1
    uint64_t BytesDone = 0;
    uint64_t BytesTotal = 0; // card bytes to read, to estimate the time left
    std::string Current;     // what comes next
};

using TArchiveProgressFn = std::function<void(const TArchiveProgress&)>;

// Rows and Scan are the card's list and how its scan ended.
TArchiveResult ArchiveCard(const TArchiveRequest& Request, const std::vector<TRecordRow>& Rows, const TScanEnd& Scan,
                           const TDebugLog& Log, const TArchiveProgressFn& Progress, const std::atomic<bool>& Cancel);

// The card's name in the archive's folder name: "sdb" for /dev/sdb, "demo"
// for demo.img.
std::string ArchiveCardName(const std::string& DrivePath);

// The folder name for a card name and a date; '/', control characters and a
// leading dot are replaced, so the name stays one folder inside the parent.
std::string ArchiveFolderName(const std::string& CardName, const std::string& Date);

// The index files, from the result (written by ArchiveCard; exposed for tests).
std::string ArchiveIndexCsv(const TArchiveResult& Result, const TFormatSettings& Fs);
std::string ArchiveIndexJson(const TArchiveResult& Result, const TArchiveRequest& Request);
std::string ArchiveSha256Sums(const TArchiveResult& Result);

} // namespace zorsd
