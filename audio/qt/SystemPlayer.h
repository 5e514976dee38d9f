// The system's own media player for the play panel: TMediaPlayer over Qt
// Multimedia (PulseAudio, PipeWire) on Linux, TWaveOutPlayer over winmm on
// Windows, whose Qt has no multimedia module.
#pragma once

#include <memory>

#include "audio/Player.h"

namespace zorsd {

std::unique_ptr<TPlayer> MakeSystemPlayer();

} // namespace zorsd
