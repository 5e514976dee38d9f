// A small tmpfs mounted on a folder for one test (root only), so that writes
// run into a full disk for real; unmounted again at the end.
#pragma once

#include <string>

namespace zorsd::testkit {

class SmallTmpfs {
public:
    // Mounts a tmpfs of Bytes on Folder (created when missing).
    SmallTmpfs(const std::string& Folder, size_t Bytes);
    ~SmallTmpfs();
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return FMounted; }
    const std::string& Path() const { return FFolder; } // ends with '/'
    // Fills the free space with a file "filler", leaving Leave bytes up to one page more.
    void FillLeaving(size_t Leave) const;

private:
    std::string FFolder;
    bool FMounted = false;
};

} // namespace zorsd::testkit
