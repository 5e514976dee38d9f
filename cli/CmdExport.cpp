// zorsd-cli export: saves recordings of a card as WAV files named as the
// window names them, byte for byte what the window's folder save writes.
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <vector>

#include "audio/Extract.h"
#include "card/ChosenCard.h"
#include "cli/CardRows.h"
#include "cli/Commands.h"
#include "store/RecordHeader.h"
#include "support/File.h"
#include "support/TemporaryFolder.h"
#include "support/Text.h"

namespace zorsd::cli {

namespace {

struct TExportOptions {
    std::string Path;
    std::string OutFolder;
    std::vector<int> Records; // record numbers; empty: all
    std::shared_ptr<TFilterOptions> Filter = std::make_shared<TFilterOptions>();
};

int RunExportCommand(const TExportOptions& Options, const TFormatSettings& Fs) {
    TCardChoice Card;
    if (!ChooseReadableCard(Options.Path, Fs, Card) || !MakeOutputFolder(Options.OutFolder)) return 1;
    const TTemporaryFolder Work(TTemporaryFolder::SystemTemporaryParent(), "zorsd-export.");
    if (Work.Path().empty()) {
        std::cerr << "Не удалось создать рабочую папку: " << SystemErrorText(errno) << '\n';
        return 1;
    }

    TCardRows Scan = ScanCardRows(Options.Path, Card.TotalSectors);
    std::set<int> OnCard; // before the filter: a number asked for may be there and filtered out
    for (const TRecordRow& Row : Scan.Rows) OnCard.insert(Row.Header.RecordNumber);
    std::string FilterError;
    if (!SelectRows(*Options.Filter, Scan.Rows, FilterError)) {
        std::cerr << FilterError << '\n';
        return 2;
    }
    int Result = 0;
    for (const std::string& Line : Scan.Log) {
        std::cerr << Line << '\n';
        Result = 1;
    }

    const std::set<int> Wanted(Options.Records.begin(), Options.Records.end());
    std::set<int> Found;
    const TDebugLog Log = [](const std::string& Line) { std::cerr << Line << '\n'; };
    for (const TRecordRow& Row : Scan.Rows) {
        const TAudioRecordHeader& H = Row.Header;
        if (!Wanted.empty() && !Wanted.count(H.RecordNumber)) continue;
        Found.insert(H.RecordNumber);
        std::string SaveFileName;
        switch (ExtractRecording(Options.Path, H, Work.Path(), Fs, Log, SaveFileName)) {
        case TExtractResult::Made: break;
        case TExtractResult::NoSound:
            // An empty slot is nothing to save; only one asked for by number fails.
            if (Wanted.empty()) {
                std::cerr << "Запись " << H.RecordNumber << " пропущена: нет звука\n";
            } else {
                std::cerr << "Запись " << H.RecordNumber << " не сохранена: нет звука\n";
                Result = 1;
            }
            continue;
        case TExtractResult::ReadFailed:
            std::cerr << "Запись " << H.RecordNumber << " не сохранена: ошибка чтения с карты\n";
            Result = 1;
            continue;
        case TExtractResult::WriteFailed:
            std::cerr << "Запись " << H.RecordNumber << " не сохранена: не удалось записать рабочий файл\n";
            Result = 1;
            continue;
        }
        std::string Target = Options.OutFolder;
        if (Target.empty() || Target.back() != '/') Target += '/';
        Target += SaveFileName;
        std::string Refusal;
        if (!SaveRecordWav(Options.Path, Work.Path(), Target, Log, Refusal)) {
            if (Refusal.empty())
                std::cerr << "Не удалось сохранить " << Target << ": " << SystemErrorText(errno) << '\n';
            Result = 1;
            continue;
        }
        std::cout << Target << '\n';
    }
    for (int Number : Wanted) {
        if (Found.count(Number)) continue;
        if (OnCard.count(Number))
            std::cerr << "Запись " << Number << " не сохранена: её не пропускает фильтр\n";
        else
            std::cerr << "Запись " << Number << " не найдена на карте\n";
        Result = 1;
    }
    return Result;
}

} // namespace

void AddExportCommand(CLI::App& App, TCliContext& Ctx) {
    auto Options = std::make_shared<TExportOptions>();
    CLI::App* Cmd = App.add_subcommand("export", "Save recordings of a card as WAV files");
    Cmd->add_option("PATH", Options->Path, "Block device or card image file")->required();
    Cmd->add_option("--out", Options->OutFolder, "Folder for the WAV files (created when missing)")->required();
    Cmd->add_option("--record", Options->Records, "Record number to save (repeatable); all when absent")
        ->check(CLI::Range(0, 65535));
    AddFilterOptions(Cmd, Options->Filter);
    Cmd->callback([Options, &Ctx] { Ctx.ExitCode = RunExportCommand(*Options, Ctx.Fs); });
}

} // namespace zorsd::cli
