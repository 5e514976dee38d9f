// zorsd-cli demo: writes a small card image with a few recordings to try the
// program on without a recorder's card.
#include <iostream>
#include <memory>

#include "cli/Commands.h"
#include "store/builder/DemoCard.h"
#include "support/File.h"

namespace zorsd::cli {

void AddDemoCommand(CLI::App& App, TCliContext& Ctx) {
    auto Path = std::make_shared<std::string>();
    CLI::App* Cmd = App.add_subcommand("demo", "Write a demo card image with a few recordings");
    Cmd->add_option("PATH", *Path, "Image file to write (replaced when it exists)")->required();
    Cmd->callback([Path, &Ctx] {
        // A FIFO would block the open, a device or a folder is no image file.
        if (IsSpecialFile(*Path)) {
            std::cerr << "Не обычный файл, образ не записан: " << *Path << '\n';
            Ctx.ExitCode = 1;
            return;
        }
        std::string ErrorText;
        if (!WriteDemoCardImage(*Path, ErrorText)) {
            std::cerr << ErrorText << '\n';
            Ctx.ExitCode = 1;
            return;
        }
        std::cout << *Path << '\n';
        Ctx.ExitCode = 0;
    });
}

} // namespace zorsd::cli
