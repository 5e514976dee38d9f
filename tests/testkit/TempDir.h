// A temporary folder for one test, removed with everything in it at the end.
#pragma once

#include <string>

namespace zorsd::testkit {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return FPath; }       // ends with '/'
    std::string File(const std::string& Name) const { return FPath + Name; }

private:
    std::string FPath;
};

std::string ReadWholeFile(const std::string& Path);
void WriteWholeFile(const std::string& Path, const std::string& Bytes);
bool RunningAsRoot(); // TempDir<Platform>.cpp: POSIX root; never on Windows

} // namespace zorsd::testkit
