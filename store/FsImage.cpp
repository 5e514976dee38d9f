#include "store/FsImage.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "card/CardLock.h"
#include "card/Disk.h"
#include "card/SectorCopy.h"
#include "support/File.h"
#include "support/FileGuard.h"
#include "support/Func.h"
#include "support/Text.h"

namespace zorsd {

namespace {

// The outcomes the user is shown: an error under "Ошибка", or a success whose caption is the image's path.
TImageOutcome ErrorOutcome(const std::string& Text) { return {TImageOutcome::Error, Text, "Ошибка"}; }
TImageOutcome InfoOutcome(const std::string& Text, const std::string& Caption) {
    return {TImageOutcome::Info, Text, Caption};
}

constexpr uint32_t Bytes = CopySectorBytes; // this area always moves in 512-byte sectors
using TSector = std::array<uint8_t, Bytes>;

void Emit(const TDebugLog& Log, const std::string& Line) {
    if (Log) Log(Line);
}

uint16_t Le16(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }

// Closes the volume on every way out.
struct TVolume {
    THandle H = INVALID_HANDLE_VALUE;
    TVolume(const std::string& Path, uint32_t Access) : H(OpenVolume(Path, Access)) {}
    ~TVolume() {
        if (H != INVALID_HANDLE_VALUE) CloseVolume(H);
    }
    TVolume(const TVolume&) = delete;
    TVolume& operator=(const TVolume&) = delete;
    bool IsOpen() const { return H != INVALID_HANDLE_VALUE; }
};

// Whole size of the image, 64-bit: an image of 4 GiB or more must count as
// too many sectors, not as its low 32 bits.
uint64_t WholeSize(const std::string& Path, TFile& File) {
    std::error_code Ec;
    const auto Size = std::filesystem::file_size(FsPath(Path), Ec);
    if (!Ec) return Size;
    return File.Size();
}

// The new image while it is written: a file of its own beside the image
// (".fs.zrs.XXXXXX" for "fs.zrs"), removed unless Keep gave it the image's name.
struct TPartFile {
    std::string Target;
    std::string Path;
    explicit TPartFile(const std::string& ImagePath) : Target(ImagePath) {
        const std::filesystem::path Whole = FsPath(ImagePath);
        const std::string Name = Utf8Of(Whole.filename());
        const std::string Folder = Whole.has_parent_path() ? Utf8Of(Whole.parent_path()) + "/" : "";
        if (!Name.empty()) Path = CreateTemporaryFile(Folder, "." + Name + ".");
    }
    ~TPartFile() {
        if (!Path.empty()) DeleteFileAt(Path);
    }
    TPartFile(const TPartFile&) = delete;
    TPartFile& operator=(const TPartFile&) = delete;
    bool Keep() {
        if (!MoveFileOver(Path, Target)) return false;
        Path.clear();
        return true;
    }
};

} // namespace

bool HasFileSystemSignature(const uint8_t* Sector0) { return std::memcmp(Sector0, "Ei62", 4) == 0; }

uint32_t FileSystemAreaSectors(const uint8_t* Sector0) {
    uint32_t Total = 1;
    for (int K = 0; K < 127; ++K) {
        const uint8_t* Entry = Sector0 + 4 + 4 * K;
        const uint16_t Tag = Le16(Entry);
        if (Tag == 0x0000 || Tag == 0xFFFF) break;
        Total += Le16(Entry + 2);
    }
    return Total;
}

TImageOutcome ReadFileSystemImage(const std::string& DrivePath, const std::string& ImagePath, const TDebugLog& Log) {
    TImageOutcome Outcome;
    // Aimed at the card itself (a card image, a block device, the file under
    // a loop device), a device, the settings file or a work file, the image
    // would destroy what is there: refused before anything is written.
    const std::string Refusal = ProtectedTargetText("Файл образа", ImagePath, DrivePath, WorkFolder);
    if (!Refusal.empty()) {
        Emit(Log, Refusal);
        return ErrorOutcome(Refusal);
    }
    if (DirectoryExists(ImagePath)) {
        Emit(Log, "Ошибка открытия файла: " + ImagePath);
        return Outcome;
    }
    // Nothing is replaced while a restore still writes the card.
    const TCardLock Lock(DrivePath, TCardLock::Shared);
    if (Lock.Busy()) {
        Emit(Log, CardBusyText(TCardLock::Shared));
        return ErrorOutcome(CardBusyText(TCardLock::Shared));
    }
    // The copy goes to a new file beside the image and takes the image's name
    // only when it is complete: a backup that fails or is killed leaves the
    // image that was there (and at most a ".<name>.XXXXXX" file of its own).
    TPartFile Part(ImagePath);
    TFile Image;
    if (!Part.Path.empty())
        Image.Open(Part.Path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, TRUNCATE_EXISTING,
                   FILE_ATTRIBUTE_NORMAL);
    if (!Image.IsOpen()) {
        Emit(Log, "Ошибка открытия файла: " + ImagePath);
        return Outcome;
    }

    TSector Buffer{};
    TVolume Volume(DrivePath, GENERIC_READ);
    TCardRange Card(Volume.H);
    TFileRange File(Image);
    if (!Volume.IsOpen() || !Card.Read(Buffer.data())) {
        Emit(Log, "Не удалось прочитать сектор 0 ...");
        return Outcome;
    }
    if (!HasFileSystemSignature(Buffer.data())) {
        Emit(Log, "Нет файловой системы на SD...");
        return ErrorOutcome("Нет файловой системы на SD...");
    }
    if (!File.Write(Buffer.data())) {
        Emit(Log, "Ошибка записи в файл: " + ImagePath);
        return Outcome;
    }

    const uint32_t Total = FileSystemAreaSectors(Buffer.data());
    bool Failed = false;
    switch (CopySectors(Card, File, Total - 1)) {
    case TCopyEnd::Done: break;
    case TCopyEnd::ReadFailed:
        // The first letter of "Cектор" is a Latin C, as the log has always had it: keep it.
        Emit(Log, "Cектор " + std::to_string(Card.Sector) + " не прочитан...");
        Failed = true;
        break;
    case TCopyEnd::WriteFailed:
        Emit(Log, "Ошибка записи в файл: " + ImagePath);
        Failed = true;
        break;
    }
    // A write-back error at close would otherwise leave a short image behind a success message.
    if (!Failed && (!File.Finish() || !Part.Keep())) {
        Emit(Log, "Ошибка записи в файл: " + ImagePath);
        Failed = true;
    }

    // "прочитаь файловeю" (with a Latin e) is the message as users know it: keep it.
    return Failed ? ErrorOutcome("Не удалось прочитаь файловeю систему: " + ImagePath)
                  : InfoOutcome("Файловая система успешно прочитана", ImagePath);
}

bool VerifyFileSystemImage(const std::string& DrivePath, const std::string& ImagePath, uint32_t First, uint32_t Count,
                           const TDebugLog& Log) {
    TFile Image;
    Image.Open(ImagePath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    TVolume Volume(DrivePath, GENERIC_READ);
    if (!Image.IsOpen() || !Volume.IsOpen()) {
        Emit(Log, "Не удалось открыть диск для проверки записи...");
        return false;
    }
    // Drop what the page cache holds for the card, so the comparison reads the medium.
    DropVolumeCache(Volume.H);

    TFileRange Expected(Image);
    TCardRange Actual(Volume.H, First, true);
    if (Count > 0 && !Expected.Seek(First)) {
        Emit(Log, "Ошибка чтения из файла: " + ImagePath);
        return false;
    }
    switch (CompareSectors(Expected, Actual, Count)) {
    case TCompareEnd::Same: return true;
    case TCompareEnd::ExpectedFailed: Emit(Log, "Ошибка чтения из файла: " + ImagePath); break;
    case TCompareEnd::ActualFailed:
        // The end of the volume gives no error code of its own.
        Emit(Log, "Проверка записи: сектор " + std::to_string(Actual.Sector) +
                      " не прочитан с SD карты: " + SystemErrorText(Actual.Error != 0 ? Actual.Error : ENXIO));
        break;
    case TCompareEnd::Differs:
        Emit(Log, "Проверка записи: сектор " + std::to_string(Actual.Sector) + " на SD карте не совпадает с файлом " +
                      ImagePath);
        break;
    }
    return false;
}

TImageOutcome WriteFileSystemImage(const std::string& DrivePath, const std::string& ImagePath, const TDebugLog& Log) {
    TImageOutcome Outcome;
    TFile Image;
    Image.Open(ImagePath, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    if (!Image.IsOpen()) {
        Emit(Log, "Ошибка чтения файла " + ImagePath);
        return Outcome;
    }
    const uint64_t Sectors = WholeSize(ImagePath, Image) / Bytes;
    if (Sectors > FsImageMaxSectors) {
        Emit(Log, "Слишком много секторов: " + std::to_string(Sectors));
        return Outcome;
    }
    if (Sectors < FsImageMinSectors) {
        Emit(Log, "Слишком мало секторов: " + std::to_string(Sectors));
        return Outcome;
    }
    const auto N = static_cast<uint32_t>(Sectors);

    // A failed backup keeps the sectors it copied: when the image's own table
    // counts more sectors than the file holds, writing it would leave the card
    // with a partial area behind a valid sector 0. Images without the
    // signature are written as they are.
    TFileRange ImageSectors(Image);
    TSector Head{};
    if (!ImageSectors.Read(Head.data())) {
        Emit(Log, "Ошибка чтения 0-го сектора из файла: " + ImagePath);
        return Outcome;
    }
    if (HasFileSystemSignature(Head.data())) {
        const uint32_t Area = FileSystemAreaSectors(Head.data());
        if (Area > N) {
            const std::string Text = "Образ файловой системы неполный: по таблице " + std::to_string(Area) +
                                     " секторов, в файле " + std::to_string(N) + ": " + ImagePath;
            Emit(Log, Text);
            return ErrorOutcome(Text);
        }
    }

    // The card is this restore's alone until it returns; its own read-back
    // below opens the card without the lock.
    const TCardLock Lock(DrivePath, TCardLock::Exclusive);
    if (Lock.Busy()) {
        Emit(Log, CardBusyText(TCardLock::Exclusive));
        return ErrorOutcome(CardBusyText(TCardLock::Exclusive));
    }
    TVolume Volume(DrivePath, GENERIC_WRITE);
    if (Volume.IsOpen() && IsReadOnlyVolume(Volume.H)) {
        CloseVolume(Volume.H);
        Volume.H = INVALID_HANDLE_VALUE;
        errno = EROFS;
    }
    if (!Volume.IsOpen()) {
        // Shown as well as logged: the person asked to write and nothing was written.
        const int Err = GetLastError();
        std::string Text = "Не удалось открыть диск для записи...";
        Emit(Log, Text);
        std::string Reason;
        if (Err == EBUSY)
            Reason = "Диск занят: он смонтирован или открыт другой программой (" + SystemErrorText(Err) + ")";
        else if (Err != 0)
            Reason = "Причина: " + SystemErrorText(Err);
        if (!Reason.empty()) {
            Emit(Log, Reason);
            Text += "\n" + Reason;
        }
        return ErrorOutcome(Text);
    }

    // A card smaller than the image would take sectors 1 .. its end and then
    // fail with sector 0 old: nothing is written unless the whole image fits.
    uint64_t CardBytes = 0;
    if (!GetVolumeBytes(Volume.H, CardBytes)) {
        const std::string Text = "Не удалось узнать размер SD карты: " + SystemErrorText(GetLastError());
        Emit(Log, Text);
        return ErrorOutcome(Text);
    }
    if (CardBytes < uint64_t{N} * Bytes) {
        const std::string Text = "Образ файловой системы не помещается на SD карту: в файле " + std::to_string(N) +
                                 " секторов, на карте " + std::to_string(CardBytes / Bytes) + ": " + ImagePath;
        Emit(Log, Text);
        return ErrorOutcome(Text);
    }

    TCardRange Card(Volume.H, 1);
    bool Failed = false;
    if (!ImageSectors.Seek(1)) {
        Emit(Log, "Ошибка чтения из файла: " + ImagePath);
        Failed = true;
    }
    if (!Failed) {
        switch (CopySectors(ImageSectors, Card, N - 1)) {
        case TCopyEnd::Done: break;
        case TCopyEnd::ReadFailed:
            Emit(Log, "Ошибка чтения из файла: " + ImagePath);
            Failed = true;
            break;
        case TCopyEnd::WriteFailed:
            // Two blanks after "сектора", as the log has always had them.
            Emit(Log, "Ошибка записи сектора  " + std::to_string(Card.Sector) + " на SD карту...");
            Failed = true;
            break;
        }
    }
    // Sectors 1 .. n-1 must be on the card, as in the image, before sector 0
    // (the table that makes the area valid) replaces the old one.
    if (!Failed && !Card.Finish()) {
        Emit(Log, "Ошибка записи на SD карту: " + SystemErrorText(Card.Error));
        Failed = true;
    }
    if (!Failed && !VerifyFileSystemImage(DrivePath, ImagePath, 1, N - 1, Log)) Failed = true;

    if (!Failed) {
        TSector Buffer{};
        Card.Seek(0);
        if (!ImageSectors.Seek(0) || !ImageSectors.Read(Buffer.data())) {
            Emit(Log, "Ошибка чтения 0-го сектора из файла: " + ImagePath);
            Failed = true;
        } else if (!Card.Write(Buffer.data())) {
            Emit(Log, "Не удалось записать сектор: 0");
            Failed = true;
        } else if (!Card.Finish()) {
            Emit(Log, "Ошибка записи на SD карту: " + SystemErrorText(Card.Error));
            Failed = true;
        } else if (!VerifyFileSystemImage(DrivePath, ImagePath, 0, 1, Log)) {
            Failed = true;
        }
    }

    return Failed ? ErrorOutcome("Не удалось записать файловую систему: " + ImagePath)
                  : InfoOutcome("Файловая система успешно записана", ImagePath);
}

} // namespace zorsd
