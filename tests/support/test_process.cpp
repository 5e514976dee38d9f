// Running another program: exit status, arguments passed as they are (no
// shell splits or expands them), a missing program.
#include "support/Process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TempDir;

TEST(Process, RunsAProgramWithItsArgumentsAsTheyAre) {
    EXPECT_TRUE(RunProgramQuietly({"true"}));
    EXPECT_FALSE(RunProgramQuietly({"false"}));
    EXPECT_FALSE(RunProgramQuietly({"zorsd-no-such-program"}));
    EXPECT_FALSE(RunProgramQuietly({}));

    // One argument with a blank, a quote and a $ arrives as one, unexpanded.
    TempDir Dir;
    const std::string Out = Dir.File("out");
    EXPECT_TRUE(RunProgramQuietly(
        {"sh", "-c", "printf '%s|' \"$@\" > \"$0\"; echo noise; echo noise >&2", Out, "a b", "'q'", "$HOME"}));
    EXPECT_EQ(ReadWholeFile(Out), "a b|'q'|$HOME|");
}
