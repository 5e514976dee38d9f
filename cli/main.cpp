// zorsd-cli: the card operations for scripts and terminals.
// Exit status: 0 done, 1 card or file failure (message on stderr), 2 usage error.
#include <clocale>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "card/TerminalAgent.h"
#include "cli/Commands.h"
#include "support/Func.h"
#include "support/Process.h"

int main(int argc, char** argv) {
    using namespace zorsd::cli;
    TCliContext Ctx;
    std::setlocale(LC_ALL, ""); // system error texts in the user's language
    Ctx.Fs = zorsd::ProcessFormatSettings();
    // The window's settings and work files, which no command may overwrite.
    zorsd::WorkFolder = zorsd::ExistingWorkFolder("ZorSD");
    // A person at a terminal can answer polkit's password question there.
    if (zorsd::StandardInputIsTerminal()) zorsd::UseTerminalForPasswordQuestions();

    CLI::App App{"ZorSD: recordings of a ZOR call recorder card", "zorsd-cli"};
    App.set_version_flag("--version", ZORSD_VERSION, "Print the version and exit");
    App.require_subcommand(1);
    AddDrivesCommand(App, Ctx);
    AddScanCommand(App, Ctx);
    AddDemoCommand(App, Ctx);
    AddExportCommand(App, Ctx);
    AddBackupCommand(App, Ctx);
    AddRestoreCommand(App, Ctx);
    AddDumpCommand(App, Ctx);
    AddArchiveCommand(App, Ctx);

    // UTF-8 arguments on every system (Windows gives argv in its ANSI code page).
    std::vector<std::string> Args = zorsd::ProgramArguments(argc, argv);
    std::vector<char*> ArgPointers;
    for (std::string& Arg : Args) ArgPointers.push_back(Arg.data());
    ArgPointers.push_back(nullptr);
    zorsd::UseUtf8Terminal();

    try {
        App.parse(static_cast<int>(Args.size()), ArgPointers.data());
    } catch (const CLI::ParseError& Error) {
        const int Code = App.exit(Error); // prints help to stdout, errors to stderr
        return Code == 0 ? 0 : 2;
    } catch (const std::exception& Error) {
        std::cerr << Error.what() << "\n";
        return 1;
    }
    return Ctx.ExitCode;
}
