/*
 * Root here means an effective user ID of 0.
 */
#include "tests/testkit/TempDir.h"

#include <unistd.h>

namespace zorsd::testkit {

bool RunningAsRoot() { return geteuid() == 0; }

} // namespace zorsd::testkit
