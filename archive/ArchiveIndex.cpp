// The archive's index files: "index.csv" for a Russian spreadsheet (UTF-8
// with a byte-order mark, ';' between fields, the user's decimal separator),
// "index.json" with the same rows for programs, and "SHA256SUMS" in the form
// `sha256sum -c` reads.
#include <charconv>
#include <string_view>
#include <nlohmann/json.hpp>

#include "archive/CardArchive.h"
#include "store/Zortime.h"

namespace zorsd {

namespace {

std::string CsvField(const std::string& Text) {
    if (Text.find_first_of(";\"\r\n") == std::string::npos) return Text;
    std::string Quoted = "\"";
    for (char C : Text) {
        if (C == '"') Quoted += '"';
        Quoted += C;
    }
    return Quoted + "\"";
}

// A text from the card (an address, a console, a file name or an error made
// of them) that a spreadsheet would take for a formula gets a leading
// apostrophe, which spreadsheets read as "text follows" and do not show.
// The numbers and times are the program's own and never start that way.
std::string CsvText(const std::string& Text) {
    const bool FormulaLike = !Text.empty() && std::string_view("=+-@\t\r").find(Text[0]) != std::string_view::npos;
    return CsvField(FormulaLike ? "'" + Text : Text);
}

std::string StartText(const TAudioRecordHeader& H) {
    std::string Text = FormatDateTimeIso(DeviceTimeToDateTime(H.StartTime));
    if (const size_t T = Text.find('T'); T != std::string::npos) Text[T] = ' ';
    return Text;
}

std::string SecondsText(const TAudioRecordHeader& H, const std::string& Decimal) {
    char Buf[32];
    const auto End = std::to_chars(Buf, Buf + sizeof Buf, RecordSeconds(H)).ptr;
    std::string Text(Buf, End);
    if (const size_t Point = Text.find('.'); Point != std::string::npos) Text.replace(Point, 1, Decimal);
    return Text;
}

nlohmann::ordered_json TextOrNull(const std::string& Text) {
    return Text.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(Text);
}

const char* OutcomeName(TScanOutcome Outcome) {
    switch (Outcome) {
    case TScanOutcome::Whole: return "whole";
    case TScanOutcome::ReadError: return "read_error";
    case TScanOutcome::Stopped: return "stopped";
    case TScanOutcome::NotOpened: return "not_opened";
    case TScanOutcome::CardBusy: return "card_busy";
    }
    return "unknown";
}

} // namespace

std::string ArchiveIndexCsv(const TArchiveResult& Result, const TFormatSettings& Fs) {
    std::string Csv =
        "\xEF\xBB\xBF"
        "Слот;Номер;Адрес;ПУ;Начало;Длительность, с;Секторов;Файл;SHA-256 WAV;SHA-256 секторов;Ошибка\r\n";
    for (const TArchiveEntry& E : Result.Entries) {
        const TAudioRecordHeader& H = E.Row.Header;
        const std::string Fields[] = {CsvField(std::to_string(E.Row.Slot)),
                                      CsvField(std::to_string(H.RecordNumber)),
                                      CsvText(AddressText(H)),
                                      CsvText(ConsoleText(H)),
                                      CsvField(StartText(H)),
                                      CsvField(SecondsText(H, Fs.DecimalSeparator)),
                                      CsvField(std::to_string(H.SectorCount)),
                                      CsvText(E.FileName),
                                      CsvField(E.WavSha256),
                                      CsvField(E.RawSha256),
                                      CsvText(E.Error)};
        for (size_t I = 0; I < std::size(Fields); ++I) Csv += (I ? ";" : "") + Fields[I];
        Csv += "\r\n";
    }
    // Slots the scan never examined are one row of their own, so that a
    // person reading the table sees the list is not the whole card.
    if (!Result.Scan.Whole())
        Csv += CsvField(Result.Scan.MissingSlots()) + ";;;;;;;;;;" + CsvField(Result.Scan.MissingText()) + "\r\n";
    return Csv;
}

std::string ArchiveIndexJson(const TArchiveResult& Result, const TArchiveRequest& Request) {
    using Json = nlohmann::ordered_json;
    Json Records = Json::array();
    for (const TArchiveEntry& E : Result.Entries) {
        const TAudioRecordHeader& H = E.Row.Header;
        Records.push_back({{"slot", E.Row.Slot},
                           {"number", H.RecordNumber},
                           {"address", AddressText(H)},
                           {"console", ConsoleText(H)},
                           {"start_time", FormatDateTimeIso(DeviceTimeToDateTime(H.StartTime))},
                           {"duration_seconds", RecordSeconds(H)},
                           {"sector_count", H.SectorCount},
                           {"file", TextOrNull(E.FileName)},
                           {"sha256_wav", TextOrNull(E.WavSha256)},
                           {"sha256_raw", TextOrNull(E.RawSha256)},
                           {"error", TextOrNull(E.Error)}});
    }
    const Json Out = {{"card", Request.DrivePath},
                      {"card_name", Request.CardName},
                      {"date", Request.Date},
                      {"complete", Result.Complete()},
                      {"cancelled", Result.Cancelled},
                      {"problems", Result.Shortcomings()},
                      {"scan",
                       {{"whole", Result.Scan.Whole()},
                        {"outcome", OutcomeName(Result.Scan.Outcome)},
                        {"slot_count", Result.Scan.SlotCount},
                        {"first_slot_not_examined", Result.Scan.Whole() ? Json() : Json(Result.Scan.NextSlot)},
                        {"reason", TextOrNull(Result.Scan.Reason)}}},
                      {"file_system",
                       {{"file", Result.FileSystemSha256.empty() ? Json() : Json("card.zrs")},
                        {"sha256", TextOrNull(Result.FileSystemSha256)},
                        {"error", TextOrNull(Result.FileSystemError)}}},
                      {"records", Records}};
    return Out.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string ArchiveSha256Sums(const TArchiveResult& Result) {
    std::string Sums;
    if (!Result.FileSystemSha256.empty()) Sums += Result.FileSystemSha256 + "  card.zrs\n";
    for (const TArchiveEntry& E : Result.Entries)
        if (!E.FileName.empty()) Sums += E.WavSha256 + "  " + E.FileName + "\n";
    return Sums;
}

} // namespace zorsd
