// A folder of one piece of work's own, made on construction and removed with
// everything in it when the object goes: the work files of an archive or of
// a save of many recordings, apart from the window's own work files.
#pragma once

#include <string>

namespace zorsd {

class TTemporaryFolder {
public:
    // A new folder "<Prefix>XXXXXX" in Parent (which ends with '/'); Path() is
    // empty when it could not be made (errno).
    TTemporaryFolder(const std::string& Parent, const std::string& Prefix);
    ~TTemporaryFolder();
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;

    const std::string& Path() const { return FPath; } // ends with '/'

    // The system's folder for temporary files ($TMPDIR, else its own), with '/'.
    static std::string SystemTemporaryParent();

private:
    std::string FPath;
};

} // namespace zorsd
