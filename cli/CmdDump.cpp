// zorsd-cli dump: one sector, or the header sector of a recording slot, as the
// debug log's hex dump (stdout); failures as the log's lines (stderr).
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "card/ChosenCard.h"
#include "card/SectorDump.h"
#include "cli/Commands.h"

namespace zorsd::cli {

namespace {

// At most one of Sector and Header is set, because of the excludes rules; the callback requires
// one of them.
struct TDumpOptions {
    std::string Path;
    std::optional<int32_t> Sector;
    std::optional<int32_t> Header;
};

int RunDump(const TDumpOptions& Options, const TFormatSettings& Fs) {
    const TCardChoice Card = ChooseCard(Options.Path, Fs);
    if (!Card.GeometryRead) {
        for (const std::string& Line : Card.Log) std::cerr << Line << '\n';
        return 1;
    }
    // With --header, the sector is derived from the recording number. Otherwise Sector must be
    // set, which the callback has already checked.
    const int32_t Sector = Options.Header ? HeaderSectorOf(*Options.Header) : *Options.Sector;
    const auto Lines = DumpSectorLines(Options.Path, Card.Geometry.BytesPerSector, Sector);
    // An empty result is read as a sector size under 256 bytes, and the message reports the card's
    // size.
    if (Lines.empty()) {
        std::cerr << "Размер сектора меньше 256 байт: " << Card.Geometry.BytesPerSector << '\n';
        return 1;
    }
    // The lines are a dump only when the first starts with "Sector ". Otherwise they are failure
    // lines, which go to standard error with status 1.
    const bool Dumped = Lines.front().rfind("Sector ", 0) == 0;
    for (const std::string& Line : Lines) (Dumped ? std::cout : std::cerr) << Line << '\n';
    return Dumped ? 0 : 1;
}

} // namespace

void AddDumpCommand(CLI::App& App, TCliContext& Ctx) {
    auto Options = std::make_shared<TDumpOptions>();
    CLI::App* Cmd = App.add_subcommand("dump", "Hex dump of one sector, or of the header sector of recording N");
    Cmd->add_option("PATH", Options->Path, "Block device or card image file")->required();
    auto* SectorOpt = Cmd->add_option("SECTOR", Options->Sector, "Sector number");
    auto* HeaderOpt = Cmd->add_option("--header", Options->Header, "Recording number N: dumps sector N x 4688");
    SectorOpt->excludes(HeaderOpt);
    HeaderOpt->excludes(SectorOpt);
    Cmd->callback([Options, &Ctx] {
        // Each option is optional on its own, and excludes only forbids both, so "neither" is
        // rejected here as a usage error.
        if (!Options->Sector && !Options->Header) throw CLI::RequiredError("SECTOR or --header");
        Ctx.ExitCode = RunDump(*Options, Ctx.Fs);
    });
}

} // namespace zorsd::cli
