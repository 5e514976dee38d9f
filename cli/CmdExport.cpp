// zorsd-cli export: saves recordings of a card as WAV files named as the
// window names them, byte for byte what the window's folder save writes.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <set>
#include <vector>

#include "archive/SaveRecordings.h"
#include "audio/Extract.h"
#include "card/ChosenCard.h"
#include "cli/CardRows.h"
#include "cli/Commands.h"
#include "store/RecordHeader.h"
#include "support/File.h"
#include "support/TemporaryFolder.h"
#include "support/Interrupt.h"
#include "support/Text.h"

namespace zorsd::cli {

namespace {

// A shared_ptr, because AddFilterOptions binds the parser's options to the object it points to.
struct TExportOptions {
    std::string Path;
    std::string OutFolder;
    std::vector<int> Records; // record numbers; empty: all
    std::shared_ptr<TFilterOptions> Filter = std::make_shared<TFilterOptions>();
};

// Exit status: 0 when all is saved; 1 when a recording failed or was missing, or the scan logged
// anything; 2 for unreadable filter options; InterruptedExitCode after a stop.
int RunExportCommand(const TExportOptions& Options, const TFormatSettings& Fs) {
    TCardChoice Card;
    if (!ChooseReadableCard(Options.Path, Fs, Card) || !MakeOutputFolder(Options.OutFolder)) return 1;
    // Extracted audio lands in this work folder first; SaveRecordWav then writes the final file
    // into OutFolder.
    const TTemporaryFolder Work(TTemporaryFolder::SystemTemporaryParent(), "zorsd-export.");
    if (Work.Path().empty()) {
        std::cerr << "Не удалось создать рабочую папку: " << SystemErrorText(errno) << '\n';
        return 1;
    }

    // Ctrl+C and SIGTERM stop after the current file, as "Отмена" does.
    const std::atomic<bool>& Stop = CatchInterrupts();
    TCardRows Scan = ScanCardRows(Options.Path, Card.TotalSectors, Stop);
    std::set<int> OnCard; // before the filter: a number asked for may be there and filtered out
    for (const TRecordRow& Row : Scan.Rows) OnCard.insert(Row.Header.RecordNumber);
    std::string FilterError;
    // A bad filter option gives status 2, which keeps it apart from card failures.
    if (!SelectRows(*Options.Filter, Scan.Rows, FilterError)) {
        std::cerr << FilterError << '\n';
        return 2;
    }
    int Result = 0;
    // Any scan log line makes the final status 1, even when every recording then saves.
    for (const std::string& Line : Scan.Log) {
        std::cerr << Line << '\n';
        Result = 1;
    }
    if (Scan.End.Outcome == TScanOutcome::NotOpened || Scan.End.Outcome == TScanOutcome::CardBusy) {
        std::cerr << "Карта не прочитана: " << Options.Path << '\n';
        return 1;
    }
    // Not reported after a stop, because the interrupted message with its counts follows.
    if (!Scan.End.Whole() && !Stop.load()) std::cerr << "Список записей неполный: " << Scan.End.MissingText() << '\n';

    const std::set<int> Wanted(Options.Records.begin(), Options.Records.end());
    std::set<int> Found;
    const TDebugLog Log = [](const std::string& Line) { std::cerr << Line << '\n'; };
    std::vector<std::string> Taken; // two recordings of one export never write one file
    size_t Saved = 0;
    // Counts the filtered rows the --record numbers select, for the interrupted message. For
    // example, --record 3 --record 5 with only 5 passing the filter gives 1.
    const size_t Total =
        Wanted.empty()
            ? Scan.Rows.size()
            : static_cast<size_t>(std::count_if(Scan.Rows.begin(), Scan.Rows.end(), [&](const TRecordRow& R) {
                  return Wanted.count(R.Header.RecordNumber) != 0;
              }));
    for (const TRecordRow& Row : Scan.Rows) {
        const TAudioRecordHeader& H = Row.Header;
        // Stop is checked before each recording, so the file in progress is always finished first.
        if (Stop.load()) break;
        if (!Wanted.empty() && !Wanted.count(H.RecordNumber)) continue;
        // Numbers reached after filtering, compared with Wanted at the end.
        Found.insert(H.RecordNumber);
        std::string SaveFileName;
        // ExtractRecording writes into the work folder and sets the file name to save under.
        switch (ExtractRecording(Options.Path, Row, Work.Path(), Fs, Log, SaveFileName)) {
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
        case TExtractResult::CardChanged:
            std::cerr << "Запись " << H.RecordNumber << " не сохранена: карта изменилась\n";
            Result = 1;
            continue;
        }
        // Taken and the row's slot keep two recordings that would share a save name from writing
        // one file.
        const std::string Target = PathInFolder(Options.OutFolder, DistinctSaveName(SaveFileName, Row.Slot, Taken));
        std::string Refusal;
        if (!SaveRecordWav(Options.Path, Work.Path(), Target, Log, Refusal)) {
            // Only a failure without a refusal text gets the errno message here.
            if (Refusal.empty())
                std::cerr << "Не удалось сохранить " << Target << ": " << SystemErrorText(errno) << '\n';
            Result = 1;
            continue;
        }
        std::cout << Target << '\n';
        ++Saved;
    }
    // An interrupted export skips the report on missing numbers and exits with
    // InterruptedExitCode, whatever failed before.
    if (Stop.load()) {
        std::cerr << "Сохранение прервано: сохранено файлов " << Saved << " из " << Total << '\n';
        return InterruptedExitCode;
    }
    // Each requested number never reached is reported: as filtered out when the scan saw it on the
    // card, otherwise as absent.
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
