/*
 * Mounts a size-limited tmpfs on a folder for one test and can fill it down to a chosen remainder.
 * Without root nothing is mounted, and Mounted() stays false.
 */
#include "tests/testkit/SmallTmpfs.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <vector>

#include "tests/testkit/TempDir.h"

namespace zorsd::testkit {

SmallTmpfs::SmallTmpfs(const std::string& Folder, size_t Bytes) : FFolder(Folder) {
    // The trailing slash lets Path() and "filler" be joined directly.
    if (FFolder.empty() || FFolder.back() != '/') FFolder += '/';
    ::mkdir(FFolder.c_str(), 0755);
    const std::string Options = "size=" + std::to_string(Bytes) + ",mode=0777";
    FMounted = RunningAsRoot() && ::mount("tmpfs", FFolder.c_str(), "tmpfs", 0, Options.c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
    if (FMounted) ::umount2(FFolder.c_str(), MNT_DETACH);
}

void SmallTmpfs::FillLeaving(size_t Leave) const {
    const int Fd = ::open((FFolder + "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (Fd < 0) return;
    std::vector<char> Page(4096, 'f');
    for (;;) {
        struct statvfs St {};
        if (::fstatvfs(Fd, &St) != 0) break;
        const size_t Free = static_cast<size_t>(St.f_bavail) * St.f_frsize;
        // Stops once fewer than Leave plus one page are free. With Leave 1000 and 12288 free, two
        // pages go in and 4096 bytes stay.
        if (Free < Leave + Page.size()) break; // tmpfs hands out whole pages
        if (::write(Fd, Page.data(), Page.size()) <= 0) break;
    }
    ::close(Fd);
}

} // namespace zorsd::testkit
