// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace zorsd::testkit {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return FPath; } // ends with '/'
    std::string File(const std::string& Name) const { return FPath + Name; }

private:
    std::string FPath;
};

std::string ReadWholeFile(const std::string& Path);
// The first Bytes bytes of a file or device (fewer at its end, "" when it cannot be opened).
std::string ReadHead(const std::string& Path, size_t Bytes);
// The names of the entries of a folder.
std::set<std::string> FilesIn(const std::string& Folder);
void WriteWholeFile(const std::string& Path, const std::string& Bytes);
bool RunningAsRoot(); // TempDir<Platform>.cpp: POSIX root; never on Windows

} // namespace zorsd::testkit
