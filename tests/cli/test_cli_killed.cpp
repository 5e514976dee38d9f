// zorsd-cli killed (SIGKILL) in the middle of writing a card image: what is
// left under the image's name is the image that was there before, or the
// complete new one, never a part. The card's reads are held one at a time with
// fanotify (root only), so the program is killed at a chosen read, not at a
// moment that a timer guesses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/fanotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using testkit::FilesIn;
using testkit::ReadWholeFile;
using testkit::TempDir;
using testkit::WriteWholeFile;

// Every read of one file waits for this test's permission. Closing the gate
// lets the held read and all later ones through.
class TReadGate {
public:
    explicit TReadGate(const std::string& Path) {
        FFd = fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_LARGEFILE | O_CLOEXEC);
        if (FFd >= 0 && fanotify_mark(FFd, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, Path.c_str()) != 0) Open();
    }
    ~TReadGate() { Open(); }
    TReadGate(const TReadGate&) = delete;
    TReadGate& operator=(const TReadGate&) = delete;

    bool Valid() const { return FFd >= 0; }

    // Waits until a read of the file is held; false when the process behind
    // PidFd ended first (or nothing came for two minutes: it hangs elsewhere).
    bool Hold(int PidFd) {
        while (FHeld.empty()) {
            pollfd Wait[2] = {{FFd, POLLIN, 0}, {PidFd, POLLIN, 0}};
            if (::poll(Wait, 2, 120000) <= 0 || (Wait[0].revents & POLLIN) == 0) return false;
            alignas(fanotify_event_metadata) char Buffer[4096];
            const ssize_t Got = ::read(FFd, Buffer, sizeof Buffer);
            auto* Event = reinterpret_cast<fanotify_event_metadata*>(Buffer);
            for (ssize_t Left = Got; FAN_EVENT_OK(Event, Left); Event = FAN_EVENT_NEXT(Event, Left))
                if (Event->fd >= 0) FHeld.push_back(Event->fd);
        }
        return true;
    }

    // Lets the held read go on.
    void Release() {
        const fanotify_response Allow{FHeld.front(), FAN_ALLOW};
        EXPECT_EQ(::write(FFd, &Allow, sizeof Allow), static_cast<ssize_t>(sizeof Allow));
        ::close(FHeld.front());
        FHeld.pop_front();
    }

    void Open() {
        for (const int Fd : FHeld) ::close(Fd);
        FHeld.clear();
        if (FFd >= 0) ::close(FFd);
        FFd = -1;
    }

private:
    int FFd = -1;
    std::deque<int> FHeld;
};

// The started program with a descriptor that becomes readable when it ends.
struct TStarted {
    pid_t Pid = -1;
    int PidFd = -1;
    TStarted(const std::vector<std::string>& Args, const TempDir& Dir)
        : Pid(testkit::StartCli(Args, Dir.File("out.txt"), Dir.File("err.txt"))),
          PidFd(Pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0)) : -1) {}
    ~TStarted() {
        if (PidFd >= 0) ::close(PidFd);
    }
    // Killed while its read is held; the exit status it ended with.
    int Kill(TReadGate& Gate) {
        ::kill(Pid, SIGKILL);
        Gate.Open();
        return testkit::WaitForCli(Pid);
    }
};

uint64_t SizeOf(const std::string& Path) {
    struct stat St {};
    return ::stat(Path.c_str(), &St) == 0 ? static_cast<uint64_t>(St.st_size) : 0;
}

// A card whose file-system area is 1 + 100 + 50 sectors.
std::string MakeCard(const TempDir& Dir) {
    return testkit::TCardBuilder(1)
        .FileSystemTable({{1, 100}, {2, 50}})
        .Recording(testkit::FixtureRecording(1, 1, 8))
        .Write(Dir.File("card.img"));
}

#define ZORSD_GATE_OR_SKIP(Gate)                                                                                       \
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "holding reads with fanotify needs root";                   \
    if (!(Gate).Valid()) ZORSD_MACHINE_SKIP() << "fanotify permission events are not available"

// Killed before its first read, after one sector, in the middle and before its
// last read, the backup leaves the old image whole. The copies it was writing
// under their own names are never given the image's name by a later backup.
TEST(CliKilled, BackupKilledAtAnyReadKeepsTheOldImage) {
    TempDir Dir;
    const std::string Card = MakeCard(Dir);
    const std::string Image = Dir.File("fs.zrs");
    const std::string Old = std::string(20 * 512, 'o'); // last week's image of another card
    for (const int Reads : {0, 1, 75, 150}) {
        WriteWholeFile(Image, Old);
        TReadGate Gate(Card);
        ZORSD_GATE_OR_SKIP(Gate);
        TStarted Backup({"backup", Card, Image}, Dir);
        ASSERT_GE(Backup.PidFd, 0);
        for (int I = 0; I < Reads; ++I) {
            ASSERT_TRUE(Gate.Hold(Backup.PidFd)) << "read " << I;
            Gate.Release();
        }
        ASSERT_TRUE(Gate.Hold(Backup.PidFd)) << "read " << Reads;
        EXPECT_EQ(Backup.Kill(Gate), 128 + SIGKILL);
        EXPECT_EQ(ReadWholeFile(Image), Old) << "killed at read " << Reads;
    }
    std::set<std::string> Parts;
    for (const std::string& Name : FilesIn(Dir.Path())) {
        if (Name == "card.img" || Name == "fs.zrs" || Name == "out.txt" || Name == "err.txt") continue;
        EXPECT_EQ(Name.rfind(".fs.zrs.", 0), 0u) << Name;
        Parts.insert(Name);
    }
    const auto Run = testkit::RunCli({"backup", Card, Image});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_EQ(ReadWholeFile(Image), ReadWholeFile(Card).substr(0, 151 * 512));
    for (const std::string& Name : Parts) EXPECT_TRUE(FilesIn(Dir.Path()).count(Name)) << Name << " was taken";
}

// The archive writes card.zrs the same way: killed while it copies the area,
// its folder holds no card.zrs that is cut short.
TEST(CliKilled, ArchiveKilledDuringTheCardImageLeavesNoPartOfIt) {
    TempDir Dir;
    const std::string Card = MakeCard(Dir);
    const std::string Out = Dir.File("archives/");
    ASSERT_EQ(::mkdir(Out.c_str(), 0755), 0);
    TReadGate Gate(Card);
    ZORSD_GATE_OR_SKIP(Gate);
    TStarted Archive({"archive", Card, "--out", Out}, Dir);
    ASSERT_GE(Archive.PidFd, 0);
    // Reads go on one at a time until ten sectors of the area are in a file.
    std::string Folder;
    for (bool Copying = false; !Copying;) {
        ASSERT_TRUE(Gate.Hold(Archive.PidFd)) << "the archive ended before it copied the area";
        for (const std::string& Name : FilesIn(Out)) Folder = Out + Name + "/";
        if (!Folder.empty())
            for (const std::string& Name : FilesIn(Folder))
                if (Name.find("card.zrs") != std::string::npos && SizeOf(Folder + Name) >= 10 * 512) Copying = true;
        if (!Copying) Gate.Release();
    }
    EXPECT_EQ(Archive.Kill(Gate), 128 + SIGKILL);
    const auto Left = FilesIn(Folder);
    EXPECT_EQ(Left.count("card.zrs"), 0u) << "a card.zrs cut short";
    EXPECT_EQ(Left.size(), 1u) << "only the copy it was writing, under a name of its own";
    for (const std::string& Name : Left) EXPECT_EQ(Name.rfind(".card.zrs.", 0), 0u) << Name;
}

} // namespace
} // namespace zorsd
