// The misbehaving test card: each misbehaviour reaches the program's own
// volume reads through the loop device, as the kernel reports it.
#include "tests/testkit/MisbehavingCard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "card/Disk.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using testkit::TempDir;
using testkit::TMisbehavingCard;

// An image of Sectors sectors, each starting with "<Name> <index>".
std::string MakeImage(const TempDir& Dir, const std::string& Name, uint32_t Sectors) {
    // The size_t cast keeps Sectors * 512 from being computed in 32 bits; 2048 sectors make an
    // image of 1048576 bytes.
    std::string Bytes(size_t{Sectors} * 512, '\0');
    for (uint32_t I = 0; I < Sectors; ++I) {
        const std::string Mark = Name + " " + std::to_string(I);
        // Replacing exactly Mark.size() bytes keeps the string's length and the rest of the sector
        // zero, so ReadMark's strnlen stops right after the mark; sector 100 of "a" holds "a 100"
        // from byte 51200.
        Bytes.replace(size_t{I} * 512, Mark.size(), Mark);
    }
    const std::string Path = Dir.File(Name + ".img");
    testkit::WriteWholeFile(Path, Bytes);
    return Path;
}

// What the program reads from the card's sector Index: its mark, or
// "errno N" when the read failed.
std::string ReadMark(const std::string& Device, uint32_t Index) {
    // Each call opens and closes the volume anew, so no handle state carries from one read to the
    // next.
    const THandle H = OpenVolume(Device, GENERIC_READ);
    if (H == INVALID_HANDLE_VALUE) return "open errno " + std::to_string(GetLastError());
    char Sector[512] = {};
    const uint32_t Got = ReadSector(H, Index, Sector, sizeof Sector);
    // The error is taken before CloseVolume, which could replace it.
    const int Error = GetLastError();
    CloseVolume(H);
    // A read that returned some bytes but not all reports "errno -1"; only a read of nothing
    // reports the saved code.
    if (Got != sizeof Sector) return "errno " + std::to_string(Got == 0 ? Error : -1);
    return std::string(Sector, strnlen(Sector, sizeof Sector));
}

uint64_t DeviceSize(const std::string& Device) {
    // A size of 0 stands for a device that cannot be opened, a failed ioctl and an empty device
    // alike.
    const int Fd = open(Device.c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t Size = 0;
    if (Fd >= 0) {
        // BLKGETSIZE64 gives bytes, not sectors.
        if (ioctl(Fd, BLKGETSIZE64, &Size) != 0) Size = 0;
        close(Fd);
    }
    return Size;
}

TEST(MisbehavingCard, FailedSectorsAnswerEioUntilHealed) {
    TempDir Dir;
    TMisbehavingCard Card(MakeImage(Dir, "a", 2048));
    ZORSD_MISBEHAVING_OR_SKIP(Card);
    EXPECT_EQ(ReadMark(Card.Path(), 100), "a 100"); // cached now: the failure must still come through
    // One sector is failed; the reads below show how far the failure reaches.
    ASSERT_TRUE(Card.FailSectors(100, 1));
    EXPECT_EQ(ReadMark(Card.Path(), 100), "errno " + std::to_string(EIO));
    // 4096 / 512 = 8 sectors per page, so sectors 96 to 103 fail together with 100, while 104
    // begins the next page and still reads.
    EXPECT_EQ(ReadMark(Card.Path(), 96), "errno " + std::to_string(EIO)) << "the kernel reads 4 KiB pages";
    EXPECT_EQ(ReadMark(Card.Path(), 104), "a 104");
    EXPECT_EQ(ReadMark(Card.Path(), 1500), "a 1500");
    ASSERT_TRUE(Card.Heal());
    // The reread shows that the failed page was not kept as failed in the cache.
    EXPECT_EQ(ReadMark(Card.Path(), 100), "a 100");
}

TEST(MisbehavingCard, SlowAndHeldReadsStillServeTheCard) {
    TempDir Dir;
    TMisbehavingCard Card(MakeImage(Dir, "a", 2048));
    ZORSD_MISBEHAVING_OR_SKIP(Card);
    ASSERT_TRUE(Card.SetDelayMs(20));
    // Comparing with the count taken before the read shows that this read reached the server.
    const int64_t Before = Card.Reads();
    EXPECT_EQ(ReadMark(Card.Path(), 700), "a 700");
    EXPECT_GT(Card.Reads(), Before) << "the read went to the server, not to a cache";

    // The delay is cleared so that only Hold stops the next read.
    ASSERT_TRUE(Card.SetDelayMs(0));
    ASSERT_TRUE(Card.Hold());
    // The read runs on another thread because it blocks in the card until Release.
    auto Reader = std::async(std::launch::async, [&] { return ReadMark(Card.Path(), 1900); });
    // Waiting until the read is stuck proves it was held and then served, not served before the
    // hold.
    ASSERT_TRUE(Card.WaitForHeldRead()) << "a reader is stuck in the card";
    ASSERT_TRUE(Card.Release());
    EXPECT_EQ(Reader.get(), "a 1900");
}

TEST(MisbehavingCard, SwapShowsTheOtherCardAndPullFailsEveryRead) {
    TempDir Dir;
    const std::string Other = MakeImage(Dir, "b", 4096);
    TMisbehavingCard Card(MakeImage(Dir, "a", 2048));
    ZORSD_MISBEHAVING_OR_SKIP(Card);
    EXPECT_EQ(DeviceSize(Card.Path()), 2048u * 512);
    EXPECT_EQ(ReadMark(Card.Path(), 5), "a 5");

    ASSERT_TRUE(Card.SwapTo(Other));
    EXPECT_EQ(DeviceSize(Card.Path()), 4096u * 512);
    EXPECT_EQ(ReadMark(Card.Path(), 5), "b 5") << "no page of the old card is left in the cache";
    // Sector 4000 lies past the old card's 2048 sectors, so this read needs the grown device.
    EXPECT_EQ(ReadMark(Card.Path(), 4000), "b 4000");

    ASSERT_TRUE(Card.Pull());
    EXPECT_EQ(DeviceSize(Card.Path()), 0u);
    // rfind with position 0 matches only a leading "errno", so the open must succeed and the read
    // itself fail.
    EXPECT_NE(ReadMark(Card.Path(), 5).rfind("errno", 0), std::string::npos) << ReadMark(Card.Path(), 5);
}

TEST(MisbehavingCard, ReattachPutsAnotherImageUnderTheSameName) {
    TempDir Dir;
    const std::string Other = MakeImage(Dir, "c", 1024);
    TMisbehavingCard Card(MakeImage(Dir, "a", 2048));
    ZORSD_MISBEHAVING_OR_SKIP(Card);
    // The path is saved first so that the later read uses the same name.
    const std::string Name = Card.Path();
    EXPECT_EQ(ReadMark(Name, 5), "a 5");
    ASSERT_TRUE(Card.ReattachTo(Other));
    EXPECT_EQ(Card.Path(), Name);
    EXPECT_EQ(ReadMark(Name, 5), "c 5");
}

// Spaces around Folder make it match a whole mountinfo field, not the start of a longer path.
bool Mounted(const std::string& Folder) {
    std::ifstream In("/proc/self/mountinfo");
    std::string Line;
    while (std::getline(In, Line))
        if (Line.find(" " + Folder + " ") != std::string::npos) return true;
    return false;
}

// A test that died without its destructor leaves a loop device on a served
// file whose server is gone; the next card clears it.
TEST(MisbehavingCard, ClearsWhatACrashedTestLeft) {
    TempDir Dir;
    const std::string Image = MakeImage(Dir, "a", 2048);
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    // The child ends with _exit, so no destructor runs and its loop device and served file stay
    // behind as after a crash.
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        close(Pipe[0]);
        auto* Left = new TMisbehavingCard(Image); // never destroyed: the process just ends
        // An invalid card sends nothing, and the parent then skips.
        const std::string Said = Left->Valid() ? Left->Path() + "\n" + Left->ServedFile() : "";
        (void)!write(Pipe[1], Said.data(), Said.size());
        _exit(0);
    }
    close(Pipe[1]);
    std::string Said;
    char Buffer[256];
    // The parent closed its own write end first; without that, read would never return 0 once the
    // child exits.
    for (ssize_t Got; (Got = read(Pipe[0], Buffer, sizeof Buffer)) > 0;) Said.append(Buffer, size_t(Got));
    close(Pipe[0]);
    int Status = 0;
    waitpid(Child, &Status, 0);
    const size_t Break = Said.find('\n');
    if (Break == std::string::npos) ZORSD_MACHINE_SKIP() << "the card of the child could not be made";
    const std::string Left = Said.substr(0, Break);
    // Folder is the text after the newline up to the last slash: "/t/m/image" gives "/t/m".
    const std::string Folder = Said.substr(Break + 1, Said.rfind('/') - Break - 1);
    // The child's server got SIGTERM when the child ended, and unmounts its folder.
    for (int Try = 0; Try < 3000 && Mounted(Folder); ++Try) usleep(10000);
    std::filesystem::remove_all(std::filesystem::path(Folder).parent_path());

    TMisbehavingCard Card(Image);
    ZORSD_MISBEHAVING_OR_SKIP(Card);
    // backing_file names what the old device still serves from; once the device is detached, it is
    // empty or cannot be read.
    std::ifstream Backing("/sys/block/" + Left.substr(Left.rfind('/') + 1) + "/loop/backing_file");
    std::string File;
    std::getline(Backing, File);
    // The check passes if the new card took over the old device name or if the old device has no
    // backing file left.
    EXPECT_TRUE(Left == Card.Path() || File.empty()) << Left << " is still attached to " << File;
}

} // namespace
} // namespace zorsd
