// zorsd-cli archive: the whole card into a new folder with an index and
// checksums, as the window's "Сохранить архив карты..." writes it.
#include <atomic>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

#include "archive/CardArchive.h"
#include "card/ChosenCard.h"
#include "cli/CardRows.h"
#include "cli/Commands.h"
#include "support/File.h"

namespace zorsd::cli {

namespace {

struct TArchiveOptions {
    std::string Path;
    std::string OutFolder;
};

std::string TodayText() {
    const std::time_t Now = std::time(nullptr);
    char Buf[16] = {};
    if (const std::tm* Local = std::localtime(&Now)) std::strftime(Buf, sizeof Buf, "%Y-%m-%d", Local);
    return Buf;
}

// "sdb" for a device, "demo" for "demo.img".
std::string CardNameOf(const std::string& Path) {
    const std::filesystem::path P = FsPath(Path);
    return Utf8Of(P.has_stem() ? P.stem() : P.filename());
}

int RunArchiveCommand(const TArchiveOptions& Options, const TFormatSettings& Fs) {
    const TCardChoice Card = ChooseCard(Options.Path, Fs);
    if (!Card.GeometryRead) {
        for (const std::string& Line : Card.Log) std::cerr << Line << '\n';
        return 1;
    }
    if (Card.TotalSectors == 0) {
        std::cerr << "Карта не подходит для чтения записей: " << Options.Path << '\n';
        return 1;
    }
    std::error_code Ignored;
    std::filesystem::create_directories(FsPath(Options.OutFolder), Ignored);
    if (!DirectoryExists(Options.OutFolder)) {
        std::cerr << "Нет папки для сохранения: " << Options.OutFolder << '\n';
        return 1;
    }
    const TCardRows Scan = ScanCardRows(Options.Path, Card.TotalSectors);
    for (const std::string& Line : Scan.Log) std::cerr << Line << '\n';

    const TArchiveRequest Request{Options.Path, CardNameOf(Options.Path), Options.OutFolder, TodayText(), Fs};
    const std::atomic<bool> Cancel{false};
    const TArchiveResult Result = ArchiveCard(
        Request, Scan.Rows, [](const std::string& Line) { std::cerr << Line << '\n'; }, {}, Cancel);
    if (Result.Folder.empty()) return 1;
    std::cout << Result.Folder << '\n';
    if (!Result.FileSystemError.empty()) std::cerr << "card.zrs не сохранён: " << Result.FileSystemError << '\n';
    for (const TArchiveEntry& E : Result.Entries)
        if (E.FileName.empty() && E.Error != "нет звука")
            std::cerr << "Запись " << E.Row.Header.RecordNumber << " не сохранена: " << E.Error << '\n';
    if (!Scan.Log.empty() || !Result.Complete()) {
        std::cerr << "Архив неполный: " << Result.Folder << '\n';
        return 1;
    }
    return 0;
}

} // namespace

void AddArchiveCommand(CLI::App& App, TCliContext& Ctx) {
    auto Options = std::make_shared<TArchiveOptions>();
    CLI::App* Cmd = App.add_subcommand(
        "archive", "Archive the whole card: every WAV, card.zrs, index.csv, index.json and SHA256SUMS in a new folder");
    Cmd->add_option("PATH", Options->Path, "Block device or card image file")->required();
    Cmd->add_option("--out", Options->OutFolder, "Folder in which the archive's own folder is made")->required();
    Cmd->callback([Options, &Ctx] { Ctx.ExitCode = RunArchiveCommand(*Options, Ctx.Fs); });
}

} // namespace zorsd::cli
