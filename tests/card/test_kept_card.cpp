// What udisks2 gave an ordinary user for a card is kept: the window thread's
// opens reuse what a worker was given without calling the daemon, never wait
// for a password question, and forgetting the card ends the reuse. The real
// bus, udevd, udisksd and polkitd of this machine are started by the test.
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "card/CardLock.h"
#include "card/Disk.h"
#include "support/Text.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/LoopDevice.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/UdisksRig.h"

namespace zorsd {
namespace {

using testkit::TUdisksRig;

// Sector 0 of the card through OpenVolume, or the reason it could not be read.
std::string FirstSector(const std::string& Path) {
    const TCardLock Lock(Path, TCardLock::Shared);
    if (Lock.Busy()) return "busy";
    const THandle H = OpenVolume(Path, GENERIC_READ);
    if (H == INVALID_HANDLE_VALUE) return "failed: " + SystemErrorText(GetLastError());
    std::string Bytes(512, '\0');
    const bool Read = ReadSector(H, 0, Bytes.data(), 512) == 512;
    CloseVolume(H);
    return Read ? Bytes : "unreadable";
}

// Runs Body on a thread of its own that never asks a person, as the window's.
std::string OnWindowLikeThread(const std::function<std::string()>& Body) {
    std::string Result;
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
        if (pipe(FToParent) != 0 || pipe(FToChild) != 0) return;
        FPid = fork();
        if (FPid == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            Body([this] {
                char Byte = 's';
                (void)!write(FToParent[1], &Byte, 1);
                (void)!read(FToChild[0], &Byte, 1);
            });
            _exit(::testing::Test::HasFailure() ? 1 : 0);
        }
    }
    // Waits until the child asks for a step; false when it ended instead.
    bool WaitForStep() {
        char Byte;
        return read(FToParent[0], &Byte, 1) == 1;
    }
    void Continue() {
        const char Byte = 'c';
        (void)!write(FToChild[1], &Byte, 1);
    }
    int Wait() {
        close(FToParent[1]);
        int Status = 0;
        waitpid(FPid, &Status, 0);
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128;
    }

private:
    int FToParent[2] = {-1, -1}, FToChild[2] = {-1, -1};
    pid_t FPid = -1;
};

class KeptCard : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "the disk services and loop devices need root";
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
    ASSERT_TRUE(Rig.WaitForBlockSize(Loop.Path(), std::filesystem::file_size(Card))) << Rig.Logs();
    const std::string Sector0 = testkit::ReadWholeFile(Card).substr(0, 512);

    TNobodyChild Child([&](const std::function<void()>& Step) {
        // The scan's worker asks udisks2 (the rule grants it).
        std::string Worker;
        std::thread([&] { Worker = FirstSector(Loop.Path()); }).join();
        EXPECT_TRUE(Worker == Sector0) << Worker.substr(0, 80);
        Step(); // the parent stops udisksd
        // A row click on the window thread: the kept descriptor, no daemon needed.
        const std::string Window = OnWindowLikeThread([&] { return FirstSector(Loop.Path()); });
        EXPECT_TRUE(Window == Sector0) << Window.substr(0, 80);
        // Another card chosen: the descriptor goes, and without the daemon the node refuses.
        ForgetOpenedCards("");
        EXPECT_EQ(OnWindowLikeThread([&] { return FirstSector(Loop.Path()); }), "failed: Permission denied");
    });
    ASSERT_TRUE(Child.WaitForStep());
    Rig.StopUdisks();
    Child.Continue();
    EXPECT_EQ(Child.Wait(), 0) << "the part run as nobody failed (its messages are above)";
}

TEST_F(KeptCard, TheWindowThreadNeverWaitsForAPasswordQuestion) {
    TUdisksRig Rig({.Rule = TUdisksRig::AskPassword});
    if (!Rig.Missing().empty()) ZORSD_MACHINE_SKIP() << "udisks2 cannot run here: " << Rig.Missing();
    testkit::TLoopDevice Loop(Card);
    ZORSD_LOOP_OR_SKIP(Loop);
    ASSERT_TRUE(Rig.WaitForBlockSize(Loop.Path(), std::filesystem::file_size(Card))) << Rig.Logs();
    TNobodyChild Child([&](const std::function<void()>&) {
        EXPECT_EQ(OnWindowLikeThread([&] { return FirstSector(Loop.Path()); }),
                  "failed: Нет прав на чтение карты: нужен пароль, а окно спрашивает его только при выборе карты "
                  "(выберите карту в списке ещё раз)");
    });
    EXPECT_EQ(Child.Wait(), 0) << "the part run as nobody failed (its messages are above)";
}

} // namespace
} // namespace zorsd
