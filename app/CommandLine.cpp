/*
 * Scans the arguments from left to right and answers the first --help, -h or --version it meets by
 * writing to Out and returning 0. Anything else, unknown options included, passes over and the
 * result is -1, so the window starts.
 */
#include "app/CommandLine.h"

#include <string_view>

namespace zorsd {

int AnswerCommandLineOptions(int Argc, char** Argv, std::ostream& Out) {
    // Argument 0 is the program name and is skipped. The first matching option wins, so "--version
    // --help" prints only the version.
    for (int I = 1; I < Argc; ++I) {
        const std::string_view Argument = Argv[I];
        if (Argument == "--") return -1; // what follows are card paths, even "--help"
        if (Argument == "--help" || Argument == "-h") {
            Out << "Usage: zorsd [CARD...]\n"
                   "The ZorSD window (in Russian): the recordings of a ZOR call recorder's card.\n"
                   "CARD is a block device such as /dev/sdb or a card image file; each is listed and\n"
                   "the first one is chosen. Without CARD the drive list shows the removable drives.\n"
                   "\n"
                   "Options:\n"
                   "  -h, --help  Print this help and exit\n"
                   "  --version   Print the version and exit\n"
                   "  --          Take the following arguments as card paths\n"
                   "\n"
                   "zorsd-cli does the same work for scripts and terminals.\n";
            return 0;
        }
        if (Argument == "--version") {
            Out << "zorsd " ZORSD_VERSION "\n";
            return 0;
        }
    }
    return -1;
}

} // namespace zorsd
