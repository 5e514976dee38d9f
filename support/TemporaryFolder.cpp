/*
 * Owns a scratch folder made on construction and removed with all its contents in the destructor.
 */
#include "support/TemporaryFolder.h"

#include <filesystem>

#include "support/File.h"

namespace zorsd {

namespace fs = std::filesystem;

TTemporaryFolder::TTemporaryFolder(const std::string& Parent, const std::string& Prefix) {
    // An empty Parent leaves Path() empty and creates nothing.
    if (!Parent.empty()) FPath = CreateTemporaryFolder(Parent, Prefix);
}

TTemporaryFolder::~TTemporaryFolder() {
    if (FPath.empty()) return;
    std::error_code Ignored;
    // Errors are ignored so the destructor cannot throw.
    fs::remove_all(FsPath(FPath), Ignored);
}

std::string TTemporaryFolder::SystemTemporaryParent() {
    std::error_code Ec;
    const fs::path Base = fs::temp_directory_path(Ec);
    return Ec ? std::string() : Utf8Of(Base) + "/";
}

} // namespace zorsd
