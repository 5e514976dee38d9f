// Windows has no tmpfs to mount: the small disk is never there, and the tests
// that need a full disk skip as they do on Linux without root.
#include "tests/testkit/SmallTmpfs.h"

namespace zorsd::testkit {

SmallTmpfs::SmallTmpfs(const std::string& Folder, size_t /*Bytes*/) : FFolder(Folder) {}
SmallTmpfs::~SmallTmpfs() = default;
void SmallTmpfs::FillLeaving(size_t /*Leave*/) const {}

} // namespace zorsd::testkit
