// What every platform's CLI runner shares: the check of a rejected command line.
#include "tests/cli/CliRun.h"

#include <gtest/gtest.h>

namespace zorsd::testkit {

void ExpectUsageError(const TCliResult& R, const std::string& Culprit, const std::string& What) {
    EXPECT_EQ(R.ExitCode, 2) << What << ": " << R.Err;
    EXPECT_EQ(R.Out, "") << What;
    const std::string Help = "\nRun with --help for more information.\n";
    const auto FirstEnd = R.Err.find('\n');
    ASSERT_NE(FirstEnd, std::string::npos) << What << ": " << R.Err;
    EXPECT_EQ(R.Err.substr(FirstEnd), Help) << What;
    EXPECT_NE(R.Err.substr(0, FirstEnd).find(Culprit), std::string::npos) << What << ": " << R.Err;
}

} // namespace zorsd::testkit
