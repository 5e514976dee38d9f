// Placeholder for a subcommand whose unit is not in the tree yet: it adds
// nothing. It is weak, so the real definition replaces it as soon as it lands.
#include "cli/Commands.h"

namespace zorsd::cli {

__attribute__((weak)) void AddExportCommand(CLI::App&, TCliContext&) {}

} // namespace zorsd::cli
