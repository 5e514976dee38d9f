// zorsd-cli archive: the whole card into a new folder with an index and
// checksums, as the window's "Сохранить архив карты..." writes it.
#include <atomic>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <memory>

#include "archive/CardArchive.h"
#include "card/ChosenCard.h"
#include "cli/CardRows.h"
#include "cli/Commands.h"
#include "card/CardLock.h"
#include "support/File.h"
#include "support/Interrupt.h"

namespace zorsd::cli {

namespace {

// Filled by the parser; PATH and --out are both required.
struct TArchiveOptions {
    std::string Path;
    std::string OutFolder;
};

// The local date as year-month-day, used in the archive request; it is an empty string when
// localtime fails. Ten characters and the terminator fit in Buf.
std::string TodayText() {
    const std::time_t Now = std::time(nullptr);
    char Buf[16] = {};
    if (const std::tm* Local = std::localtime(&Now)) std::strftime(Buf, sizeof Buf, "%Y-%m-%d", Local);
    return Buf;
}

// Exit status: 0 for a complete archive, 1 for any failure or shortfall, InterruptedExitCode when
// stopped.
int RunArchiveCommand(const TArchiveOptions& Options, const TFormatSettings& Fs) {
    TCardChoice Card;
    if (!ChooseReadableCard(Options.Path, Fs, Card) || !MakeOutputFolder(Options.OutFolder)) return 1;
    // Ctrl+C and SIGTERM stop after the current file, as "Отмена" does.
    const std::atomic<bool>& Stop = CatchInterrupts();
    // The card stays as it is from the scan to the last file: a restore waits.
    const TCardLock Lock(Options.Path, TCardLock::Shared);
    // Without the shared lock the command stops with the busy text instead of reading the card.
    if (Lock.Busy()) {
        std::cerr << CardBusyText(TCardLock::Shared) << '\n';
        return 1;
    }
    const TCardRows Scan = ScanCardRows(Options.Path, Card.TotalSectors, Stop);
    for (const std::string& Line : Scan.Log) std::cerr << Line << '\n';
    // Only a card that could not be opened, or was busy, aborts here. A partial scan still goes
    // on, and its End is passed to the archive.
    if (Scan.End.Outcome == TScanOutcome::NotOpened || Scan.End.Outcome == TScanOutcome::CardBusy) {
        std::cerr << "Карта не прочитана, архив не создан: " << Options.Path << '\n';
        return 1;
    }
    // An interrupt during the scan stops the command before any archive folder is made.
    if (Interrupted()) {
        std::cerr << "Архив прерван, ничего не сохранено\n";
        return InterruptedExitCode;
    }

    const TArchiveRequest Request{Options.Path, ArchiveCardName(Options.Path), Options.OutFolder, TodayText(), Fs};
    const TArchiveResult Result = ArchiveCard(
        Request, Scan.Rows, Scan.End, [](const std::string& Line) { std::cerr << Line << '\n'; }, {}, Stop);
    // An empty Folder means no archive folder exists; ArchiveCard's lines have already gone to
    // standard error.
    if (Result.Folder.empty()) return 1;
    // The folder is printed on standard output even when incomplete, so a caller learns what was
    // written.
    std::cout << Result.Folder << '\n';
    if (Result.Complete()) return 0;
    for (const std::string& Line : Result.Shortcomings()) std::cerr << Line << '\n';
    std::cerr << "Архив неполный: " << Result.Folder << '\n';
    // An archive cut short by Stop gives the interrupted status; any other shortfall gives 1.
    return Result.Cancelled ? InterruptedExitCode : 1;
}

} // namespace

void AddArchiveCommand(CLI::App& App, TCliContext& Ctx) {
    auto Options = std::make_shared<TArchiveOptions>();
    CLI::App* Cmd = App.add_subcommand(
        "archive", "Archive the whole card: every WAV, card.zrs, index.csv, index.json and SHA256SUMS in a new folder");
    Cmd->add_option("PATH", Options->Path, "Block device or card image file")->required();
    Cmd->add_option("--out", Options->OutFolder, "Folder in which the archive's own folder is made")->required();
    // The options are shared with the callback, so the values parsed into them are still there
    // when it runs.
    Cmd->callback([Options, &Ctx] { Ctx.ExitCode = RunArchiveCommand(*Options, Ctx.Fs); });
}

} // namespace zorsd::cli
