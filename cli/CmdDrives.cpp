// zorsd-cli drives: the drive list as the window shows it, as text lines or
// JSON; with --watch again whenever it changes, until SIGINT or SIGTERM.
#include <iostream>

#include <nlohmann/json.hpp>

#include "card/DriveList.h"
#include "card/DriveMonitor.h"
#include "cli/Commands.h"

namespace zorsd::cli {

namespace {

struct TDrivesOptions {
    bool All = false;
    bool Json = false;
    bool Watch = false;
    TDriveSource Source;
};

std::string TrimmedKindText(int Kind) {
    std::string Text = DriveKindText(Kind);
    return Text.empty() ? Text : Text.substr(1);
}

// The list as printed: an indented JSON array, or with Compact one JSON line
// (a watch prints one line per list); else one text line per drive.
std::string ListText(const TDrivesOptions& Options, TCliContext& Ctx, bool Compact) {
    const auto Drives = FilterDrives(EnumerateDrives(Options.Source, Ctx.Fs), Options.All);
    std::string Text;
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
        Text = List.dump(Compact ? -1 : 2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
    } else {
        for (const auto& Drive : Drives) Text += Drive.Text + "\n";
    }
    return Text;
}

// Prints the list, then again after each change that alters it (text lists
// end with an empty line), until SIGINT or SIGTERM: exit status 0.
void WatchDrives(const TDrivesOptions& Options, TCliContext& Ctx) {
    const TStopSignals Stop; // before the monitor: its thread must not take the signals
    TDriveMonitor Monitor;
    if (!Stop.Valid() || Monitor.ChangeDescriptor() < 0) {
        std::cerr << "Не удаётся следить за дисками: нет ни udisks2, ни udev\n";
        Ctx.ExitCode = 1;
        return;
    }
    const std::string Separator = Options.Json ? "" : "\n";
    std::string Shown = ListText(Options, Ctx, true);
    std::cout << Shown << Separator << std::flush;
    while (WaitForDriveChange(Monitor, Stop)) {
        std::string Now = ListText(Options, Ctx, true);
        if (Now == Shown) continue;
        Shown = std::move(Now);
        std::cout << Shown << Separator << std::flush;
    }
    Ctx.ExitCode = 0;
}

void RunDrives(const TDrivesOptions& Options, TCliContext& Ctx) {
    if (Options.Watch) return WatchDrives(Options, Ctx);
    std::cout << ListText(Options, Ctx, false);
    Ctx.ExitCode = 0;
}

} // namespace

void AddDrivesCommand(CLI::App& App, TCliContext& Ctx) {
    auto Options = std::make_shared<TDrivesOptions>();
    CLI::App* Cmd = App.add_subcommand("drives", "List the drives (removable ones unless --all)");
    Cmd->add_flag("--all", Options->All, "Show every drive, not only removable ones");
    Cmd->add_flag("--json", Options->Json, "Print a JSON array instead of text lines");
    Cmd->add_flag("--watch", Options->Watch,
                  "Print the list again whenever it changes, until interrupted (with --json one array per line)");
    // Roots of the system trees, so that tests can give a fixture.
    Cmd->add_option("--sysfs-root", Options->Source.SysfsRoot)->group("");
    Cmd->add_option("--dev-root", Options->Source.DevRoot)->group("");
    Cmd->add_option("--mountinfo", Options->Source.MountInfoPath)->group("");
    Cmd->callback([Options, &Ctx] { RunDrives(*Options, Ctx); });
}

} // namespace zorsd::cli
