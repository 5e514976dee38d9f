// The drive monitor with the real parts: udisks2's signals, udev's events, or
// the kernel's own when no udevd runs. A loop device attached and detached
// makes its descriptor readable each time.
#include "card/DriveMonitor.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <string>

#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/LoopDevice.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/UdisksRig.h"

namespace zorsd {
namespace {

using testkit::TUdisksRig;

// Waits up to 30 s for a reported change and takes it.
bool ChangeReported(TDriveMonitor& Monitor) {
    pollfd Fd{Monitor.ChangeDescriptor(), POLLIN, 0};
    if (poll(&Fd, 1, 30000) != 1) return false;
    Monitor.Acknowledge();
    return true;
}

TEST(DriveMonitor, ReportsALoopDeviceAttachedAndDetachedFromEachSource) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "the disk services and loop devices need root";
    testkit::TempDir Dir;
    testkit::WriteWholeFile(Dir.File("disk.img"), std::string(1 << 20, 'm'));
    const struct {
        const char* Source;
        TUdisksRig::TParts Parts;
    } Cases[] = {
        {"udisks2", {.Polkit = false}},
        {"udev", {.Udisks = false, .Polkit = false}},
        {"udev", {.Udev = false, .Udisks = false, .Polkit = false}}, // the kernel's events
    };
    for (const auto& C : Cases) {
        TUdisksRig Rig(C.Parts);
        if (!Rig.Missing().empty()) ZORSD_MACHINE_SKIP() << "udisks2 cannot run here: " << Rig.Missing();
        TDriveMonitor Monitor;
        ASSERT_EQ(Monitor.Source(), C.Source);
        ASSERT_GE(Monitor.ChangeDescriptor(), 0);
        {
            testkit::TLoopDevice Loop(Dir.File("disk.img"));
            ZORSD_LOOP_OR_SKIP(Loop);
            EXPECT_TRUE(ChangeReported(Monitor)) << C.Source << ": attach of " << Loop.Path();
        }
        EXPECT_TRUE(ChangeReported(Monitor)) << C.Source << ": detach";
    }
}

// udisks2 stopping (an update, a crash) must not blind the list: udev's events
// stand in until the daemon is back, and its signals count again after that.
TEST(DriveMonitor, FollowsDrivesWhileUdisksIsAwayAndAfterItCameBack) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "the disk services and loop devices need root";
    testkit::TempDir Dir;
    testkit::WriteWholeFile(Dir.File("disk.img"), std::string(1 << 20, 'm'));
    TUdisksRig Rig({.Polkit = false});
    if (!Rig.Missing().empty()) ZORSD_MACHINE_SKIP() << "udisks2 cannot run here: " << Rig.Missing();
    TDriveMonitor Monitor;
    ASSERT_EQ(Monitor.Source(), "udisks2");

    Rig.StopUdisks();
    EXPECT_TRUE(ChangeReported(Monitor)) << "udisks2 leaving the bus";
    {
        testkit::TLoopDevice Loop(Dir.File("disk.img"));
        ZORSD_LOOP_OR_SKIP(Loop);
        EXPECT_TRUE(ChangeReported(Monitor)) << "attach of " << Loop.Path() << " while udisks2 is away";
    }
    EXPECT_TRUE(ChangeReported(Monitor)) << "detach while udisks2 is away";

    ASSERT_TRUE(Rig.StartUdisks()) << Rig.Logs();
    EXPECT_TRUE(ChangeReported(Monitor)) << "udisks2 back on the bus";
    {
        testkit::TLoopDevice Loop(Dir.File("disk.img"));
        ZORSD_LOOP_OR_SKIP(Loop);
        EXPECT_TRUE(ChangeReported(Monitor)) << "attach of " << Loop.Path() << " after udisks2 came back";
    }
    EXPECT_TRUE(ChangeReported(Monitor)) << "detach after udisks2 came back";
}

} // namespace
} // namespace zorsd
