#include "tests/testkit/TempDir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zorsd::testkit {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zorsd-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = pattern + "/";
}

TempDir::~TempDir() {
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

bool RunningAsRoot() { return geteuid() == 0; }

std::string ReadHead(const std::string& Path, size_t Bytes) {
    std::string Out(Bytes, '\0');
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return "";
    const ssize_t N = ::pread(Fd, Out.data(), Bytes, 0);
    ::close(Fd);
    Out.resize(N < 0 ? 0 : static_cast<size_t>(N));
    return Out;
}

std::set<std::string> FilesIn(const std::string& Folder) {
    std::set<std::string> Names;
    for (const auto& Entry : std::filesystem::directory_iterator(Folder)) Names.insert(Entry.path().filename().string());
    return Names;
}

} // namespace zorsd::testkit
