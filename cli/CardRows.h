// What the CLI's commands share: the recordings of a card as the scan finds
// them (with their slots), and the filter and sort options of scan, export
// and archive.
#pragma once

#include <CLI/CLI.hpp>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "card/ChosenCard.h"
#include "store/RecordFilter.h"
#include "store/Scan.h"

namespace zorsd::cli {

struct TCardRows {
    std::vector<TRecordRow> Rows; // in slot order
    std::vector<std::string> Log; // the scan's log lines (a card that failed to open or read)
    TScanEnd End;                 // whether Rows are the whole card
};

// The scan of the card; Stop (Ctrl+C) ends it early, which End then says.
TCardRows ScanCardRows(const std::string& Path, int32_t TotalSectors, const std::atomic<bool>& Stop);

// The card at Path chosen as the window chooses it; false, with the reason on
// standard error, when its geometry cannot be read or it holds no slot.
bool ChooseReadableCard(const std::string& Path, const TFormatSettings& Fs, TCardChoice& Card);
// The output folder, made when missing; false, with the reason on standard error.
bool MakeOutputFolder(const std::string& Folder);

struct TFilterOptions {
    std::string From, To, Text, Sort;
    std::optional<double> MinDuration, MaxDuration;
    bool Active() const { return !From.empty() || !To.empty() || !Text.empty() || MinDuration || MaxDuration; }
};

void AddFilterOptions(CLI::App* Cmd, const std::shared_ptr<TFilterOptions>& Options);

// The rows kept by the filter, in the order asked for; false with Error for
// a date or a sort key that cannot be read.
bool SelectRows(const TFilterOptions& Options, std::vector<TRecordRow>& Rows, std::string& Error);
// The filter of the options alone; false with Error for a date that cannot be read.
bool BuildFilter(const TFilterOptions& Options, TRecordFilter& Filter, std::string& Error);

} // namespace zorsd::cli
