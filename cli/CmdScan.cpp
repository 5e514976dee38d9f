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

using Json = nlohmann::ordered_json;

std::string TextLine(const TAudioRecordHeader& H, const TFormatSettings& Fs) {
    return RecordCaption(H) + '\t' + AddressText(H) + '\t' + ConsoleText(H) + '\t' + StartTimeText(H, Fs) + '\t' +
           DurationText(H, Fs) + '\t' + SizeText(H) + '\n';
}

Json RecordJson(const TRecordRow& R, const TFormatSettings& Fs) {
    const TAudioRecordHeader& H = R.Header;
    return {{"slot", R.Slot},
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
            {"sector_count", H.SectorCount}};
}

// A value as it stands Depth levels deep in a pretty-printed object (two
// blanks a level); the path comes from the user and need not be UTF-8.
std::string Indented(const Json& Value, int Depth) {
    const std::string Text = Value.dump(2, ' ', false, Json::error_handler_t::replace);
    std::string Out;
    for (char C : Text) {
        Out += C;
        if (C == '\n') Out.append(static_cast<size_t>(2 * Depth), ' ');
    }
    return Out;
}

std::string Member(const std::string& Key, const Json& Value) {
    return "  " + Json(Key).dump() + ": " + Indented(Value, 1);
}

// The output as the scan goes: each kept row is written as soon as it is
// found, so that memory stays flat however many recordings the card holds.
// With --sort the kept rows wait for the end and are written in order. The
// JSON is the same text as one pretty-printed object would be.
class TScanPrinter : public TScanListener {
public:
    TScanPrinter(const TScanOptions& Options, const TRecordFilter& Filter, const TFormatSettings& Fs)
        : FOptions(Options), FFilter(Filter), FFs(Fs), FSorted(!Options.Filter->Sort.empty()) {}

    void Begin(const TCardChoice& Card) {
        if (!FOptions.Json) return;
        const DISK_GEOMETRY& G = Card.Geometry;
        std::cout << "{\n"
                  << Member("path", FOptions.Path) << ",\n"
                  << Member("geometry", {{"cylinders", G.Cylinders},
                                         {"tracks_per_cylinder", G.TracksPerCylinder},
                                         {"sectors_per_track", G.SectorsPerTrack},
                                         {"bytes_per_sector", G.BytesPerSector}})
                  << ",\n"
                  << Member("total_sectors", Card.TotalSectors) << ",\n"
                  << Member("slot_count", SlotCountOf(Card.TotalSectors)) << ",\n"
                  << "  \"records\": [";
    }

    void ShowScanProgress(int32_t Progress) override {
        if (Progress >= 0) FSlot = Progress;
    }
    void ShowScanMessage(const std::string& Message) override { FLog.push_back(Message); }
    void AddRecordRow(const uint8_t* SectorBuffer) override {
        ++FFound;
        const TRecordRow Row{FSlot, ParseRecordHeader(SectorBuffer)};
        if (!MatchesFilter(FFilter, Row.Header)) return;
        if (FSorted)
            FKept.push_back(Row);
        else
            Write(Row);
    }
    void ShowScanEnd(const TScanEnd& End) override { FEnd = End; }
    void ShowScanStatistics() override {}

    // The rest, after the scan; returns the exit status.
    int End(int32_t SlotCount) {
        if (FSorted) {
            std::string Unused;
            SelectRows(*FOptions.Filter, FKept, Unused); // every kept row passes again; this sorts them
            for (const TRecordRow& Row : FKept) Write(Row);
        }
        const bool NothingRead = FEnd.Outcome == TScanOutcome::NotOpened || FEnd.Outcome == TScanOutcome::CardBusy;
        if (FOptions.Json) {
            std::cout << (FWritten == 0 ? "]" : "\n  ]") << ",\n"
                      << Member("found_count", FFound) << ",\n" // before the filter; "records" holds the rows it kept
                      << Member("used_share", SlotCount != 0 ? Json(UsedShare(FFound, SlotCount)) : Json()) << ",\n"
                      << Member("used_share_text",
                                SlotCount != 0 ? Json(UsedShareText(FFound, SlotCount, FFs)) : Json())
                      << ",\n"
                      << Member("log", FLog)
                      << ",\n"
                      // Whether "records" can be the whole card: false when the card could not be
                      // opened, or the scan ended before the last slot (the reason says which slots).
                      << Member("complete", FEnd.Whole()) << ",\n"
                      << Member("reason", FEnd.Whole() ? Json() : Json(FEnd.MissingText())) << "\n}\n";
        } else if (!NothingRead) { // counts of a card that was never read would read as an empty card
            // With a filter the count reads as the window's status bar then does: "Записей: 12 из 340".
            std::cout << "Записей: " << FWritten;
            if (FOptions.Filter->Active()) std::cout << " из " << FFound;
            std::cout << '\n' << "Всего записей: " << SlotCount << '\n';
            if (SlotCount != 0) std::cout << "Использовано: " << UsedShareText(FFound, SlotCount, FFs) << '\n';
        }
        std::cout.flush();
        // A card that could not be opened or read to its end is a failure, even
        // though the rows found so far are printed.
        for (const std::string& Line : FLog) std::cerr << Line << '\n';
        if (NothingRead)
            std::cerr << "Карта не прочитана: " << FOptions.Path << '\n';
        else if (!FEnd.Whole())
            std::cerr << "Список записей неполный: " << FEnd.MissingText() << '\n';
        if (Interrupted()) return InterruptedExitCode;
        return FLog.empty() && FEnd.Whole() ? 0 : 1;
    }

private:
    void Write(const TRecordRow& Row) {
        if (FOptions.Json)
            std::cout << (FWritten == 0 ? "\n    " : ",\n    ") << Indented(RecordJson(Row, FFs), 2);
        else
            std::cout << TextLine(Row.Header, FFs);
        ++FWritten;
    }

    const TScanOptions& FOptions;
    const TRecordFilter& FFilter;
    const TFormatSettings& FFs;
    const bool FSorted;
    int32_t FSlot = 0;
    size_t FFound = 0, FWritten = 0;
    std::vector<TRecordRow> FKept; // with --sort only
    std::vector<std::string> FLog;
    TScanEnd FEnd;
};

int RunScanCommand(const TScanOptions& Options, const TFormatSettings& Fs) {
    TRecordFilter Filter;
    std::string Error;
    if (!BuildFilter(*Options.Filter, Filter, Error)) {
        std::cerr << Error << '\n';
        return 2;
    }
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
    TScanPrinter Printer(Options, Filter, Fs);
    Printer.Begin(Card);
    RunScan(Options.Path, Card.TotalSectors, Printer, CatchInterrupts());
    return Printer.End(SlotCountOf(Card.TotalSectors));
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
