// Permission tests need a user that file modes apply to. As root (CI), the
// body runs in a child process that has dropped to the user "nobody"; its
// failures are reported through the child's exit status.
#pragma once

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/testkit/TempDir.h"

namespace zorsd::testkit {

inline void AsUnprivileged(const std::function<void()>& Body) {
    if (!zorsd::testkit::RunningAsRoot()) {
        Body();
        return;
    }
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const gid_t nogroup = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nogroup) != 0 || setuid(65534) != 0) _exit(3);
        prctl(PR_SET_DUMPABLE, 1); // keeps /proc/self/exe readable after the switch
        Body();
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the unprivileged part ended abnormally";
    EXPECT_NE(WEXITSTATUS(status), 3) << "could not drop to the user nobody";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged part failed (its messages are above)";
}

} // namespace zorsd::testkit
