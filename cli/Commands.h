// zorsd-cli subcommands. Each unit adds its subcommand to the app; the action
// runs after parsing and stores the exit status (0 done, 1 card or file failure).
#pragma once

#include <CLI/CLI.hpp>

#include "support/Text.h"

namespace zorsd::cli {

// A long command ended by Ctrl+C or SIGTERM after finishing its current file.
inline constexpr int InterruptedExitCode = 130;

struct TCliContext {
    int ExitCode = 0;
    TFormatSettings Fs; // the separators and month names of the process locale, as the window has them
};

void AddDrivesCommand(CLI::App& App, TCliContext& Ctx);  // CmdDrives.cpp
void AddScanCommand(CLI::App& App, TCliContext& Ctx);    // CmdScan.cpp
void AddDemoCommand(CLI::App& App, TCliContext& Ctx);    // CmdDemo.cpp
void AddExportCommand(CLI::App& App, TCliContext& Ctx);  // CmdExport.cpp
void AddBackupCommand(CLI::App& App, TCliContext& Ctx);  // CmdImage.cpp
void AddRestoreCommand(CLI::App& App, TCliContext& Ctx); // CmdImage.cpp
void AddDumpCommand(CLI::App& App, TCliContext& Ctx);    // CmdDump.cpp
void AddArchiveCommand(CLI::App& App, TCliContext& Ctx); // CmdArchive.cpp

} // namespace zorsd::cli
