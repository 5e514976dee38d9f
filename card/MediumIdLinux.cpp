/*
 * Reads a medium id without opening the drive: a regular file gives its size and inode, and a
 * block device gives its sysfs size and diskseq.
 */
#include "card/MediumId.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "card/Sysfs.h"

namespace zorsd {

TMediumId ReadMediumId(const std::string& DrivePath) {
    TMediumId Id;
    struct stat St {};
    if (stat(DrivePath.c_str(), &St) != 0) return Id;
    if (S_ISREG(St.st_mode)) {
        Id.Present = true;
        Id.Bytes = static_cast<uint64_t>(St.st_size);
        Id.File = static_cast<uint64_t>(St.st_ino);
        return Id;
    }
    if (!S_ISBLK(St.st_mode)) return Id;
    const std::string Folder = SysfsBlockFolder("/sys", major(St.st_rdev), minor(St.st_rdev));
    int64_t Sectors512 = 0, Sequence = 0;
    if (!SysfsNumber(Folder + "/size", Sectors512)) return Id;
    // A partition has no diskseq of its own, so SysfsDiskNumber then reads its disk's.
    SysfsDiskNumber(Folder, "diskseq", Sequence); // kernels before 5.15 have none
    // Sysfs size counts 512-byte units whatever the sector size, and an empty reader reports 0.
    Id.Present = Sectors512 > 0;
    Id.Bytes = static_cast<uint64_t>(Sectors512) * 512;
    Id.Sequence = static_cast<uint64_t>(Sequence);
    return Id;
}

} // namespace zorsd
