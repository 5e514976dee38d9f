// SHA-256 of files for the archive's index and SHA256SUMS, from the system's
// crypto library (OpenSSL's libcrypto here).
#pragma once

#include <string>

namespace zorsd {

// Lower-case hex digest of the whole file; empty with Error set when the file
// cannot be read.
std::string Sha256OfFile(const std::string& Path, std::string& Error);

} // namespace zorsd
