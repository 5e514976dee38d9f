// A test that needs something of the machine (root, a loop device, a tmpfs
// mount, a tool) skips with its reason on a developer's machine, and fails
// with the same reason where the machine must provide it: in CI (CI=true) or
// with ZORSD_REQUIRE_MACHINE=1. A skip in CI would test nothing.
//
//   if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "attaching a loop device needs root";
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace zorsd::testkit {

inline bool MachineMustProvide() {
    for (const char* Name : {"CI", "ZORSD_REQUIRE_MACHINE"}) {
        const char* Value = std::getenv(Name);
        if (Value && *Value && std::strcmp(Value, "0") != 0 && std::strcmp(Value, "false") != 0) return true;
    }
    return false;
}

} // namespace zorsd::testkit

// GTEST_SKIP() or, where the machine must provide what is missing, a fatal failure.
#define ZORSD_MACHINE_SKIP()                                                                                           \
    return ::testing::internal::AssertHelper(::zorsd::testkit::MachineMustProvide()                                    \
                                                 ? ::testing::TestPartResult::kFatalFailure                            \
                                                 : ::testing::TestPartResult::kSkip,                                   \
                                             __FILE__, __LINE__, "missing on this machine") = ::testing::Message()
