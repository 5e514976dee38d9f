// An ordinary user (nobody, without rights on the loop device's node) reads,
// saves, backs up and restores a card through udisks2, with the real bus,
// udevd, udisksd and polkitd of this machine started by the test; and the
// drive list follows a loop device attached and detached.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "card/CardLock.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/LoopDevice.h"
#include "tests/cli/CliRun.h"
#include "tests/testkit/Unprivileged.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/UdisksRig.h"

namespace zorsd {
namespace {

using testkit::ReadWholeFile;
using testkit::RunCli;
using testkit::TCliResult;
using testkit::TempDir;
using testkit::TLoopDevice;
using testkit::TUdisksRig;

// Skips the test with the rig's own text when the services it needs could not start; Missing() is
// empty when the rig runs.
#define RIG_OR_SKIP(Rig)                                                                                               \
    if (!(Rig).Missing().empty()) ZORSD_MACHINE_SKIP() << "udisks2 cannot run here: " << (Rig).Missing()
// The files of a folder by name, with their bytes.
std::map<std::string, std::string> FolderFiles(const std::string& Folder) {
    std::map<std::string, std::string> Files;
    std::error_code Ec;
    // The error_code form ends the loop without throwing when Folder is missing, which gives an
    // empty map. std::map orders by name, so two folders compare equal only with the same names
    // and the same bytes.
    for (const auto& Entry : std::filesystem::directory_iterator(Folder, Ec))
        Files[Entry.path().filename().string()] = ReadWholeFile(Entry.path().string());
    return Files;
}

class CliUdisks : public ::testing::Test {
protected:
    void SetUp() override {
        // Starting the bus services and attaching loop devices both need root, so every test of
        // this fixture skips without it.
        if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "the disk services and loop devices need root";
        chmod(Dir.Path().c_str(), 0777); // nobody writes its outputs here
        // Four cylinders with a file-system table and two recordings; the export below expects
        // exactly two WAV files from it.
        Card = testkit::TCardBuilder(4)
                   .FileSystemTable({{1, 3}, {5, 6}})
                   .Recording(1)
                   .Recording(3, 6)
                   .Write(Dir.File("card.img"));
        // A second card whose file-system area differs, for a restore that shows.
        Other = testkit::TCardBuilder(4).FileSystemTable({{2, 2}, {7, 9}, {11, 12}}).Write(Dir.File("other.img"));
        // other.zrs is written by root from the image file before each test. Restores in the tests
        // use it as their source, and a backup of the card after a restore must equal it byte for
        // byte.
        ASSERT_EQ(RunCli({"backup", Other, Dir.File("other.zrs")}).ExitCode, 0);
    }
    // Runs the CLI as nobody.
    TCliResult RunAsNobody(const std::vector<std::string>& Args) {
        TCliResult Result;
        // SetUp made Dir writable by everyone, so the three files below can be written as nobody.
        testkit::AsUnprivileged([&] {
            const TCliResult R = RunCli(Args);
            // The child reports through its exit status; the texts travel in a file.
            testkit::WriteWholeFile(Dir.File("nobody.out"), R.Out);
            testkit::WriteWholeFile(Dir.File("nobody.err"), R.Err);
            testkit::WriteWholeFile(Dir.File("nobody.status"), std::to_string(R.ExitCode));
        });
        Result.Out = ReadWholeFile(Dir.File("nobody.out"));
        Result.Err = ReadWholeFile(Dir.File("nobody.err"));
        // The leading "0" lets an empty status text parse as 0 instead of throwing; "01" still
        // parses as 1.
        Result.ExitCode = std::stoi("0" + ReadWholeFile(Dir.File("nobody.status")));
        return Result;
    }
    void ExpectNoRightsOnTheNode(const std::string& Node) {
        testkit::AsUnprivileged([&] {
            // errno is cleared first so a stale EACCES cannot pass the check. The open must fail
            // for lack of rights, so any later success as nobody came through udisks2.
            errno = 0;
            EXPECT_LT(open(Node.c_str(), O_RDONLY | O_CLOEXEC), 0) << "nobody can read " << Node << " directly";
            EXPECT_EQ(errno, EACCES);
        });
    }

    TempDir Dir;
    std::string Card, Other;
};

TEST_F(CliUdisks, GrantedUserScansSavesBacksUpAndRestoresTheCard) {
    // A rig with its default parts and rule, under which every command run as nobody below must
    // succeed.
    TUdisksRig Rig({});
    RIG_OR_SKIP(Rig);
    TLoopDevice Loop(Card);
    ZORSD_LOOP_OR_SKIP(Loop);
    // Waits until the rig reports the loop device at the image's size, so the commands below do
    // not run before the device is known.
    ASSERT_TRUE(Rig.WaitForBlockSize(Loop.Path(), std::filesystem::file_size(Card))) << Rig.Logs();
    ExpectNoRightsOnTheNode(Loop.Path());

    const TCliResult Scan = RunAsNobody({"scan", Loop.Path()});
    EXPECT_EQ(Scan.ExitCode, 0) << Scan.Err;
    // Nobody's scan through the loop device must print the same text as root's scan of the image
    // file.
    EXPECT_EQ(Scan.Out, RunCli({"scan", Card}).Out);

    ASSERT_EQ(RunCli({"export", Card, "--out", Dir.File("wav-image")}).ExitCode, 0);
    const TCliResult Export = RunAsNobody({"export", Loop.Path(), "--out", Dir.File("wav-loop")});
    EXPECT_EQ(Export.ExitCode, 0) << Export.Err;
    // The export through udisks2 must write the same file names and bytes as the export from the
    // image.
    EXPECT_EQ(FolderFiles(Dir.File("wav-loop")), FolderFiles(Dir.File("wav-image")));
    EXPECT_EQ(FolderFiles(Dir.File("wav-loop")).size(), 2u);

    ASSERT_EQ(RunCli({"backup", Card, Dir.File("card.zrs")}).ExitCode, 0);
    const TCliResult Backup = RunAsNobody({"backup", Loop.Path(), Dir.File("loop.zrs")});
    EXPECT_EQ(Backup.ExitCode, 0) << Backup.Err;
    EXPECT_EQ(ReadWholeFile(Dir.File("loop.zrs")), ReadWholeFile(Dir.File("card.zrs")));

    const TCliResult Restore = RunAsNobody({"restore", "--yes", Loop.Path(), Dir.File("other.zrs")});
    EXPECT_EQ(Restore.ExitCode, 0) << Restore.Err;
    ASSERT_EQ(RunCli({"backup", Loop.Path(), Dir.File("after.zrs")}).ExitCode, 0);
    // after.zrs is root's backup of the loop device after nobody's restore. It equals other.zrs
    // only if the restore wrote the other card's content.
    EXPECT_EQ(ReadWholeFile(Dir.File("after.zrs")), ReadWholeFile(Dir.File("other.zrs")));
}

TEST_F(CliUdisks, GrantedWriteToAMountedCardIsRefused) {
    TUdisksRig Rig({});
    RIG_OR_SKIP(Rig);
    // 8 MiB of zeros becomes an ext2 file system on a loop device, which is then mounted, so
    // opening it for writing must be refused.
    testkit::WriteWholeFile(Dir.File("fs.img"), std::string(8 << 20, '\0'));
    TLoopDevice Loop(Dir.File("fs.img"));
    ZORSD_LOOP_OR_SKIP(Loop);
    if (std::system(("mkfs.ext2 -q -F " + Loop.Path() + " >/dev/null 2>&1").c_str()) != 0)
        ZORSD_MACHINE_SKIP() << "mkfs.ext2 is not available";
    std::filesystem::create_directory(Dir.File("mnt"));
    if (mount(Loop.Path().c_str(), Dir.File("mnt").c_str(), "ext2", 0, nullptr) != 0)
        ZORSD_MACHINE_SKIP() << "mounting is not permitted here";
    // The first 1024 bytes lie before the ext2 superblock: only the restore could change them.
    const std::string BootArea = testkit::ReadHead(Loop.Path(), 1024);

    const TCliResult Restore = RunAsNobody({"restore", "--yes", Loop.Path(), Dir.File("other.zrs")});
    // Read before the unmount, while the file system still holds the device.
    const std::string BootAreaAfter = testkit::ReadHead(Loop.Path(), 1024);
    umount(Dir.File("mnt").c_str());
    EXPECT_EQ(Restore.ExitCode, 1);
    EXPECT_NE(Restore.Err.find("Не удалось открыть диск для записи...\n"
                               "Диск занят: он смонтирован или открыт другой программой (Device or resource busy)"),
              std::string::npos)
        << Restore.Err;
    // Equal boot areas show that the refused restore wrote nothing there.
    EXPECT_TRUE(BootAreaAfter == BootArea) << "the mounted card was written";
}

TEST_F(CliUdisks, RefusalsAreLoggedInWordsAndNothingIsWritten) {
    const struct {
        TUdisksRig::TPolkitRule Rule;
        const char* Reason;
    } Cases[] = {
        {TUdisksRig::RefuseNobody, "polkit не разрешает"},
        // No rule: polkit wants a password, and no agent runs to ask it.
        {TUdisksRig::NoRule, "нужен пароль, но нет агента polkit, который его спросит"},
    };
    for (const auto& C : Cases) {
        // Each case starts its own rig with the case's polkit rule and attaches its own loop
        // device.
        TUdisksRig Rig({.Rule = C.Rule});
        RIG_OR_SKIP(Rig);
        TLoopDevice Loop(Card);
        ZORSD_LOOP_OR_SKIP(Loop);
        ASSERT_TRUE(Rig.WaitForBlockSize(Loop.Path(), std::filesystem::file_size(Card))) << Rig.Logs();
        // The loop device is backed by the image file, so any write through it would change these
        // bytes.
        const std::string Before = ReadWholeFile(Card);

        const TCliResult Scan = RunAsNobody({"scan", Loop.Path()});
        EXPECT_EQ(Scan.ExitCode, 1);
        // The scan must name read rights and the restore write rights, each followed by the rule's
        // reason in words.
        EXPECT_NE(Scan.Err.find(std::string("Не удалось открыть диск для чтения...\n"
                                            "Причина: Нет прав на чтение карты: ") +
                                C.Reason),
                  std::string::npos)
            << Scan.Err;

        const TCliResult Restore = RunAsNobody({"restore", "--yes", Loop.Path(), Dir.File("other.zrs")});
        EXPECT_EQ(Restore.ExitCode, 1);
        EXPECT_NE(Restore.Err.find(std::string("Не удалось открыть диск для записи...\n"
                                               "Причина: Нет прав на запись карты: ") +
                                   C.Reason),
                  std::string::npos)
            << Restore.Err;
        EXPECT_TRUE(ReadWholeFile(Card) == Before) << "the card was written";
    }
}

// Processes of the user Uid named Name (zombies, which have ended, aside).
int ProcessesOf(uid_t Uid, const std::string& Name) {
    int Count = 0;
    std::error_code Ec;
    // The error_code form leaves the loop empty instead of throwing if /proc cannot be listed.
    for (const auto& Entry : std::filesystem::directory_iterator("/proc", Ec)) {
        struct stat St {};
        const std::string Stat = ReadWholeFile(Entry.path().string() + "/stat");
        // The state is the field after the last ") ", because the command name in parentheses may
        // itself hold spaces and parentheses.
        const size_t State = Stat.rfind(") ");
        // The owner of /proc/<pid> gives the process's user, and comm ends with a newline. A state
        // of "Z" marks a zombie, which is not counted.
        if (ReadWholeFile(Entry.path().string() + "/comm") == Name + "\n" && stat(Entry.path().c_str(), &St) == 0 &&
            St.st_uid == Uid && State != std::string::npos && Stat.compare(State + 2, 1, "Z") != 0)
            ++Count;
    }
    return Count;
}

// An agent ends on its own after its program: waits up to 10 s for that.
bool NoAgentLeft(uid_t Uid) {
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The agent is counted by its process name, and the count is polled every 20 ms.
    while (ProcessesOf(Uid, "pkttyagent") > 0) {
        if (std::chrono::steady_clock::now() > Deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// How often Text holds Part.
int CountOf(const std::string& Text, const std::string& Part) {
    int Count = 0;
    // Each search resumes after the end of the previous match, so overlapping matches count once.
    for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + Part.size())) ++Count;
    return Count;
}

// The CLI on a terminal as User, its password questions answered with Answers,
// polkit's password helper reporting to the rig's bus.
TCliResult RunAsUserOnTerminal(const TUdisksRig& Rig, const testkit::TPasswordUser& User,
                               const std::vector<std::string>& Args, const std::vector<std::string>& Answers,
                               const std::string& Dir) {
    const pid_t Pid = fork();
    // In the child, the rig's bus is first made visible to setuid helpers. Then the supplementary
    // groups and the group are dropped before the user, because after setuid the process could no
    // longer change its group.
    if (Pid == 0) {
        if (!Rig.ShowBusToSetuidHelpers() || setgroups(0, nullptr) != 0 || setgid(User.Gid()) != 0 ||
            setuid(User.Uid()) != 0)
            _exit(3);
        // Only Out and the exit status are passed back, so the tests look for prompts and messages
        // in Out.
        const TCliResult R = testkit::RunCliAnswering(Args, "Password:", Answers, {}, 60000);
        testkit::WriteWholeFile(Dir + "/user.out", R.Out);
        testkit::WriteWholeFile(Dir + "/user.status", std::to_string(R.ExitCode));
        // _exit ends the forked copy of the test process without running exit handlers or further
        // tests.
        _exit(0);
    }
    TCliResult Result;
    Result.ExitCode = testkit::WaitForCli(Pid);
    if (Result.ExitCode != 0) return Result; // 3: could not become the user
    Result.Out = ReadWholeFile(Dir + "/user.out");
    // As in RunAsNobody, the leading "0" parses an empty status as 0.
    Result.ExitCode = std::stoi("0" + ReadWholeFile(Dir + "/user.status"));
    return Result;
}

// A user whom polkit asks for the password: the CLI on a terminal starts its
// text agent, the question is answered there, once per command: a scan, a
// backup, an export of seven recordings (each read opens the card) and a
// restore (its exclusive write and its read-back) each ask one question.
TEST_F(CliUdisks, OnATerminalThePasswordIsAskedOncePerCommand) {
    testkit::TPasswordUser User;
    if (!User.Valid()) ZORSD_MACHINE_SKIP() << "useradd and chpasswd make a user with a password (root)";
    TUdisksRig Rig({.Rule = TUdisksRig::AskPassword, .User = User.Name});
    RIG_OR_SKIP(Rig);
    testkit::TCardBuilder Seven(8);
    // Seven recordings in slots 1–7 on an 8-cylinder card. The export reads each of them, yet must
    // ask for the password only once.
    for (uint32_t Slot = 1; Slot <= 7; ++Slot) Seven.Recording(Slot);
    const std::string SevenCard = Seven.FileSystemTable({{1, 3}, {5, 6}}).Write(Dir.File("seven.img"));
    TLoopDevice Loop(SevenCard);
    ZORSD_LOOP_OR_SKIP(Loop);
    ASSERT_TRUE(Rig.WaitForBlockSize(Loop.Path(), std::filesystem::file_size(SevenCard))) << Rig.Logs();
    // other.zrs is written again as root before the restore below uses it.
    ASSERT_EQ(RunCli({"backup", Other, Dir.File("other.zrs")}).ExitCode, 0);
    // The password is typed, followed by Enter.
    const std::string Right = std::string(testkit::TPasswordUser::Password) + "\n";

    const TCliResult Scan = RunAsUserOnTerminal(Rig, User, {"scan", Loop.Path()}, {Right}, Dir.Path());
    EXPECT_EQ(Scan.ExitCode, 0) << Scan.Out << Rig.Logs();
    EXPECT_EQ(CountOf(Scan.Out, "Password:"), 1) << Scan.Out;
    // All seven captions are printed only if the scan read the card after the one answer.
    EXPECT_EQ(CountOf(Scan.Out, "Разговор"), 7) << Scan.Out;

    const TCliResult Export =
        RunAsUserOnTerminal(Rig, User, {"export", Loop.Path(), "--out", Dir.File("wav")}, {Right}, Dir.Path());
    EXPECT_EQ(Export.ExitCode, 0) << Export.Out;
    EXPECT_EQ(CountOf(Export.Out, "Password:"), 1) << Export.Out;
    EXPECT_EQ(FolderFiles(Dir.File("wav")).size(), 7u);

    const TCliResult Backup =
        RunAsUserOnTerminal(Rig, User, {"backup", Loop.Path(), Dir.File("loop.zrs")}, {Right}, Dir.Path());
    EXPECT_EQ(Backup.ExitCode, 0) << Backup.Out;
    EXPECT_EQ(CountOf(Backup.Out, "Password:"), 1) << Backup.Out;

    const TCliResult Restore =
        RunAsUserOnTerminal(Rig, User, {"restore", "--yes", Loop.Path(), Dir.File("other.zrs")}, {Right}, Dir.Path());
    EXPECT_EQ(Restore.ExitCode, 0) << Restore.Out;
    EXPECT_EQ(CountOf(Restore.Out, "Password:"), 1) << Restore.Out;
    ASSERT_EQ(RunCli({"backup", Loop.Path(), Dir.File("after.zrs")}).ExitCode, 0);
    EXPECT_TRUE(ReadWholeFile(Dir.File("after.zrs")) == ReadWholeFile(Dir.File("other.zrs"))) << "not restored";
    // Every command's agent must have ended within the 10 seconds that NoAgentLeft waits.
    EXPECT_TRUE(NoAgentLeft(User.Uid())) << "the text agent outlived the program";
}

// A wrong or empty password and Ctrl+C refuse the card; nothing is read or
// written, the reason is said on the terminal, and no agent stays behind.
TEST_F(CliUdisks, AWrongEmptyOrCancelledPasswordRefusesTheCard) {
    testkit::TPasswordUser User;
    if (!User.Valid()) ZORSD_MACHINE_SKIP() << "useradd and chpasswd make a user with a password (root)";
    TUdisksRig Rig({.Rule = TUdisksRig::AskPassword, .User = User.Name});
    RIG_OR_SKIP(Rig);
    TLoopDevice Loop(Card);
    ZORSD_LOOP_OR_SKIP(Loop);
    ASSERT_TRUE(Rig.WaitForBlockSize(Loop.Path(), std::filesystem::file_size(Card))) << Rig.Logs();
    const std::string Before = ReadWholeFile(Card);
    const struct {
        const char* Name;
        std::string Answer;
        int ExitCode;
        const char* Said;
    } Cases[] = {
        {"wrong", "not-the-password\n", 1, "Нет прав на чтение карты: "},
        {"empty", "\n", 1, "Нет прав на чтение карты: "},
        // Ctrl+C ends the program (130), or, where the program takes Ctrl+C as
        // a request to stop, the agent's end refuses the card (1).
        {"Ctrl+C", "\x03", 130, ""},
    };
    // Each case gives the same answer to a scan and to a restore. An exit code of 1 is accepted
    // besides the case's own code, as the Ctrl+C note allows.
    for (const auto& C : Cases) {
        const TCliResult Scan = RunAsUserOnTerminal(Rig, User, {"scan", Loop.Path()}, {C.Answer}, Dir.Path());
        EXPECT_TRUE(Scan.ExitCode == C.ExitCode || Scan.ExitCode == 1) << C.Name << ": " << Scan.Out;
        EXPECT_GE(CountOf(Scan.Out, "Password:"), 1) << C.Name << ": " << Scan.Out;
        // For Ctrl+C, Said is empty and find returns 0, so no message is required.
        EXPECT_NE(Scan.Out.find(C.Said), std::string::npos) << C.Name << ": " << Scan.Out;
        // No caption in the output means no recording was read.
        EXPECT_EQ(Scan.Out.find("Разговор"), std::string::npos) << C.Name << ": " << Scan.Out;
        const TCliResult Restore = RunAsUserOnTerminal(
            Rig, User, {"restore", "--yes", Loop.Path(), Dir.File("other.zrs")}, {C.Answer}, Dir.Path());
        EXPECT_TRUE(Restore.ExitCode == C.ExitCode || Restore.ExitCode == 1) << C.Name << ": " << Restore.Out;
        EXPECT_TRUE(ReadWholeFile(Card) == Before) << C.Name << ": the card was written";
        EXPECT_TRUE(NoAgentLeft(User.Uid())) << C.Name << ": the text agent outlived the program";
    }
}

// Readers and the restore keep apart for an ordinary user too: the lock is
// taken on the descriptor udisks2 gives, and it meets root's lock on the node.
TEST_F(CliUdisks, ARestoreHoldingTheCardKeepsAnOrdinaryUsersBackupOut) {
    TUdisksRig Rig({});
    RIG_OR_SKIP(Rig);
    TLoopDevice Loop(Card);
    ZORSD_LOOP_OR_SKIP(Loop);
    ASSERT_TRUE(Rig.WaitForBlockSize(Loop.Path(), std::filesystem::file_size(Card))) << Rig.Logs();
    // CardBusyText(Shared) is the text a reader gets while the card is held for writing, checked
    // on backups. CardBusyText(Exclusive) is what a restore gets while a reader holds the card.
    const std::string WritingText = CardBusyText(TCardLock::Shared), ReadingText = CardBusyText(TCardLock::Exclusive);
    {
        // Root's exclusive lock on the node itself must keep out nobody's backup, which reaches
        // the card through a descriptor from udisks2.
        const TCardLock RootsRestore(Loop.Path(), TCardLock::Exclusive); // root opens the node itself
        ASSERT_FALSE(RootsRestore.Busy());
        const TCliResult Backup = RunAsNobody({"backup", Loop.Path(), Dir.File("held.zrs")});
        EXPECT_EQ(Backup.ExitCode, 1) << Backup.Err;
        EXPECT_NE(Backup.Err.find(WritingText), std::string::npos) << Backup.Err;
    }
    // Run as nobody, the locks below are also taken through udisks2.
    testkit::AsUnprivileged([&] {
        {
            const TCardLock Restore(Loop.Path(), TCardLock::Exclusive); // through udisks2
            ASSERT_FALSE(Restore.Busy());
            const TCliResult Backup = RunCli({"backup", Loop.Path(), Dir.File("held.zrs")});
            EXPECT_EQ(Backup.ExitCode, 1) << Backup.Err;
            EXPECT_NE(Backup.Err.find(WritingText), std::string::npos) << Backup.Err;
            // A second lock taken by the same process on the same device is also refused while the
            // exclusive one is held.
            const TCardLock Reader(Loop.Path(), TCardLock::Shared); // the same process waits as well
            EXPECT_TRUE(Reader.Busy());
        }
        {
            // The inner scopes release each lock before the next step. With only a shared reader
            // held, the restore must be refused with the reading text.
            const TCardLock Reader(Loop.Path(), TCardLock::Shared);
            ASSERT_FALSE(Reader.Busy());
            const TCliResult Restore = RunCli({"restore", "--yes", Loop.Path(), Dir.File("other.zrs")});
            EXPECT_EQ(Restore.ExitCode, 1) << Restore.Err;
            EXPECT_NE(Restore.Err.find(ReadingText), std::string::npos) << Restore.Err;
        }
        // Once every lock is released, a backup succeeds.
        const TCliResult Backup = RunCli({"backup", Loop.Path(), Dir.File("free.zrs")});
        EXPECT_EQ(Backup.ExitCode, 0) << Backup.Err;
    });
    // Compares the first 512 bytes of the card with those of other.zrs; equal bytes are reported
    // as a card written by the refused restore.
    EXPECT_TRUE(ReadWholeFile(Card).substr(0, 512) != ReadWholeFile(Dir.File("other.zrs")).substr(0, 512))
        << "the refused restore wrote the card";
}

TEST_F(CliUdisks, WithoutTheDaemonTheDirectOpensReasonStays) {
    TLoopDevice Loop(Card);
    ZORSD_LOOP_OR_SKIP(Loop);
    // Each check expects nobody's scan to fail with the direct open's Permission denied, not with
    // a reason from udisks2.
    const auto Check = [&](const char* Setting) {
        const TCliResult Scan = RunAsNobody({"scan", Loop.Path()});
        EXPECT_EQ(Scan.ExitCode, 1) << Setting;
        EXPECT_NE(Scan.Err.find("Не удалось открыть диск для чтения...\nПричина: Permission denied\n"),
                  std::string::npos)
            << Setting << ": " << Scan.Err;
    };
    {
        // A bus without udisks2 (and without activation, which would start it).
        TUdisksRig Rig({.Udev = false, .Udisks = false, .Polkit = false});
        RIG_OR_SKIP(Rig);
        Check("a bus without udisks2");
    }
    // A system bus address whose socket does not exist; the processes started by RunAsNobody
    // inherit it.
    setenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + Dir.File("no-bus")).c_str(), 1);
    Check("no system bus");
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

// zorsd-cli drives --watch as a process of its own, stopped by its PID.
class TWatch {
public:
    explicit TWatch(const std::string& OutPath) : FOut(OutPath) {
        // The watch writes each list to OutPath as one JSON line, and its errors to OutPath.err.
        FPid = testkit::StartCli({"drives", "--watch", "--all", "--json"}, OutPath, OutPath + ".err");
    }
    ~TWatch() {
        // Stop sets FPid to -1, so the destructor signals only a watch that is still running.
        if (FPid > 0) Stop();
    }
    // SIGTERM, then the exit status (128 + signal when it was killed).
    int Stop() {
        kill(FPid, SIGTERM);
        const int Status = testkit::WaitForCli(FPid);
        // Reset so that neither a later Stop nor the destructor signals a PID that may have been
        // reused.
        FPid = -1;
        return Status;
    }
    std::vector<std::string> Lists() const {
        std::string Text = ReadWholeFile(FOut);
        // Everything after the last newline is dropped, and with no newline at all the whole text
        // goes, so only finished lists are returned.
        Text.erase(Text.rfind('\n') == std::string::npos ? 0 : Text.rfind('\n') + 1); // a line being written
        std::vector<std::string> Lines;
        std::istringstream In(Text);
        std::string Line;
        while (std::getline(In, Line)) Lines.push_back(Line);
        return Lines;
    }
    // Waits until a printed list satisfies Wanted; false after 30 s.
    template <typename TWanted>
    bool WaitFor(TWanted Wanted) const {
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < Deadline) {
            const auto Lines = Lists();
            // At least one finished list is needed; the lists are polled every 20 ms.
            if (!Lines.empty() && Wanted(Lines)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    bool Running() const { return FPid > 0; }

private:
    std::string FOut;
    pid_t FPid = -1;
};

TEST(CliDrivesWatch, FollowsALoopDeviceAttachedAndDetached) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "the disk services and loop devices need root";
    TempDir Dir;
    testkit::WriteWholeFile(Dir.File("disk.img"), std::string(1 << 20, 'z'));
    const struct {
        const char* Source;
        TUdisksRig::TParts Parts;
    } Cases[] = {
        {"udisks2", {.Polkit = false}},
        {"udev", {.Udisks = false, .Polkit = false}},
    };
    for (const auto& C : Cases) {
        TUdisksRig Rig(C.Parts);
        RIG_OR_SKIP(Rig);
        TWatch Watch(Dir.File(std::string("watch-") + C.Source));
        ASSERT_TRUE(Watch.Running());
        // Any first list shows that the watch is printing before a loop device is attached.
        ASSERT_TRUE(Watch.WaitFor([](const auto&) { return true; })) << C.Source << ": no first list";

        std::string Name;
        {
            TLoopDevice Loop(Dir.File("disk.img"));
            ZORSD_LOOP_OR_SKIP(Loop);
            // substr(5) drops "/dev/", so /dev/loop0 matches "name":"loop0".
            Name = "\"name\":\"" + Loop.Path().substr(5) + "\"";
            EXPECT_TRUE(Watch.WaitFor([&](const auto& L) { return L.back().find(Name) != std::string::npos; }))
                << C.Source << ": the attached " << Loop.Path() << " was not listed";
            // udisks2 has no drive for a loop device: the sysfs kind stands.
            const std::string Entry = "\"text\":\"" + Loop.Path().substr(5) + ":   FIXED\"";
            EXPECT_NE(Watch.Lists().back().find(Entry), std::string::npos) << C.Source << ": " << Watch.Lists().back();
        }
        EXPECT_TRUE(Watch.WaitFor([&](const auto& L) {
            // At least three lists: the first one, one with the loop device, and one after it was
            // detached.
            return L.size() >= 3 && L.back().find(Name) == std::string::npos;
        })) << C.Source
            << ": the detached loop device stayed listed";
        // SIGTERM must end the watch with status 0, not 128 + 15.
        EXPECT_EQ(Watch.Stop(), 0) << C.Source;
        const auto Lists = Watch.Lists();
        ASSERT_GE(Lists.size(), 3u);
        // The first list, printed before the attach, must not hold the device.
        EXPECT_EQ(Lists.front().find(Name), std::string::npos) << C.Source;
    }
}

// udisks2 stopped (an update, a crash) and started again: the watch keeps
// following loop devices through udev meanwhile, and through udisks2 after.
TEST(CliDrivesWatch, FollowsDrivesWhileUdisksIsAwayAndAfterItsReturn) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "the disk services and loop devices need root";
    TempDir Dir;
    testkit::WriteWholeFile(Dir.File("disk.img"), std::string(1 << 20, 'z'));
    TUdisksRig Rig({.Polkit = false});
    RIG_OR_SKIP(Rig);
    TWatch Watch(Dir.File("watch"));
    ASSERT_TRUE(Watch.Running());
    ASSERT_TRUE(Watch.WaitFor([](const auto&) { return true; })) << "no first list";
    const auto Follows = [&](const char* When) {
        std::string Name;
        {
            TLoopDevice Loop(Dir.File("disk.img"));
            ZORSD_LOOP_OR_SKIP(Loop);
            Name = "\"name\":\"" + Loop.Path().substr(5) + "\"";
            EXPECT_TRUE(Watch.WaitFor([&](const auto& L) { return L.back().find(Name) != std::string::npos; }))
                << When << ": the attached " << Loop.Path() << " was not listed";
        }
        EXPECT_TRUE(Watch.WaitFor([&](const auto& L) { return L.back().find(Name) == std::string::npos; }))
            << When << ": the detached loop device stayed listed";
    };
    // With udisks2 stopped, the watch must see the loop device through udev. After StartUdisks it
    // must follow it again.
    Rig.StopUdisks();
    Follows("udisks2 away");
    ASSERT_TRUE(Rig.StartUdisks()) << Rig.Logs();
    Follows("udisks2 back");
    EXPECT_EQ(Watch.Stop(), 0);
}

} // namespace
} // namespace zorsd
