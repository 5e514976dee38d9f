#include "archive/CardArchive.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

#include "archive/Sha256.h"
#include "audio/Extract.h"
#include "card/CardLock.h"
#include "card/DriveList.h"
#include "store/FsImage.h"
#include "support/File.h"
#include "support/TemporaryFolder.h"

namespace zorsd {

namespace fs = std::filesystem;

namespace {

constexpr char FileSystemFileName[] = "card.zrs";

// A new folder under Parent: Name, else "Name (2)", "Name (3)", ...
std::string MakeNewFolder(const std::string& Parent, const std::string& Name, std::string& Error) {
    std::error_code Ec;
    for (int N = 1; N < 1000; ++N) {
        const fs::path Candidate = FsPath(Parent) / FsPath(N == 1 ? Name : Name + " (" + std::to_string(N) + ")");
        if (fs::create_directory(Candidate, Ec)) return Utf8Of(Candidate);
        if (Ec) break;
    }
    Error = Ec ? Ec.message() : "File exists";
    return {};
}

// False, with the log line as Error, when the file could not be written whole
// (a full disk): nothing of it is left.
bool WriteTextFile(const std::string& Path, const std::string& Text, const TDebugLog& Log, std::string& Error) {
    TFile File;
    if (File.Open(Path, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL) &&
        File.Write(Text.data(), static_cast<uint32_t>(Text.size())) && File.Close())
        return true;
    // A short write on a full disk leaves no errno of its own.
    const int Reason = File.LastError != 0 ? static_cast<int>(File.LastError) : ENOSPC;
    Error = "Ошибка записи в файл: " + Path + " (" + SystemErrorText(Reason) + ")";
    if (Log) Log(Error);
    File.Close();
    DeleteFileAt(Path);
    return false;
}

// Only the last line a step logged, to stand beside its error in the index.
struct TLastLine {
    std::string Line;
    TDebugLog Forward(const TDebugLog& Log) {
        return [this, Log](const std::string& Text) {
            Line = Text;
            if (Log) Log(Text);
        };
    }
};

std::string WithDetail(const std::string& Error, const std::string& Detail) {
    return Detail.empty() ? Error : Error + ": " + Detail;
}

void ArchiveRecording(const TArchiveRequest& Request, const std::string& Folder, const std::string& Work,
                      const TDebugLog& Log, TArchiveEntry& Entry) {
    TLastLine Last;
    const TDebugLog StepLog = Last.Forward(Log);
    std::string SaveName;
    const TExtractResult Extracted =
        ExtractRecording(Request.DrivePath, Entry.Row, Work, Request.Fs, StepLog, SaveName);
    std::string HashError;
    switch (Extracted) {
    case TExtractResult::ReadFailed: Entry.Error = WithDetail("ошибка чтения с карты", Last.Line); return;
    case TExtractResult::WriteFailed: Entry.Error = WithDetail("не удалось записать рабочий файл", Last.Line); return;
    case TExtractResult::CardChanged: Entry.Error = WithDetail("карта изменилась", Last.Line); return;
    case TExtractResult::NoSound:
        Entry.RawSha256 = Sha256OfFile(Work + RecordRawFileName, HashError);
        Entry.Error = "нет звука";
        return;
    case TExtractResult::Made: break;
    }
    Entry.RawSha256 = Sha256OfFile(Work + RecordRawFileName, HashError);
    // Two recordings with one save name (a number written twice) keep both files.
    std::string Name = SaveName;
    if (FileExists(PathInFolder(Folder, Name)))
        Name = Name.substr(0, Name.size() - 4) + " (слот " + std::to_string(Entry.Row.Slot) + ").wav";
    std::string Refusal;
    if (!SaveRecordWav(Request.DrivePath, Work, PathInFolder(Folder, Name), StepLog, Refusal)) {
        Entry.Error = WithDetail("не удалось сохранить файл", Refusal.empty() ? SystemErrorText(errno) : Refusal);
        DeleteFileAt(PathInFolder(Folder, Name));
        return;
    }
    Entry.WavSha256 = Sha256OfFile(PathInFolder(Folder, Name), HashError);
    if (Entry.WavSha256.empty()) {
        Entry.Error = WithDetail("не удалось прочитать сохранённый файл", HashError);
        DeleteFileAt(PathInFolder(Folder, Name));
        return;
    }
    Entry.FileName = Name;
}

} // namespace

bool TArchiveResult::Complete() const { return !Folder.empty() && Shortcomings().empty(); }

std::vector<std::string> TArchiveResult::Shortcomings() const {
    std::vector<std::string> Lines;
    if (Folder.empty()) return {FolderError.empty() ? "архив не создан" : FolderError};
    if (Cancelled) Lines.push_back("архив прерван");
    if (!Scan.Whole()) Lines.push_back("список записей неполный: " + Scan.MissingText());
    if (FileSystemSha256.empty())
        Lines.push_back(std::string(FileSystemFileName) + " не сохранён" +
                        (FileSystemError.empty() ? "" : ": " + FileSystemError));
    for (const TArchiveEntry& E : Entries)
        if (E.FileName.empty() && E.Error != "нет звука")
            Lines.push_back("Запись " + std::to_string(E.Row.Header.RecordNumber) + " (слот " +
                            std::to_string(E.Row.Slot) + ") не сохранена: " + E.Error);
    for (const std::string& E : IndexErrors) Lines.push_back(E);
    return Lines;
}

std::string ArchiveCardName(const std::string& DrivePath) {
    // A drive letter of the drive list (Windows: "E:", "E:\\", "\\\\.\\E:")
    // names no file: its volume's label, else the letter.
    const std::string Drive = DrivePath.rfind("\\\\.\\", 0) == 0 ? DrivePath.substr(4) : DrivePath;
    if (Drive.size() >= 2 && Drive.size() <= 3 && Drive[1] == ':' &&
        std::isalpha(static_cast<unsigned char>(Drive[0])) &&
        (Drive.size() == 2 || Drive[2] == '\\' || Drive[2] == '/')) {
        const std::string Letter(1, static_cast<char>(std::toupper(static_cast<unsigned char>(Drive[0]))));
        if (FsPath(Drive).has_root_name()) { // a drive letter on this system (never on POSIX)
            for (const TDriveEntry& Entry : EnumerateDrives(TDriveSource{}, TFormatSettings{}))
                if (Entry.Name == Letter && !Entry.Label.empty()) return Entry.Label;
            return Letter;
        }
    }
    const fs::path P = FsPath(DrivePath);
    return Utf8Of(P.has_stem() ? P.stem() : P.filename());
}

std::string ArchiveFolderName(const std::string& CardName, const std::string& Date) {
    std::string Name = CardName.empty() ? "ZorSD" : CardName;
    for (char& C : Name)
        if (C == '\\' || ForbiddenInFileName(static_cast<unsigned char>(C))) C = '_';
    if (Name[0] == '.') Name[0] = '_';
    // A folder name holds 255 bytes (of UTF-8 here; Windows counts UTF-16
    // units, never more): the card's name is cut at a whole character so
    // that the date and the " (999)" of a repeated archive still fit.
    constexpr size_t NameMax = 255, RepeatRoom = 6;
    const size_t Room = NameMax - RepeatRoom - 1 - std::min(Date.size(), NameMax / 2);
    if (Name.size() > Room) {
        size_t Cut = Room;
        while (Cut > 0 && (static_cast<unsigned char>(Name[Cut]) & 0xC0) == 0x80) --Cut;
        Name.resize(Cut);
    }
    return Name + " " + Date;
}

TArchiveResult ArchiveCard(const TArchiveRequest& Request, const std::vector<TRecordRow>& Rows, const TScanEnd& Scan,
                           const TDebugLog& Log, const TArchiveProgressFn& Progress, const std::atomic<bool>& Cancel) {
    TArchiveResult Result;
    Result.Scan = Scan;
    // The card stays as it is from the first file to the last: a restore, in
    // this program or another, waits until the archive is done.
    const TCardLock Lock(Request.DrivePath, TCardLock::Shared);
    if (Lock.Busy()) {
        Result.CardBusy = true;
        Result.FolderError = CardBusyText(TCardLock::Shared);
        if (Log) Log(Result.FolderError);
        return Result;
    }
    Result.Folder =
        MakeNewFolder(Request.ParentFolder, ArchiveFolderName(Request.CardName, Request.Date), Result.FolderError);
    if (Result.Folder.empty()) {
        if (Log) Log("Не удалось создать папку архива в " + Request.ParentFolder + ": " + Result.FolderError);
        return Result;
    }
    const TTemporaryFolder Work(TTemporaryFolder::SystemTemporaryParent(), "zorsd-archive.");
    if (Work.Path().empty()) {
        Result.FolderError = "нет рабочей папки";
        if (Log) Log("Не удалось создать рабочую папку архива");
        return Result;
    }

    TArchiveProgress State;
    State.Total = Rows.size() + 1;
    for (const TRecordRow& Row : Rows) State.BytesTotal += uint64_t{Row.Header.SectorCount} * SectorSize;
    auto Report = [&](const std::string& Next) {
        State.Current = Next;
        if (Progress) Progress(State);
    };

    if (Cancel.load()) {
        Result.Cancelled = true;
    } else {
        Report(FileSystemFileName);
        const std::string Image = PathInFolder(Result.Folder, FileSystemFileName);
        const TImageOutcome Outcome = ReadFileSystemImage(Request.DrivePath, Image, Log);
        std::string HashError;
        if (Outcome.Succeeded()) Result.FileSystemSha256 = Sha256OfFile(Image, HashError);
        if (Result.FileSystemSha256.empty()) {
            // Only complete files stay in an archive.
            Result.FileSystemError = !Outcome.Text.empty() && !Outcome.Succeeded() ? Outcome.Text
                                     : !HashError.empty()                          ? HashError
                                                          : "не удалось прочитать";
            DeleteFileAt(Image);
        }
        ++State.Done;
    }

    for (const TRecordRow& Row : Rows) {
        if (Cancel.load()) {
            Result.Cancelled = true;
            break;
        }
        Report(RecordCaption(Row.Header));
        TArchiveEntry Entry;
        Entry.Row = Row;
        ArchiveRecording(Request, Result.Folder, Work.Path(), Log, Entry);
        Result.Entries.push_back(std::move(Entry));
        ++State.Done;
        State.BytesDone += uint64_t{Row.Header.SectorCount} * SectorSize;
    }
    Report("");

    // The index files come last: index.json says whether the archive is
    // complete, so a failure of index.csv is known before it is written; a
    // failure of index.json or SHA256SUMS is in the result only.
    std::string Error;
    if (!WriteTextFile(PathInFolder(Result.Folder, "index.csv"), ArchiveIndexCsv(Result, Request.Fs), Log, Error))
        Result.IndexErrors.push_back(Error);
    if (!WriteTextFile(PathInFolder(Result.Folder, "SHA256SUMS"), ArchiveSha256Sums(Result), Log, Error))
        Result.IndexErrors.push_back(Error);
    if (!WriteTextFile(PathInFolder(Result.Folder, "index.json"), ArchiveIndexJson(Result, Request), Log, Error))
        Result.IndexErrors.push_back(Error);
    return Result;
}

} // namespace zorsd
