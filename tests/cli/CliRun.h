// Runs the built zorsd-cli with arguments and captures what it prints and its
// exit status. The child gets LC_ALL=C unless Env says otherwise.
#pragma once

#include <string>
#include <vector>

namespace zorsd::testkit {

struct TCliResult {
    int ExitCode = -1; // 128 + signal number when the program was killed
    std::string Out;
    std::string Err;
};

// Env: extra "NAME=value" entries for the child's environment.
TCliResult RunCli(const std::vector<std::string>& Args, const std::vector<std::string>& Env = {});
std::string CliPath();

} // namespace zorsd::testkit
