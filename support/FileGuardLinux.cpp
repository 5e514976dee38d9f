// File identity on Linux: inodes for files, device numbers for device nodes,
// and sysfs for the file under a loop device.
#include "support/FileGuard.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <string>

namespace zorsd {

namespace {

// The file a loop device (or a partition of one) is attached to, as the
// kernel names it; empty for any other block device.
std::string LoopBackingFile(dev_t Device) {
    const std::string Folder =
        "/sys/dev/block/" + std::to_string(major(Device)) + ":" + std::to_string(minor(Device)) + "/";
    for (const char* Place : {"loop/backing_file", "../loop/backing_file"}) {
        std::ifstream In(Folder + Place);
        std::string Line;
        if (In && std::getline(In, Line) && !Line.empty()) return Line;
    }
    return {};
}

bool SameInode(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

// Whether the block device Device is a loop device over the file File.
bool LoopOver(const struct stat& Device, const struct stat& File) {
    if (!S_ISBLK(Device.st_mode) || !S_ISREG(File.st_mode)) return false;
    const std::string Backing = LoopBackingFile(Device.st_rdev);
    struct stat St {};
    return !Backing.empty() && ::stat(Backing.c_str(), &St) == 0 && SameInode(St, File);
}

} // namespace

bool SameFile(const std::string& A, const std::string& B) {
    if (A.empty() || B.empty()) return false;
    struct stat Sa {
    }, Sb{}; // a missing file is no match
    if (::stat(A.c_str(), &Sa) != 0 || ::stat(B.c_str(), &Sb) != 0) return false;
    if (SameInode(Sa, Sb)) return true;
    // Two nodes of one device (/dev/loop3 and a copy made with mknod) are one card.
    const bool Block = S_ISBLK(Sa.st_mode) && S_ISBLK(Sb.st_mode);
    const bool Char = S_ISCHR(Sa.st_mode) && S_ISCHR(Sb.st_mode);
    if (Block || Char) return Sa.st_rdev == Sb.st_rdev;
    return LoopOver(Sa, Sb) || LoopOver(Sb, Sa);
}

bool IsDeviceOrPipe(const std::string& Path) {
    struct stat St {};
    return !Path.empty() && ::stat(Path.c_str(), &St) == 0 &&
           (S_ISBLK(St.st_mode) || S_ISCHR(St.st_mode) || S_ISFIFO(St.st_mode) || S_ISSOCK(St.st_mode));
}

} // namespace zorsd
