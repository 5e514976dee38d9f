// zorsd-cli scan: the recording list of a card as the window shows it, as
// text lines or one JSON object.
#include <charconv>
#include <iostream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "card/ChosenCard.h"
#include "cli/CardRows.h"
#include "cli/Commands.h"
#include "store/RecordHeader.h"
#include "store/Zortime.h"
#include "support/Interrupt.h"

namespace zorsd::cli {

namespace {

struct TScanOptions {
    std::string Path;
    bool Json = false;
    std::shared_ptr<TFilterOptions> Filter = std::make_shared<TFilterOptions>();
};

std::string UsedShareText(size_t Rows, int32_t SlotCount, const TFormatSettings& Fs) {
    return FormatFixed1(static_cast<double>(Rows) * 100.0 / SlotCount, Fs) + " %";
}

// The share as a number, rounded to the one decimal the text shows.
double UsedShare(size_t Rows, int32_t SlotCount) {
    TFormatSettings Point;
    Point.DecimalSeparator = ".";
    const std::string Text = FormatFixed1(static_cast<double>(Rows) * 100.0 / SlotCount, Point);
    double Value = 0;
    std::from_chars(Text.data(), Text.data() + Text.size(), Value);
    return Value;
}

void PrintText(const std::vector<TRecordRow>& Shown, size_t Found, bool Filtered, int32_t SlotCount,
               const TFormatSettings& Fs) {
    for (const TRecordRow& R : Shown) {
        const TAudioRecordHeader& H = R.Header;
        std::cout << RecordCaption(H) << '\t' << AddressText(H) << '\t' << ConsoleText(H) << '\t'
                  << StartTimeText(H, Fs) << '\t' << DurationText(H, Fs) << '\t' << SizeText(H) << '\n';
    }
    // With a filter the count reads as the window's status bar then does: "Записей: 12 из 340".
    std::cout << "Записей: " << Shown.size();
    if (Filtered) std::cout << " из " << Found;
    std::cout << '\n' << "Всего записей: " << SlotCount << '\n';
    if (SlotCount != 0) std::cout << "Использовано: " << UsedShareText(Found, SlotCount, Fs) << '\n';
}

void PrintJson(const std::string& Path, const TCardChoice& Card, const TCardRows& Scan,
               const std::vector<TRecordRow>& Shown, int32_t SlotCount, const TFormatSettings& Fs) {
    using Json = nlohmann::ordered_json;
    Json Records = Json::array();
    for (const TRecordRow& R : Shown) {
        const TAudioRecordHeader& H = R.Header;
        Records.push_back({{"slot", R.Slot},
                           {"number", H.RecordNumber},
                           {"caption", RecordCaption(H)},
                           {"address", AddressText(H)},
                           {"console", ConsoleText(H)},
                           {"start_time", FormatDateTimeIso(DeviceTimeToDateTime(H.StartTime))},
                           {"start_time_text", StartTimeText(H, Fs)},
                           {"duration_seconds", RecordSeconds(H)},
                           {"duration_text", DurationText(H, Fs)},
                           {"size_kb", 2 * H.SectorCount}, // the number the size text shows
                           {"size_text", SizeText(H)},
                           {"sector_count", H.SectorCount}});
    }
    const DISK_GEOMETRY& G = Card.Geometry;
    Json Out = {{"path", Path},
                {"geometry",
                 {{"cylinders", G.Cylinders},
                  {"tracks_per_cylinder", G.TracksPerCylinder},
                  {"sectors_per_track", G.SectorsPerTrack},
                  {"bytes_per_sector", G.BytesPerSector}}},
                {"total_sectors", Card.TotalSectors},
                {"slot_count", SlotCount},
                {"records", Records},
                {"found_count", Scan.Rows.size()}, // before the filter; "records" holds the rows it kept
                {"used_share", SlotCount != 0 ? Json(UsedShare(Scan.Rows.size(), SlotCount)) : Json()},
                {"used_share_text", SlotCount != 0 ? Json(UsedShareText(Scan.Rows.size(), SlotCount, Fs)) : Json()},
                {"log", Scan.Log},
                // Whether "records" can be the whole card: false when the card could not be
                // opened, or the scan ended before the last slot (the reason says which slots).
                {"complete", Scan.End.Whole()},
                {"reason", Scan.End.Whole() ? Json() : Json(Scan.End.MissingText())}};
    // The path comes from the user and need not be UTF-8.
    std::cout << Out.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

int RunScanCommand(const TScanOptions& Options, const TFormatSettings& Fs) {
    const TCardChoice Card = ChooseCard(Options.Path, Fs);
    if (!Card.GeometryRead) {
        for (const std::string& Line : Card.Log) std::cerr << Line << '\n';
        return 1;
    }
    if (Card.TotalSectors == 0) {
        std::cerr << "Карта не подходит для чтения записей: " << Options.Path << " (" << Card.LabelBytesPerSector
                  << ", " << Card.LabelDiskSize << ")\n";
        return 1;
    }

    const TCardRows Scan = ScanCardRows(Options.Path, Card.TotalSectors, CatchInterrupts());
    const int32_t SlotCount = SlotCountOf(Card.TotalSectors);
    const bool NothingRead = Scan.End.Outcome == TScanOutcome::NotOpened || Scan.End.Outcome == TScanOutcome::CardBusy;
    std::vector<TRecordRow> Shown = Scan.Rows;
    std::string Error;
    if (!SelectRows(*Options.Filter, Shown, Error)) {
        std::cerr << Error << '\n';
        return 2;
    }

    if (Options.Json)
        PrintJson(Options.Path, Card, Scan, Shown, SlotCount, Fs);
    else if (!NothingRead) // counts of a card that was never read would read as an empty card
        PrintText(Shown, Scan.Rows.size(), Options.Filter->Active(), SlotCount, Fs);
    // A card that could not be opened or read to its end is a failure, even
    // though the rows found so far are printed.
    for (const std::string& Line : Scan.Log) std::cerr << Line << '\n';
    if (NothingRead)
        std::cerr << "Карта не прочитана: " << Options.Path << '\n';
    else if (!Scan.End.Whole())
        std::cerr << "Список записей неполный: " << Scan.End.MissingText() << '\n';
    if (Interrupted()) return InterruptedExitCode;
    return Scan.Log.empty() && Scan.End.Whole() ? 0 : 1;
}

} // namespace

void AddScanCommand(CLI::App& App, TCliContext& Ctx) {
    auto Options = std::make_shared<TScanOptions>();
    CLI::App* Cmd = App.add_subcommand("scan", "List the recordings on a card or card image");
    Cmd->add_option("PATH", Options->Path, "Block device or card image file")->required();
    Cmd->add_flag("--json", Options->Json, "Print one JSON object instead of text lines");
    AddFilterOptions(Cmd, Options->Filter);
    Cmd->callback([Options, &Ctx] { Ctx.ExitCode = RunScanCommand(*Options, Ctx.Fs); });
}

} // namespace zorsd::cli
