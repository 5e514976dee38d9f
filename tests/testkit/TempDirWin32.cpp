#include "tests/testkit/TempDir.h"

namespace zorsd::testkit {

// Windows has no root; the tests that need one (loop devices, other users) are POSIX ones.
bool RunningAsRoot() { return false; }

} // namespace zorsd::testkit
