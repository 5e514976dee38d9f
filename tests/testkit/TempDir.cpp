/*
 * Gives each test a fresh folder under the system's temporary directory, deleted with its contents
 * when the TempDir ends, plus helpers that read, write and list files by path.
 */
#include "tests/testkit/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/File.h"

namespace zorsd::testkit {

TempDir::TempDir() {
    FPath = CreateTemporaryFolder(std::filesystem::temp_directory_path().generic_string() + "/", "zorsd-test-");
    // An empty result is treated as failure, so a TempDir never exists without a folder.
    if (FPath.empty()) throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when the folder is already gone.
    std::error_code ec;
    std::filesystem::remove_all(FPath, ec);
}

std::string ReadWholeFile(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteWholeFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream out(Path, std::ios::binary | std::ios::trunc);
    out.write(Bytes.data(), static_cast<std::streamsize>(Bytes.size()));
}

std::string ReadHead(const std::string& Path, size_t Bytes) {
    std::ifstream In(FsPath(Path), std::ios::binary);
    std::string Out(Bytes, '\0');
    In.read(Out.data(), static_cast<std::streamsize>(Bytes));
    // gcount is 0 when the stream never opened, so the buffer shrinks to empty; a short file
    // shrinks it to what was read.
    Out.resize(static_cast<size_t>(In.gcount()));
    return Out;
}

std::set<std::string> FilesIn(const std::string& Folder) {
    std::set<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(FsPath(Folder)))
        Names.insert(Utf8Of(Entry.path().filename()));
    return Names;
}

} // namespace zorsd::testkit
