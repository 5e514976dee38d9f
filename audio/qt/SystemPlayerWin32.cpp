/*
 * Builds the waveOut player as the system player on this build.
 */
#include "audio/qt/SystemPlayer.h"

#include "audio/qt/WaveOutPlayer.h"

namespace zorsd {

std::unique_ptr<TPlayer> MakeSystemPlayer() { return std::make_unique<TWaveOutPlayer>(); }

} // namespace zorsd
