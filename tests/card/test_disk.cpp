/*
 * Tests the POSIX side of the disk layer: OpenVolume, ReadSector, WriteSector, GetDriveGeometry
 * and CloseVolume. It runs them over sparse image files, special files and, as root, loop devices.
 * Images carry text markers at chosen byte offsets, so a sector read is checked by its content.
 * Failures are compared through GetLastError with errno values. The udisks2 tests fork a child
 * that becomes nobody. That child steps in lockstep with the parent over two pipes, so the parent
 * can stop the daemon between two of the child's reads.
 */
#include "card/Disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "card/CardLock.h"
#include "support/Text.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/LoopDevice.h"
#include "tests/testkit/Unprivileged.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/UdisksRig.h"

namespace zorsd {
namespace {

using testkit::TempDir;
using testkit::TLoopDevice;

// 255 tracks of 63 sectors of 512 bytes give 8225280 bytes in one cylinder, the unit in which
// image geometry is counted.
constexpr uint64_t kCylinderBytes = 16065ull * 512;

// A sparse file of Size bytes with Marker written at each given byte offset.
void MakeImage(const std::string& Path, uint64_t Size,
               const std::vector<std::pair<uint64_t, std::string>>& Marks = {}) {
    // O_TRUNC lets a path reused in a loop start empty. ftruncate then sets the size without
    // writing, so large images stay sparse.
    const int Fd = open(Path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    ASSERT_GE(Fd, 0);
    ASSERT_EQ(ftruncate(Fd, static_cast<off_t>(Size)), 0);
    // pwrite places each marker at its absolute offset without moving the file position. A failing
    // ASSERT here leaves only this helper, not the calling test.
    for (const auto& [Offset, Marker] : Marks)
        ASSERT_EQ(pwrite(Fd, Marker.data(), Marker.size(), static_cast<off_t>(Offset)),
                  static_cast<ssize_t>(Marker.size()));
    close(Fd);
}

std::string SectorText(const std::vector<char>& Sector) {
    // Stops at the first NUL byte, so an untouched sparse sector reads as "". strnlen bounds the
    // scan to the buffer when a sector holds no NUL.
    return std::string(Sector.data(), strnlen(Sector.data(), Sector.size()));
}

TEST(Disk, ReadsTheSectorAtIndexTimesSizeWithA64BitOffset) {
    TempDir Dir;
    const std::string Image = Dir.File("card.img");
    // 2^32 / 512 = 8388608, so the last marker sits in sector 8388608. Its byte offset only fits
    // when Index * 512 is worked out in 64 bits.
    MakeImage(Image, 4294967296ull + 4096,
              {{0, "sector zero"}, {512, "sector one"}, {1024, "sector two"}, {4294967296ull, "past four GiB"}});
    const THandle H = OpenVolume(Image, GENERIC_READ);
    ASSERT_NE(H, INVALID_HANDLE_VALUE) << SystemErrorText(GetLastError());

    const struct {
        uint32_t Index;
        const char* Expected;
    } Cases[] = {{0, "sector zero"}, {1, "sector one"}, {2, "sector two"}, {8388608, "past four GiB"}, {8388609, ""}};
    for (const auto& C : Cases) {
        std::vector<char> Sector(512, 'x');
        EXPECT_EQ(ReadSector(H, C.Index, Sector.data(), 512), 512u) << C.Index;
        EXPECT_EQ(SectorText(Sector), C.Expected) << C.Index;
    }
    CloseVolume(H);
}

TEST(Disk, ReadAtOrPastTheEndReturnsZeroAndAStraddlingReadItsShortCount) {
    TempDir Dir;
    const std::string Image = Dir.File("short.img");
    // The image is three whole sectors plus 100 bytes. Sector 3 straddles the end and returns 100,
    // sector 4 starts at the end and returns 0, and 0xFFFFFFFF * 512 lies far past it.
    MakeImage(Image, 3 * 512 + 100);
    const THandle H = OpenVolume(Image, GENERIC_READ);
    ASSERT_NE(H, INVALID_HANDLE_VALUE);
    std::vector<char> Sector(512);
    EXPECT_EQ(ReadSector(H, 2, Sector.data(), 512), 512u);
    EXPECT_EQ(ReadSector(H, 3, Sector.data(), 512), 100u);
    EXPECT_EQ(ReadSector(H, 4, Sector.data(), 512), 0u);
    EXPECT_EQ(ReadSector(H, 0xFFFFFFFFu, Sector.data(), 512), 0u);
    CloseVolume(H);
}

TEST(Disk, InvalidHandleTouchesNothingAndFails) {
    // The buffer is prefilled with 'k' so the test can show that the failing read wrote nothing
    // into it.
    std::vector<char> Sector(512, 'k');
    EXPECT_EQ(ReadSector(INVALID_HANDLE_VALUE, 0, Sector.data(), 512), 0u);
    EXPECT_EQ(WriteSector(INVALID_HANDLE_VALUE, 0, Sector.data(), 512), 0u);
    EXPECT_EQ(std::string(Sector.begin(), Sector.end()), std::string(512, 'k'));
    DISK_GEOMETRY G;
    // The preset 4242 shows that a failing GetDriveGeometry leaves the structure as it found it.
    G.BytesPerSector = 4242;
    EXPECT_FALSE(GetDriveGeometry(INVALID_HANDLE_VALUE, G));
    EXPECT_EQ(G.BytesPerSector, 4242u);
    CloseVolume(INVALID_HANDLE_VALUE); // must not close descriptor -1 or anything else
}

TEST(Disk, OpenOfAMissingPathFailsWithTheSystemReason) {
    TempDir Dir;
    // Access 0 is the geometry-only open. All three kinds of open must report ENOENT, and errno is
    // cleared first so a stale value cannot pass.
    for (uint32_t Access : {0u, GENERIC_READ, GENERIC_WRITE}) {
        errno = 0;
        EXPECT_EQ(OpenVolume(Dir.File("no-such-card"), Access), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ENOENT);
    }
    EXPECT_EQ(OpenVolume("", GENERIC_READ), INVALID_HANDLE_VALUE);
}

TEST(Disk, WriteChangesOnlyItsSectorAndNeverCreatesOrTruncates) {
    TempDir Dir;
    const std::string Image = Dir.File("w.img");
    testkit::WriteWholeFile(Image, std::string(4 * 512, '.'));
    const THandle H = OpenVolume(Image, GENERIC_WRITE);
    ASSERT_NE(H, INVALID_HANDLE_VALUE);
    const std::string Block(512, 'W');
    EXPECT_EQ(WriteSector(H, 2, Block.data(), 512), 512u);
    CloseVolume(H);
    // Only bytes 1024 to 1535 change to 'W'; the sectors on both sides and the file length stay as
    // they were.
    EXPECT_EQ(testkit::ReadWholeFile(Image), std::string(1024, '.') + Block + std::string(512, '.'));

    // A write open of a missing path fails and leaves no file behind.
    EXPECT_EQ(OpenVolume(Dir.File("new.img"), GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(access(Dir.File("new.img").c_str(), F_OK), -1);
}

TEST(Disk, HandleOpenedWithoutDataAccessGivesGeometryButNoData) {
    TempDir Dir;
    const std::string Image = Dir.File("c.img");
    MakeImage(Image, 2 * kCylinderBytes);
    // Access 0 gives a handle that answers geometry questions (2 cylinders here), while both data
    // calls on it return 0.
    const THandle H = OpenVolume(Image, 0);
    ASSERT_NE(H, INVALID_HANDLE_VALUE);
    std::vector<char> Sector(512);
    EXPECT_EQ(ReadSector(H, 0, Sector.data(), 512), 0u);
    EXPECT_EQ(WriteSector(H, 0, Sector.data(), 512), 0u);
    DISK_GEOMETRY G;
    EXPECT_TRUE(GetDriveGeometry(H, G));
    EXPECT_EQ(G.Cylinders, 2);
    CloseVolume(H);

    const THandle R = OpenVolume(Image, GENERIC_READ);
    ASSERT_NE(R, INVALID_HANDLE_VALUE);
    // A handle opened only for reading refuses writes.
    EXPECT_EQ(WriteSector(R, 0, Sector.data(), 512), 0u);
    CloseVolume(R);
}

TEST(Disk, UnreadableFileOpensForGeometryButNotForReading) {
    TempDir Dir;
    // The directory is opened to everyone so that the unprivileged user can reach the file. Mode 0
    // on the file then denies only reading its content.
    ASSERT_EQ(chmod(Dir.Path().c_str(), 0755), 0);
    const std::string Image = Dir.File("locked.img");
    MakeImage(Image, kCylinderBytes);
    ASSERT_EQ(chmod(Image.c_str(), 0), 0);
    testkit::AsUnprivileged([&] {
        // The geometry-only open must succeed without read permission on the file; only the
        // GENERIC_READ open fails, with EACCES.
        const THandle H = OpenVolume(Image, 0);
        EXPECT_NE(H, INVALID_HANDLE_VALUE);
        DISK_GEOMETRY G;
        EXPECT_TRUE(GetDriveGeometry(H, G));
        CloseVolume(H);
        EXPECT_EQ(OpenVolume(Image, GENERIC_READ), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), EACCES);
    });
}

TEST(Disk, ImageGeometryUsesWholeCylindersOfItsSize) {
    TempDir Dir;
    const struct {
        uint64_t Size;
        int64_t Cylinders;
    } Cases[] = {{0, 0},
                 {kCylinderBytes - 1, 0},
                 {kCylinderBytes, 1},
                 {3 * kCylinderBytes + 511, 3},
                 {1021 * kCylinderBytes, 1021},
                 {1021 * kCylinderBytes + kCylinderBytes - 512, 1021}};
    // Cylinders are the size divided by kCylinderBytes, rounded down. 3 * kCylinderBytes + 511
    // gives 3, and one sector short of 1022 cylinders still gives 1021.
    for (const auto& C : Cases) {
        const std::string Image = Dir.File("g.img");
        MakeImage(Image, C.Size);
        const THandle H = OpenVolume(Image, 0);
        ASSERT_NE(H, INVALID_HANDLE_VALUE);
        DISK_GEOMETRY G;
        EXPECT_TRUE(GetDriveGeometry(H, G));
        CloseVolume(H);
        EXPECT_EQ(G.Cylinders, C.Cylinders) << C.Size;
        EXPECT_EQ(G.TracksPerCylinder, 255u);
        EXPECT_EQ(G.SectorsPerTrack, 63u);
        EXPECT_EQ(G.BytesPerSector, 512u);
        EXPECT_LE(uint64_t(G.Cylinders) * 16065 * 512, C.Size);
    }
}

TEST(Disk, NoGeometryForWhatIsNeitherADiskNorAFile) {
    TempDir Dir;
    // /dev/null is a character device and the temp path a directory. Both open with access 0, but
    // neither has geometry, and both report ENOTTY.
    for (const std::string& Path : {std::string("/dev/null"), Dir.Path()}) {
        const THandle H = OpenVolume(Path, 0);
        ASSERT_NE(H, INVALID_HANDLE_VALUE) << Path;
        DISK_GEOMETRY G;
        errno = 0;
        EXPECT_FALSE(GetDriveGeometry(H, G)) << Path;
        EXPECT_EQ(SystemErrorText(GetLastError()), "Inappropriate ioctl for device") << Path;
        CloseVolume(H);
    }
}

// A FIFO with no writer would block an ordinary open for ever; a directory or
// a character device is no card either. Reading and writing refuse them at once.
TEST(Disk, OpenForDataRefusesWhatIsNeitherADiskNorAFileWithoutBlocking) {
    TempDir Dir;
    const std::string Fifo = Dir.File("fifo");
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    for (const std::string& Path : {Fifo, std::string("/dev/null"), Dir.Path()}) {
        for (const uint32_t Access : {GENERIC_READ, GENERIC_WRITE}) {
            if (Access == GENERIC_WRITE && Path == Dir.Path()) continue; // EISDIR already
            // errno is cleared so the expected code must come from this open.
            errno = 0;
            EXPECT_EQ(OpenVolume(Path, Access), INVALID_HANDLE_VALUE) << Path;
            // A FIFO without a reader refuses writing itself (ENXIO); the rest are no block device.
            const bool FifoWrite = Path == Fifo && Access == GENERIC_WRITE;
            EXPECT_EQ(GetLastError(), FifoWrite ? ENXIO : ENOTBLK) << Path;
        }
    }
}

// Real block devices: loop devices over image files.

TEST(DiskLoop, GeometryAndSectorsOfABlockDevice) {
    // Without root no loop device can be attached, so the test is skipped rather than failed.
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "attaching a loop device needs root";
    TempDir Dir;
    const std::string Image = Dir.File("loop.img");
    // The extra 8192 bytes are less than a cylinder, so the device shows 2 cylinders. The marker
    // sits in sector 1.
    MakeImage(Image, 2 * kCylinderBytes + 8192, {{512, "loop sector one"}});
    TLoopDevice Loop(Image);
    ZORSD_LOOP_OR_SKIP(Loop);

    const THandle H = OpenVolume(Loop.Path(), 0);
    ASSERT_NE(H, INVALID_HANDLE_VALUE) << SystemErrorText(GetLastError());
    DISK_GEOMETRY G;
    ASSERT_TRUE(GetDriveGeometry(H, G)) << SystemErrorText(GetLastError());
    CloseVolume(H);
    EXPECT_EQ(G.Cylinders, 2);
    EXPECT_EQ(G.BytesPerSector, 512u);
    EXPECT_EQ(G.TracksPerCylinder, 255u);
    EXPECT_EQ(G.SectorsPerTrack, 63u);
    EXPECT_EQ(G.MediaType, FixedMedia);

    const THandle R = OpenVolume(Loop.Path(), GENERIC_READ);
    ASSERT_NE(R, INVALID_HANDLE_VALUE);
    std::vector<char> Sector(512);
    EXPECT_EQ(ReadSector(R, 1, Sector.data(), 512), 512u);
    EXPECT_EQ(SectorText(Sector), "loop sector one");
    CloseVolume(R);
}

TEST(DiskLoop, LargeLogicalSectorsAreReportedInTheirOwnUnits) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "attaching a loop device needs root";
    TempDir Dir;
    const std::string Image = Dir.File("big-sectors.img");
    // The device holds 5 cylinders of 2048-byte sectors plus one more sector. Cylinders must be
    // counted in those units: 5, not the 20 that 512-byte sectors would give.
    MakeImage(Image, 5 * 16065ull * 2048 + 2048);
    TLoopDevice Loop(Image, "--sector-size 2048");
    ZORSD_LOOP_OR_SKIP(Loop);
    const THandle H = OpenVolume(Loop.Path(), 0);
    ASSERT_NE(H, INVALID_HANDLE_VALUE);
    DISK_GEOMETRY G;
    ASSERT_TRUE(GetDriveGeometry(H, G));
    CloseVolume(H);
    EXPECT_EQ(G.BytesPerSector, 2048u);
    EXPECT_EQ(G.Cylinders, 5);
}

TEST(DiskLoop, WriteProtectedDeviceRefusesWritesAndKeepsItsData) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "attaching a loop device needs root";
    TempDir Dir;
    const std::string Image = Dir.File("ro.img");
    MakeImage(Image, kCylinderBytes, {{0, "kept"}});
    {
        // "-r" attaches the loop device read-only.
        TLoopDevice Loop(Image, "-r");
        ZORSD_LOOP_OR_SKIP(Loop);
        // Like a write-protected card: the open may succeed, the write must not.
        const THandle W = OpenVolume(Loop.Path(), GENERIC_WRITE);
        const std::string Block(512, 'W');
        if (W != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(WriteSector(W, 0, Block.data(), 512), 0u);
            CloseVolume(W);
        }
        // The open or the write says why: the device is read-only.
        const std::string Why = SystemErrorText(GetLastError());
        // The refusal may come from the open or from the write, so any of the three system texts
        // is accepted.
        EXPECT_TRUE(Why == "Read-only file system" || Why == "Permission denied" || Why == "Operation not permitted")
            << Why;
    }
    // After the device is detached, the image still begins with the marker and its following zero
    // byte.
    EXPECT_EQ(testkit::ReadWholeFile(Image).substr(0, 5), std::string("kept\0", 5));
}

TEST(DiskLoop, WritingIsExclusiveOnABlockDevice) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "attaching a loop device needs root";
    TempDir Dir;
    const std::string Image = Dir.File("excl.img");
    MakeImage(Image, kCylinderBytes);
    TLoopDevice Loop(Image);
    ZORSD_LOOP_OR_SKIP(Loop);
    const int Holder = open(Loop.Path().c_str(), O_RDONLY | O_EXCL | O_CLOEXEC); // stands for a mount
    ASSERT_GE(Holder, 0);
    // While another exclusive open holds the device, a write open fails with EBUSY. Once that
    // holder closes, the same write open succeeds.
    EXPECT_EQ(OpenVolume(Loop.Path(), GENERIC_WRITE), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), EBUSY);
    close(Holder);
    const THandle W = OpenVolume(Loop.Path(), GENERIC_WRITE);
    EXPECT_NE(W, INVALID_HANDLE_VALUE);
    CloseVolume(W);
}

// What udisks2 gave an ordinary user for a card is kept: the window thread's
// opens reuse what a worker was given without calling the daemon, never wait
// for a password question, and forgetting the card ends the reuse. The real
// bus, udevd, udisksd and polkitd of this machine are started by the test.
using testkit::TUdisksRig;

// Sector 0 of the card through OpenVolume, or the reason it could not be read.
std::string FirstSector(const std::string& Path) {
    // The shared lock is taken first. If an exclusive holder such as a restore has the card, the
    // result is "busy" and no open is tried.
    const TCardLock Lock(Path, TCardLock::Shared);
    if (Lock.Busy()) return "busy";
    const THandle H = OpenVolume(Path, GENERIC_READ);
    if (H == INVALID_HANDLE_VALUE) return "failed: " + SystemErrorText(GetLastError());
    std::string Bytes(512, '\0');
    const bool Read = ReadSector(H, 0, Bytes.data(), 512) == 512;
    CloseVolume(H);
    // The result is either the 512 raw bytes or a text naming the failure, which the tests compare
    // with the image's own sector 0.
    return Read ? Bytes : "unreadable";
}

// Runs Body on a thread of its own that never asks a person, as the window's.
std::string OnWindowLikeThread(const std::function<std::string()>& Body) {
    std::string Result;
    // The thread marks itself with OpenVolumesWithoutQuestionsOnThisThread before Body runs, so
    // only opens on this thread are affected. The join comes before the return, which keeps the
    // captured Result alive while the thread writes it.
    std::thread([&] {
        OpenVolumesWithoutQuestionsOnThisThread();
        Result = Body();
    }).join();
    return Result;
}

// As nobody in a child process; Step(N) lets the parent act between steps.
class TNobodyChild {
public:
    explicit TNobodyChild(const std::function<void(const std::function<void()>&)>& Body) {
        // If a pipe cannot be made, no child is forked.
        if (pipe(FToParent) != 0 || pipe(FToChild) != 0) return;
        FPid = fork();
        if (FPid == 0) {
            // Supplementary groups and the gid are dropped before the uid, since after setuid the
            // process could no longer change them. Exit code 3 tells a failed drop apart from test
            // failures.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            // Each Step sends one byte to the parent, then blocks until the parent's continue byte
            // arrives.
            Body([this] {
                char Byte = 's';
                (void)!write(FToParent[1], &Byte, 1);
                (void)!read(FToChild[0], &Byte, 1);
            });
            // The child's gtest failures do not reach the parent's result, so they are handed over
            // as exit code 1.
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
    }
    // Waits until the child asks for a step; false when it ended instead.
    bool WaitForStep() {
        char Byte;
        // Blocks until one byte arrives from the child.
        return read(FToParent[0], &Byte, 1) == 1;
    }
    void Continue() {
        const char Byte = 'c';
        (void)!write(FToChild[1], &Byte, 1);
    }
    int Wait() {
        // The parent closes its copy of the child-to-parent write end before waiting for the
        // child.
        close(FToParent[1]);
        int Status = 0;
        waitpid(FPid, &Status, 0);
        // Returns the child's exit code, or 128 when it did not exit normally, for example when
        // killed by a signal.
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128;
    }

private:
    // Index 0 of each pipe is its read end and index 1 its write end. FToParent carries step
    // requests and FToChild carries the answers.
    int FToParent[2] = {-1, -1}, FToChild[2] = {-1, -1};
    pid_t FPid = -1;
};

class KeptCard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "the disk services and loop devices need root";
        // The directory and image are opened to others so the child running as nobody can reach
        // the image behind the loop device.
        chmod(Dir.Path().c_str(), 0755);
        Card = testkit::TCardBuilder(4).FileSystemTable({{1, 3}}).Recording(1).Write(Dir.File("card.img"));
        chmod(Card.c_str(), 0644);
    }
    testkit::TempDir Dir;
    std::string Card;
};

TEST_F(KeptCard, TheWindowThreadReusesTheWorkersDescriptorWithoutTheDaemon) {
    TUdisksRig Rig({});
    if (!Rig.Missing().empty()) ZORSD_MACHINE_SKIP() << "udisks2 cannot run here: " << Rig.Missing();
    testkit::TLoopDevice Loop(Card);
    ZORSD_LOOP_OR_SKIP(Loop);
    // Waits until the daemon reports the loop device at the image's full size before the child
    // starts using it.
    ASSERT_TRUE(Rig.WaitForBlockSize(Loop.Path(), std::filesystem::file_size(Card))) << Rig.Logs();
    // The expected sector 0 is read from the image file itself.
    const std::string Sector0 = testkit::ReadWholeFile(Card).substr(0, 512);

    TNobodyChild Child([&](const std::function<void()>& Step) {
        // The scan's worker asks udisks2 (the rule grants it).
        std::string Worker;
        // The worker runs on a plain thread that is not marked, so its open may go through
        // udisks2, which the default rule allows.
        std::thread([&] { Worker = FirstSector(Loop.Path()); }).join();
        EXPECT_TRUE(Worker == Sector0) << Worker.substr(0, 80);
        Step(); // the parent stops udisksd
        // A row click on the window thread: the kept descriptor, no daemon needed.
        const std::string Window = OnWindowLikeThread([&] { return FirstSector(Loop.Path()); });
        EXPECT_TRUE(Window == Sector0) << Window.substr(0, 80);
        // Another card chosen: the descriptor goes, and without the daemon the node refuses.
        ForgetOpenedCards("");
        // Once ForgetOpenedCards drops the kept descriptor, nobody has no direct access to the
        // device node and the daemon is gone, so the open fails with EACCES.
        EXPECT_EQ(OnWindowLikeThread([&] { return FirstSector(Loop.Path()); }), "failed: Permission denied");
    });
    // The parent stops udisksd only after the child has finished its worker read, then lets the
    // child go on to the window-thread reads.
    ASSERT_TRUE(Child.WaitForStep());
    Rig.StopUdisks();
    Child.Continue();
    EXPECT_EQ(Child.Wait(), 0) << "the part run as nobody failed (its messages are above)";
}

TEST_F(KeptCard, TheWindowThreadNeverWaitsForAPasswordQuestion) {
    // Under the AskPassword rule the daemon would ask for a password. The window-like thread must
    // fail at once with the message below instead of waiting for that question.
    TUdisksRig Rig({.Rule = TUdisksRig::AskPassword});
    if (!Rig.Missing().empty()) ZORSD_MACHINE_SKIP() << "udisks2 cannot run here: " << Rig.Missing();
    testkit::TLoopDevice Loop(Card);
    ZORSD_LOOP_OR_SKIP(Loop);
    ASSERT_TRUE(Rig.WaitForBlockSize(Loop.Path(), std::filesystem::file_size(Card))) << Rig.Logs();
    // The child asks for no step, so the parent goes straight to waiting for it.
    TNobodyChild Child([&](const std::function<void()>&) {
        EXPECT_EQ(OnWindowLikeThread([&] { return FirstSector(Loop.Path()); }),
                  "failed: Нет прав на чтение карты: нужен пароль, а окно спрашивает его только при выборе карты "
                  "(выберите карту в списке ещё раз)");
    });
    EXPECT_EQ(Child.Wait(), 0) << "the part run as nobody failed (its messages are above)";
}

} // namespace
} // namespace zorsd
