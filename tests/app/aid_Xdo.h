// xdotool from a Qt test on the real window: the event loop keeps running
// while the tool sends its events, so the window handles them as they come.
#pragma once

#include <QStringList>

namespace zorsd::testaid {

// True when xdotool ran with Arguments and exited 0.
bool Xdo(const QStringList& Arguments);

} // namespace zorsd::testaid
