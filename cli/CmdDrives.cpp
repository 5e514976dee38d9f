// zorsd-cli drives: the drive list as the window shows it, as text lines or JSON.
#include <iostream>

#include <nlohmann/json.hpp>

#include "card/DriveList.h"
#include "cli/Commands.h"

namespace zorsd::cli {

namespace {

struct TDrivesOptions {
    bool All = false;
    bool Json = false;
    TDriveSource Source;
};

std::string TrimmedKindText(int Kind) {
    std::string Text = DriveKindText(Kind);
    return Text.empty() ? Text : Text.substr(1);
}

void RunDrives(const TDrivesOptions& Options, TCliContext& Ctx) {
    const auto Drives = FilterDrives(EnumerateDrives(Options.Source, Ctx.Fs), Options.All);
    if (Options.Json) {
        nlohmann::ordered_json List = nlohmann::ordered_json::array();
        for (const auto& Drive : Drives)
            List.push_back({{"path", Drive.DrivePath},
                            {"name", Drive.Name},
                            {"label", Drive.Label},
                            {"size", Drive.Size},
                            {"kind", Drive.Kind},
                            {"kind_text", TrimmedKindText(Drive.Kind)},
                            {"text", Drive.Text}});
        // Labels come from the system and may hold bytes that are not UTF-8.
        std::cout << List.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
    } else {
        for (const auto& Drive : Drives) std::cout << Drive.Text << "\n";
    }
    Ctx.ExitCode = 0;
}

} // namespace

void AddDrivesCommand(CLI::App& App, TCliContext& Ctx) {
    auto Options = std::make_shared<TDrivesOptions>();
    CLI::App* Cmd = App.add_subcommand("drives", "List the drives (removable ones unless --all)");
    Cmd->add_flag("--all", Options->All, "Show every drive, not only removable ones");
    Cmd->add_flag("--json", Options->Json, "Print a JSON array instead of text lines");
    // Roots of the system trees, so that tests can give a fixture.
    Cmd->add_option("--sysfs-root", Options->Source.SysfsRoot)->group("");
    Cmd->add_option("--dev-root", Options->Source.DevRoot)->group("");
    Cmd->add_option("--mountinfo", Options->Source.MountInfoPath)->group("");
    Cmd->callback([Options, &Ctx] { RunDrives(*Options, Ctx); });
}

} // namespace zorsd::cli
