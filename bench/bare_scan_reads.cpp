// The floor of a scan as a program: the same single-sector reads of every
// slot's header sector (slot × 4688), nothing else, no library of ours.
//   bare_scan_reads CARD
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int Argc, char** Argv) {
    if (Argc < 2) return 2;
    const int Fd = open(Argv[1], O_RDONLY | O_CLOEXEC);
    struct stat St {};
    if (Fd < 0 || fstat(Fd, &St) != 0) return 1;
    const long long Slots = St.st_size / 512 / 16065 * 16065 / 4688;
    unsigned char Sector[512];
    long long Headers = 0;
    for (long long Slot = 1; Slot < Slots; ++Slot) {
        if (pread(Fd, Sector, sizeof Sector, Slot * 4688 * 512) != 512) break;
        if (std::memcmp(Sector, "AUDIORECORD", 11) == 0) ++Headers;
    }
    std::printf("%lld\n", Headers);
    return 0;
}
