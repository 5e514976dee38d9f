// Running another program: found on the search path, given exactly its
// arguments (no shell), its standard streams on the null device, waited for.
// The system calls live in Process<Platform>.cpp.
#pragma once

#include <string>
#include <vector>

namespace zorsd {

// Arguments[0] names the program. True when it ran and exited with status 0.
bool RunProgramQuietly(const std::vector<std::string>& Arguments);

} // namespace zorsd
