/*
 * Gives the CLI commands a shared way to scan a card into rows, choose a card that can be read,
 * make the output folder and apply the filter and sort options. ScanCardRows runs RunScan with a
 * private listener. The listener turns each header sector into a row tagged with the slot last
 * reported as progress, and keeps the scan's log lines. ScanCardRows then adds how the scan ended.
 * AddFilterOptions checks the option syntax while the command line is parsed. SelectRows later
 * builds a TRecordFilter through BuildFilter, drops the rows it rejects, and sorts the rest only
 * when a sort key was given.
 */
#include "cli/CardRows.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "store/Scan.h"
#include "support/File.h"

namespace zorsd::cli {

namespace {

// The slot of a header is the one last announced by the progress report.
class TRowCollector : public TScanListener {
public:
    // Filled while the scan runs; ScanCardRows moves it out once RunScan returns, so the collector
    // is not used after that.
    TCardRows Result;
    void ShowScanProgress(int32_t Progress) override {
        // A negative progress value leaves the slot unchanged, so the next header still gets the
        // last non-negative one.
        if (Progress >= 0) FSlot = Progress;
    }
    void ShowScanMessage(const std::string& Message) override { Result.Log.push_back(Message); }
    // The header is parsed as soon as its sector arrives and is paired with the slot current at
    // that moment.
    void AddRecordRow(const uint8_t* SectorBuffer) override {
        Result.Rows.push_back({FSlot, ParseRecordHeader(SectorBuffer)});
    }
    // Nothing is gathered here; callers learn how the scan went from RunScan's return value,
    // stored in End.
    void ShowScanStatistics() override {}

private:
    // Starts at 0, so a header reported before any progress counts as slot 0.
    int32_t FSlot = 0;
};

} // namespace

// Stop goes straight to RunScan; after an early stop, Rows hold only the headers seen until then.
TCardRows ScanCardRows(const std::string& Path, int32_t TotalSectors, const std::atomic<bool>& Stop) {
    TRowCollector Collector;
    const TScanEnd End = RunScan(Path, TotalSectors, Collector, Stop);
    Collector.Result.End = End;
    // Collector is a local about to go away, so its rows and log lines are moved out rather than
    // copied.
    return std::move(Collector.Result);
}

bool ChooseReadableCard(const std::string& Path, const TFormatSettings& Fs, TCardChoice& Card) {
    Card = ChooseCard(Path, Fs);
    // The choice's own log lines explain a geometry that could not be read; they are printed
    // unchanged.
    if (!Card.GeometryRead) {
        for (const std::string& Line : Card.Log) std::cerr << Line << '\n';
        return false;
    }
    // A geometry that reads but gives zero sectors for recordings leaves nothing to scan, so the
    // card is refused.
    if (Card.TotalSectors == 0) {
        std::cerr << "Карта не подходит для чтения записей: " << Path << '\n';
        return false;
    }
    return true;
}

bool MakeOutputFolder(const std::string& Folder) {
    std::error_code Error;
    // The error_code overload keeps create_directories from throwing. Success is judged by whether
    // the folder exists afterwards, so a folder that was already there also counts.
    std::filesystem::create_directories(FsPath(Folder), Error);
    if (DirectoryExists(Folder)) return true;
    // The system's message is appended only when create_directories reported an error.
    std::cerr << "Нет папки для сохранения: " << Folder << (Error ? ": " + Error.message() : std::string()) << '\n';
    return false;
}

void AddFilterOptions(CLI::App* Cmd, const std::shared_ptr<TFilterOptions>& Options) {
    const CLI::Validator DeviceTime(
        [](std::string& Text) {
            // The text is parsed as the start of a range (false) only to check its syntax;
            // BuildFilter parses it again with the right end flag.
            return ParseDeviceTime(Text, false) ? std::string() : "not a date YYYY-MM-DD[THH:MM[:SS]]: " + Text;
        },
        "DATE");
    Cmd->add_option("--from", Options->From, "Recordings started at or after DATE[THH:MM[:SS]] (device clock)")
        ->check(DeviceTime);
    Cmd->add_option("--to", Options->To,
                    "Recordings started at or before DATE[THH:MM[:SS]]; a date alone takes the whole day")
        ->check(DeviceTime);
    Cmd->add_option("--text", Options->Text, "Recordings whose address or console holds TEXT (any case)");
    // A finite count of seconds; "nan" would compare false with every
    // duration and so switch the bound off, "inf" and overflows say nothing.
    const CLI::Validator Seconds(
        [](std::string& Text) {
            char* End = nullptr;
            errno = 0;
            // Worked cases: "12.5" passes; "12s" fails because End stops before the "s"; "-1"
            // parses but fails the sign check; an empty text fails before strtod's result is
            // looked at.
            const double Value = std::strtod(Text.c_str(), &End);
            const bool Ok = !Text.empty() && End == Text.c_str() + Text.size() && errno != ERANGE &&
                            std::isfinite(Value) && Value >= 0;
            return Ok ? std::string() : "not a number of seconds (0 or more): " + Text;
        },
        "SEC");
    Cmd->add_option("--min-duration", Options->MinDuration, "Recordings of at least SEC seconds")->check(Seconds);
    Cmd->add_option("--max-duration", Options->MaxDuration, "Recordings of at most SEC seconds")->check(Seconds);
    Cmd->add_option("--sort", Options->Sort,
                    "Order by start, duration or number; a minus sign in front reverses it (slot order when absent)")
        ->check(CLI::IsMember({"start", "-start", "duration", "-duration", "number", "-number"}));
}

bool SelectRows(const TFilterOptions& Options, std::vector<TRecordRow>& Rows, std::string& Error) {
    TRecordFilter Filter;
    if (!BuildFilter(Options, Filter, Error)) return false;
    // Erase-remove keeps the surviving rows in slot order, which is the result when no sort is
    // asked for.
    Rows.erase(
        std::remove_if(Rows.begin(), Rows.end(), [&](const TRecordRow& R) { return !MatchesFilter(Filter, R.Header); }),
        Rows.end());
    if (!Options.Sort.empty()) {
        // For "-duration", Descending is true and Key becomes "duration".
        const bool Descending = Options.Sort[0] == '-';
        const std::string Key = Descending ? Options.Sort.substr(1) : Options.Sort;
        // Any key other than start or duration maps to Number; the IsMember check limits that case
        // to "number".
        SortRecords(Rows,
                    Key == "start"      ? TSortKey::Start
                    : Key == "duration" ? TSortKey::Duration
                                        : TSortKey::Number,
                    Descending);
    }
    return true;
}

bool BuildFilter(const TFilterOptions& Options, TRecordFilter& Filter, std::string& Error) {
    // Reset first so that no bound survives from an earlier use of Filter.
    Filter = TRecordFilter{};
    Filter.Text = Options.Text;
    Filter.MinDuration = Options.MinDuration;
    Filter.MaxDuration = Options.MaxDuration;
    // The parsed time is stored and tested in one step; an empty option leaves the From bound
    // unset.
    if (!Options.From.empty() && !(Filter.From = ParseDeviceTime(Options.From, false))) {
        Error = "Неверная дата --from: " + Options.From;
        return false;
    }
    // The true flag treats the value as the end of a range; the --to help says a date alone then
    // covers the whole day.
    if (!Options.To.empty() && !(Filter.To = ParseDeviceTime(Options.To, true))) {
        Error = "Неверная дата --to: " + Options.To;
        return false;
    }
    return true;
}

} // namespace zorsd::cli
