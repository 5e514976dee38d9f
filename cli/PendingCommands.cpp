// Placeholders for subcommands whose units are not in the tree yet: they add
// nothing. Each is weak, so the real definition replaces it as soon as it lands.
#include "cli/Commands.h"

namespace zorsd::cli {

__attribute__((weak)) void AddScanCommand(CLI::App&, TCliContext&) {}
__attribute__((weak)) void AddDemoCommand(CLI::App&, TCliContext&) {}
__attribute__((weak)) void AddExportCommand(CLI::App&, TCliContext&) {}
__attribute__((weak)) void AddBackupCommand(CLI::App&, TCliContext&) {}
__attribute__((weak)) void AddRestoreCommand(CLI::App&, TCliContext&) {}
__attribute__((weak)) void AddDumpCommand(CLI::App&, TCliContext&) {}

} // namespace zorsd::cli
