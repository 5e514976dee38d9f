// Windows has no drive watch here yet: the monitor watches nothing (no
// descriptor), so the window keeps its list until "Обновить список дисков"
// and `zorsd-cli drives --watch` says that it cannot watch.
#include "card/DriveMonitor.h"

namespace zorsd {

struct TDriveMonitor::TImpl {
    std::string Source; // nothing is watched
};

TDriveMonitor::TDriveMonitor() : FImpl(std::make_unique<TImpl>()) {}
TDriveMonitor::~TDriveMonitor() = default;
int TDriveMonitor::ChangeDescriptor() const { return -1; }
void TDriveMonitor::Acknowledge() {}
const std::string& TDriveMonitor::Source() const { return FImpl->Source; }

TStopSignals::TStopSignals() = default;
TStopSignals::~TStopSignals() = default;

bool WaitForDriveChange(TDriveMonitor&, const TStopSignals&) { return false; }

} // namespace zorsd
