/*
 * Builds the Qt Multimedia player, with no parent object, as the system player.
 */
#include "audio/qt/SystemPlayer.h"

#include "audio/qt/MediaPlayer.h"

namespace zorsd {

std::unique_ptr<TPlayer> MakeSystemPlayer() { return std::make_unique<TMediaPlayer>(nullptr); }

} // namespace zorsd
