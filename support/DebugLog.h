// Core operations report card and file failures as debug-log lines through
// this callback; the window appends them to its log, the CLI prints them.
#pragma once

#include <functional>
#include <string>

namespace zorsd {

using TDebugLog = std::function<void(const std::string& Line)>;

} // namespace zorsd
