// Feeds arbitrary bytes to the archive's index writers as recordings (their
// 52-byte headers, what became of them, their error texts) and as the card's
// path: index.json must be JSON that gives back every text, index.csv must
// split into the header row and one row of 11 fields per recording that give
// back the texts, and SHA256SUMS must list each written file on a line of its
// own, as sha256sum reads it.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "archive/CardArchive.h"
#include "audio/Extract.h"
#include "store/RecordHeader.h"
#include "support/Text.h"

using namespace zorsd;

namespace {

// RFC 4180 with ';' between fields and CRLF between rows.
std::vector<std::vector<std::string>> SplitCsv(const std::string& Text) {
    std::vector<std::vector<std::string>> Rows(1, std::vector<std::string>(1));
    bool Quoted = false;
    for (size_t I = 0; I < Text.size(); ++I) {
        const char C = Text[I];
        std::string& Field = Rows.back().back();
        if (Quoted) {
            if (C != '"')
                Field += C;
            else if (I + 1 < Text.size() && Text[I + 1] == '"')
                Field += Text[++I];
            else
                Quoted = false;
        } else if (C == '"' && Field.empty()) {
            Quoted = true;
        } else if (C == ';') {
            Rows.back().emplace_back();
        } else if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') {
            ++I;
            Rows.emplace_back(1);
        } else {
            Field += C;
        }
    }
    if (Quoted) std::abort();
    if (Rows.back().size() == 1 && Rows.back()[0].empty()) Rows.pop_back(); // after the last CRLF
    return Rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    constexpr size_t EntryBytes = RecordHeaderSize + 2; // a header, what became of it, the length of its error text
    if (Size < 2) return 0;
    TArchiveRequest Request;
    Request.CardName = "card";
    Request.Date = "2026-12-13";
    const size_t PathBytes = std::min<size_t>(Data[0], Size - 1);
    Request.DrivePath.assign(reinterpret_cast<const char*>(Data) + 1, PathBytes); // any bytes a path may hold
    Request.Fs.DecimalSeparator = (Data[0] & 1) ? "," : ".";

    TArchiveResult Result;
    const std::string Hash(64, 'a');
    size_t At = 1 + PathBytes;
    while (At + EntryBytes <= Size) {
        TArchiveEntry E;
        E.Row.Header = ParseRecordHeader(Data + At);
        const uint8_t Fate = Data[At + RecordHeaderSize];
        E.Row.Slot = Fate >> 2;
        const size_t ErrorBytes = std::min<size_t>(Data[At + RecordHeaderSize + 1], Size - At - EntryBytes);
        At += EntryBytes;
        if (Fate & 1) {
            E.FileName = MakeSaveFileName(E.Row.Header, Request.Fs);
            E.WavSha256 = E.RawSha256 = Hash;
        } else {
            E.Error = DecodeCp1251(std::string(reinterpret_cast<const char*>(Data) + At, ErrorBytes));
            At += ErrorBytes;
        }
        Result.Entries.push_back(E);
    }
    if (Data[0] & 2)
        Result.FileSystemSha256 = Hash;
    else
        Result.FileSystemError = "не удалось прочитать";

    const auto Json = nlohmann::json::parse(ArchiveIndexJson(Result, Request), nullptr, false);
    if (Json.is_discarded() || Json["records"].size() != Result.Entries.size()) std::abort();
    for (size_t I = 0; I < Result.Entries.size(); ++I) {
        const auto& Record = Json["records"][I];
        const TArchiveEntry& E = Result.Entries[I];
        if (Record["address"] != AddressText(E.Row.Header) || Record["console"] != ConsoleText(E.Row.Header))
            std::abort();
        if (E.Error.empty() ? !Record["error"].is_null() : Record["error"] != E.Error) std::abort();
        if (E.FileName.empty() ? !Record["file"].is_null() : Record["file"] != E.FileName) std::abort();
    }

    // A text from the card that a spreadsheet would run as a formula gets a
    // leading apostrophe in the CSV, and only such a text.
    const auto InCsv = [](const std::string& Text) {
        return !Text.empty() && std::string("=+-@\t\r").find(Text[0]) != std::string::npos ? "'" + Text : Text;
    };
    const std::string Csv = ArchiveIndexCsv(Result, Request.Fs);
    if (Csv.rfind("\xEF\xBB\xBF", 0) != 0) std::abort();
    const auto Rows = SplitCsv(Csv.substr(3));
    if (Rows.size() != Result.Entries.size() + 1) std::abort();
    for (size_t I = 0; I < Rows.size(); ++I) {
        if (Rows[I].size() != 11) std::abort();
        if (I == 0) continue;
        const TArchiveEntry& E = Result.Entries[I - 1];
        if (Rows[I][0] != std::to_string(E.Row.Slot) || Rows[I][2] != InCsv(AddressText(E.Row.Header)) ||
            Rows[I][3] != InCsv(ConsoleText(E.Row.Header)) || Rows[I][7] != InCsv(E.FileName) ||
            Rows[I][10] != InCsv(E.Error))
            std::abort();
    }

    std::string Expected;
    if (!Result.FileSystemSha256.empty()) Expected += Hash + "  card.zrs\n";
    for (const TArchiveEntry& E : Result.Entries) {
        if (E.FileName.empty()) continue;
        if (E.FileName.find_first_of("\r\n") != std::string::npos) std::abort(); // sha256sum would misread it
        Expected += Hash + "  " + E.FileName + "\n";
    }
    if (ArchiveSha256Sums(Result) != Expected) std::abort();
    return 0;
}
