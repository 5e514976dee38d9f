// zorsd-cli backup / restore: the card's file-system area to an image file and
// back, with the window's log lines (stderr) and outcome texts.
#include <iostream>
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "store/FsImage.h"
#include "support/Process.h"

namespace zorsd::cli {

namespace {

struct TImageOptions {
    std::string Path;
    std::string Image;
    bool Yes = false;
};

TDebugLog StderrLog() {
    return [](const std::string& Line) { std::cerr << Line << '\n'; };
}

int Report(const TImageOutcome& Outcome) {
    switch (Outcome.Kind) {
    case TImageOutcome::Info: std::cout << Outcome.Text << ": " << Outcome.Caption << '\n'; return 0;
    case TImageOutcome::Error: std::cerr << Outcome.Caption << ": " << Outcome.Text << '\n'; return 1;
    case TImageOutcome::None: break;
    }
    return 1; // the reason is already on stderr as a log line
}

bool ConfirmedOnTerminal(const std::string& Question) {
    std::cerr << Question << " [y/N] " << std::flush;
    std::string Answer;
    if (!std::getline(std::cin, Answer)) return false;
    return Answer == "y" || Answer == "Y" || Answer == "yes" || Answer == "д" || Answer == "Д" || Answer == "да" ||
           Answer == "Да";
}

} // namespace

void AddBackupCommand(CLI::App& App, TCliContext& Ctx) {
    auto Options = std::make_shared<TImageOptions>();
    CLI::App* Cmd = App.add_subcommand("backup", "Copy the card's file-system area into an image file (.zrs)");
    Cmd->add_option("PATH", Options->Path, "Block device or card image file")->required();
    Cmd->add_option("IMAGE", Options->Image, "Image file to write (replaced without a question)")->required();
    Cmd->callback([Options, &Ctx] {
        // An image path that is the card, the settings file or a work file is refused by the copy itself.
        Ctx.ExitCode = Report(ReadFileSystemImage(Options->Path, Options->Image, StderrLog()));
    });
}

void AddRestoreCommand(CLI::App& App, TCliContext& Ctx) {
    auto Options = std::make_shared<TImageOptions>();
    CLI::App* Cmd = App.add_subcommand("restore", "Write an image file (.zrs) back onto the card, sector 0 last");
    Cmd->add_option("PATH", Options->Path, "Block device or card image file")->required();
    Cmd->add_option("IMAGE", Options->Image, "Image file to write onto the card")->required();
    Cmd->add_flag("-y,--yes", Options->Yes, "Write without asking");
    Cmd->callback([Options, &Ctx] {
        const std::string Question = "Записать файловую систему на SD карту?";
        if (!Options->Yes) {
            if (!StandardInputIsTerminal()) {
                std::cerr << Question << " Нет терминала для подтверждения; запустите с --yes\n";
                Ctx.ExitCode = 1;
                return;
            }
            if (!ConfirmedOnTerminal(Question)) {
                std::cerr << "Запись отменена\n";
                Ctx.ExitCode = 1;
                return;
            }
        }
        Ctx.ExitCode = Report(WriteFileSystemImage(Options->Path, Options->Image, StderrLog()));
    });
}

} // namespace zorsd::cli
