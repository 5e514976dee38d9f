// Commands that read a card and the restore that writes it never overlap,
// also when they run in different processes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "card/CardLock.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/LoopDevice.h"
#include "tests/cli/CliRun.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using testkit::ReadWholeFile;
using testkit::RunCli;
using testkit::TempDir;
using testkit::WriteWholeFile;

constexpr size_t AreaSectors = 40;
// What a command says when the card is locked against it.
const std::string BusyWriting = "SD карта занята: на неё записывается файловая система. Повторите позже";
const std::string BusyReading = "SD карта занята: её читает другая программа. Повторите позже";

// A file-system area of 40 sectors: "Ei62", a table of one entry of 39
// sectors, and every other byte Mark, so that a copy mixed from two areas shows.
std::string FileSystemArea(char Mark) {
    std::string Area(AreaSectors * 512, Mark);
    const char Table[] = {'E', 'i', '6', '2', 1, 0, 39, 0, 0, 0, 0, 0};
    Area.replace(0, sizeof Table, Table, sizeof Table);
    return Area;
}

void PutArea(const std::string& Card, const std::string& Area) {
    std::string Bytes = ReadWholeFile(Card);
    Bytes.replace(0, Area.size(), Area);
    WriteWholeFile(Card, Bytes);
}

// Holds the card's lock in another process (flock(1)) until the object goes.
// flock runs its command once it holds the lock; the command says so on a
// pipe, which the constructor waits for.
class TOtherProcessLock {
public:
    TOtherProcessLock(const std::string& Path, const char* Option) {
        int Ready[2];
        if (pipe(Ready) != 0) {
            ADD_FAILURE() << "no pipe";
            return;
        }
        FPid = fork();
        if (FPid == 0) {
            setpgid(0, 0); // flock(1) and its command end together
            dup2(Ready[1], STDOUT_FILENO);
            close(Ready[0]);
            close(Ready[1]);
            execlp("flock", "flock", Option, Path.c_str(), "sh", "-c", "echo locked; exec sleep 60",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(Ready[1]);
        char Line[8] = {};
        ssize_t N;
        while ((N = read(Ready[0], Line, sizeof Line - 1)) < 0 && errno == EINTR) {}
        close(Ready[0]);
        if (N <= 0 || std::string(Line, static_cast<size_t>(N)) != "locked\n")
            ADD_FAILURE() << "flock(1) did not take the lock of " << Path;
    }
    ~TOtherProcessLock() {
        if (FPid <= 0) return;
        kill(-FPid, SIGTERM);
        kill(FPid, SIGTERM);
        waitpid(FPid, nullptr, 0);
    }

private:
    pid_t FPid = -1;
};

TEST(CardLock, ReadersShareTheCardAndTheWriterHasItAlone) {
    TempDir Dir;
    const std::string Card = testkit::TCardBuilder(2).Write(Dir.File("card.img"));
    const struct {
        TCardLock::TMode Held, Asked;
        bool Busy;
    } Cases[] = {
        {TCardLock::Shared, TCardLock::Shared, false},
        {TCardLock::Shared, TCardLock::Exclusive, true},
        {TCardLock::Exclusive, TCardLock::Shared, true},
        {TCardLock::Exclusive, TCardLock::Exclusive, true},
    };
    for (const auto& C : Cases) {
        {
            const TCardLock Held(Card, C.Held);
            ASSERT_FALSE(Held.Busy());
            EXPECT_EQ(TCardLock(Card, C.Asked).Busy(), C.Busy) << C.Held << " then " << C.Asked;
        }
        EXPECT_FALSE(TCardLock(Card, C.Asked).Busy()) << "released";
    }
    // A card that cannot be opened is left to the command's own open.
    EXPECT_FALSE(TCardLock(Dir.File("missing.img"), TCardLock::Exclusive).Busy());
}

TEST(CardLock, ReadingCommandsRefuseACardThatIsBeingWritten) {
    TempDir Dir;
    const std::string Card = testkit::TCardBuilder(2).Recording(1).Write(Dir.File("card.img"));
    const TOtherProcessLock Writer(Card, "-x");
    const std::string Busy = BusyWriting;

    const auto Backup = RunCli({"backup", Card, Dir.File("area.zrs")});
    EXPECT_EQ(Backup.ExitCode, 1);
    EXPECT_NE(Backup.Err.find(Busy), std::string::npos) << Backup.Err;
    EXPECT_EQ(Backup.Out, "");
    EXPECT_FALSE(std::filesystem::exists(Dir.File("area.zrs")));

    const auto Scan = RunCli({"scan", Card});
    EXPECT_EQ(Scan.ExitCode, 1);
    EXPECT_EQ(Scan.Out.find("Разговор"), std::string::npos) << Scan.Out;
    EXPECT_NE(Scan.Out.find(Busy) + Scan.Err.find(Busy), 2 * std::string::npos) << Scan.Out << Scan.Err;

    const auto Export = RunCli({"export", Card, "--out", Dir.File("out")});
    EXPECT_EQ(Export.ExitCode, 1);
    EXPECT_NE(Export.Err.find(Busy), std::string::npos) << Export.Err;

    const auto Dump = RunCli({"dump", Card, "0"});
    EXPECT_EQ(Dump.ExitCode, 1);
    EXPECT_NE(Dump.Out.find(Busy) + Dump.Err.find(Busy), 2 * std::string::npos) << Dump.Out << Dump.Err;
    EXPECT_EQ(Dump.Out.find("Sector 0"), std::string::npos);
}

TEST(CardLock, RestoreRefusesACardThatIsBeingRead) {
    TempDir Dir;
    const std::string Card = testkit::TCardBuilder(2).Write(Dir.File("card.img"));
    PutArea(Card, FileSystemArea('a'));
    const std::string Before = ReadWholeFile(Card);
    WriteWholeFile(Dir.File("new.zrs"), FileSystemArea('b'));
    const TOtherProcessLock Reader(Card, "-s");

    const auto Restore = RunCli({"restore", Card, Dir.File("new.zrs"), "--yes"});
    EXPECT_EQ(Restore.ExitCode, 1);
    EXPECT_NE(Restore.Err.find(BusyReading), std::string::npos) << Restore.Err;
    EXPECT_TRUE(ReadWholeFile(Card) == Before) << "the card was written";
}

// The real race: a restore and a backup of one loop device started together.
// Each backup is refused or holds one whole area, the old or the new one.
TEST(CardLock, BackupDuringARestoreIsWholeOrRefused) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "attaching a loop device needs root";
    TempDir Dir;
    const std::string Image = testkit::TCardBuilder(2).Write(Dir.File("card.img"));
    PutArea(Image, FileSystemArea('a'));
    const testkit::TLoopDevice Loop(Image);
    ZORSD_LOOP_OR_SKIP(Loop);
    WriteWholeFile(Dir.File("a.zrs"), FileSystemArea('a'));
    WriteWholeFile(Dir.File("b.zrs"), FileSystemArea('b'));

    int Copies = 0;
    for (int Try = 0; Try < 20; ++Try) {
        const std::string Next = Dir.File(Try % 2 == 0 ? "b.zrs" : "a.zrs");
        const std::string Copy = Dir.File("copy.zrs");
        auto Restore = std::async(std::launch::async, [&] { return RunCli({"restore", Loop.Path(), Next, "--yes"}); });
        const auto Backup = RunCli({"backup", Loop.Path(), Copy});
        const auto Restored = Restore.get();
        ASSERT_EQ(Restored.ExitCode == 0 || Restored.Err.find(BusyReading) != std::string::npos, true) << Restored.Err;
        if (Backup.ExitCode != 0) {
            EXPECT_NE(Backup.Err.find(BusyWriting), std::string::npos) << Backup.Err;
            continue;
        }
        ++Copies;
        const std::string Bytes = ReadWholeFile(Copy);
        EXPECT_TRUE(Bytes == FileSystemArea('a') || Bytes == FileSystemArea('b')) << "try " << Try << ": a mixed copy";
    }
    EXPECT_GT(Copies, 0);
}

} // namespace
} // namespace zorsd
