// zorsd-cli scan: the recording list of a card as the window shows it, as
// text lines or one JSON object.
#include <atomic>
#include <charconv>
#include <iostream>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "card/ChosenCard.h"
#include "cli/Commands.h"
#include "store/RecordHeader.h"
#include "store/Scan.h"
#include "store/Zortime.h"

namespace zorsd::cli {

namespace {

struct TScanOptions {
    std::string Path;
    bool Json = false;
};

struct TFoundRecord {
    int32_t Slot = 0;
    TAudioRecordHeader Header;
};

// Collects what the scan reports; the slot of a header is the one last
// announced by the progress report.
class TCollectingListener : public TScanListener {
public:
    std::vector<TFoundRecord> Records;
    std::vector<std::string> Log;

    void ShowScanProgress(int32_t Progress) override {
        if (Progress >= 0) CurrentSlot = Progress;
    }
    void ShowScanMessage(const std::string& Message) override { Log.push_back(Message); }
    void AddRecordRow(const uint8_t* SectorBuffer) override {
        Records.push_back({CurrentSlot, ParseRecordHeader(SectorBuffer)});
    }
    void ShowScanStatistics() override {}

private:
    int32_t CurrentSlot = 0;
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

void PrintText(const TCollectingListener& Scan, int32_t SlotCount, const TFormatSettings& Fs) {
    for (const TFoundRecord& R : Scan.Records) {
        const TAudioRecordHeader& H = R.Header;
        std::cout << RecordCaption(H) << '\t' << AddressText(H) << '\t' << ConsoleText(H) << '\t'
                  << StartTimeText(H, Fs) << '\t' << DurationText(H, Fs) << '\t' << SizeText(H) << '\n';
    }
    std::cout << "Записей: " << Scan.Records.size() << '\n' << "Всего записей: " << SlotCount << '\n';
    if (SlotCount != 0) std::cout << "Использовано: " << UsedShareText(Scan.Records.size(), SlotCount, Fs) << '\n';
}

void PrintJson(const std::string& Path, const TCardChoice& Card, const TCollectingListener& Scan,
               int32_t SlotCount, const TFormatSettings& Fs) {
    using Json = nlohmann::ordered_json;
    Json Records = Json::array();
    for (const TFoundRecord& R : Scan.Records) {
        const TAudioRecordHeader& H = R.Header;
        Records.push_back({{"slot", R.Slot},
                           {"number", H.RecordNumber},
                           {"caption", RecordCaption(H)},
                           {"address", AddressText(H)},
                           {"console", ConsoleText(H)},
                           {"start_time", FormatDateTimeIso(DeviceTimeToDateTime(H.StartTime))},
                           {"start_time_text", StartTimeText(H, Fs)},
                           {"duration_seconds", H.SectorCount * 64 / 1000.0}, // 512 samples a sector, 8000 a second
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
                {"used_share", SlotCount != 0 ? Json(UsedShare(Scan.Records.size(), SlotCount)) : Json()},
                {"used_share_text", SlotCount != 0 ? Json(UsedShareText(Scan.Records.size(), SlotCount, Fs)) : Json()},
                {"log", Scan.Log}};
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
        std::cerr << "Карта не подходит для чтения записей: " << Options.Path << " ("
                  << Card.LabelBytesPerSector << ", " << Card.LabelDiskSize << ")\n";
        return 1;
    }

    TCollectingListener Scan;
    const std::atomic<bool> Terminated{false};
    RunScan(Options.Path, Card.TotalSectors, Scan, Terminated);
    const int32_t SlotCount = SlotCountOf(Card.TotalSectors);

    if (Options.Json) PrintJson(Options.Path, Card, Scan, SlotCount, Fs);
    else PrintText(Scan, SlotCount, Fs);
    // A card that could not be opened or read to its end is a failure, even
    // though the rows found so far are printed.
    for (const std::string& Line : Scan.Log) std::cerr << Line << '\n';
    return Scan.Log.empty() ? 0 : 1;
}

} // namespace

void AddScanCommand(CLI::App& App, TCliContext& Ctx) {
    auto Options = std::make_shared<TScanOptions>();
    CLI::App* Cmd = App.add_subcommand("scan", "List the recordings on a card or card image");
    Cmd->add_option("PATH", Options->Path, "Block device or card image file")->required();
    Cmd->add_flag("--json", Options->Json, "Print one JSON object instead of text lines");
    Cmd->callback([Options, &Ctx] { Ctx.ExitCode = RunScanCommand(*Options, Ctx.Fs); });
}

} // namespace zorsd::cli
