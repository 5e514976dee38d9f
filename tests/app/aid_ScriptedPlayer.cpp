/*
 * A player with no audio, whose state is FOpen, FPlaying, FLength, FPosition and a one-shot start
 * position FStart. Open takes the length from the WAV file's size or from LengthOverride. Play
 * starts at FStart when one is set, else at the current position, and only Advance moves the
 * position forward, stopping at the length. Each TPlayer operation appends a text to Calls, which
 * Count matches by prefix.
 */
#include "tests/app/aid_ScriptedPlayer.h"

#include <algorithm>
#include <sys/stat.h>

namespace zorsd::testaid {

namespace {

// Length of a 16-bit mono 8000 Hz WAV of the recorder's layout (46-byte head).
int WavLengthMs(const std::string& Path, bool& Exists) {
    struct stat St {};
    Exists = ::stat(Path.c_str(), &St) == 0 && S_ISREG(St.st_mode);
    if (!Exists || St.st_size <= 46) return 0;
    // 8000 samples a second at 2 bytes each make 16 bytes per millisecond: a 160046-byte file
    // gives (160046 - 46) / 16 = 10000 ms. Files of 46 bytes or less give 0.
    return static_cast<int>((St.st_size - 46) / 16);
}

} // namespace

void TScriptedPlayer::Advance(int Ms) {
    if (!FPlaying) return;
    FPosition = std::min(FPosition + Ms, FLength);
    // With length 10000 and position 9500, Advance(1000) clamps the position to 10000 and stops
    // playing.
    if (FPosition >= FLength) FPlaying = false;
}

int TScriptedPlayer::Count(const std::string& Call) const {
    return static_cast<int>(std::count_if(
        Calls.begin(), Calls.end(), [&](const std::string& C) { return C == Call || C.rfind(Call + " ", 0) == 0; }));
}

bool TScriptedPlayer::Open(std::string& ErrorText) {
    Calls.push_back("open " + FFileName);
    FOpen = false; // an open file is closed first
    FPlaying = false;
    bool Exists = false;
    const int FromFile = WavLengthMs(FFileName, Exists);
    // A LengthOverride of 0 or more lets a missing file open, so a test needs no WAV on disk.
    if (FailOpen || (!Exists && LengthOverride < 0)) {
        FError = FailOpen ? OpenErrorText : "Файл не найден: " + FFileName;
        ErrorText = FError;
        return false;
    }
    FError.clear();
    FOpen = true;
    FPlaying = false;
    FLength = LengthOverride >= 0 ? LengthOverride : FromFile;
    FPosition = 0;
    FStart = -1;
    return true;
}

void TScriptedPlayer::Close() {
    Calls.push_back("close");
    FOpen = false;
    FPlaying = false;
    FPosition = 0;
    FStart = -1;
}

TPlayerMode TScriptedPlayer::Mode() const {
    if (!FOpen) return TPlayerMode::NotReady;
    return FPlaying ? TPlayerMode::Playing : TPlayerMode::Stopped;
}

// Clamped to 0..FLength, and FLength stays 0 until a file opens, so any start set before Open
// becomes 0.
void TScriptedPlayer::SetStartPosition(int Ms) { FStart = std::clamp(Ms, 0, FLength); }

void TScriptedPlayer::Play() {
    const int From = FStart >= 0 ? FStart : FPosition;
    Calls.push_back("play " + std::to_string(From));
    // The start position is consumed even when the player is closed or the play fails.
    FStart = -1;
    if (!FOpen) return;
    if (FailPlay) {
        FError = PlayErrorText;
        return;
    }
    FPosition = From;
    // Playing from the end (From >= FLength) leaves the player stopped.
    FPlaying = FPosition < FLength;
}

void TScriptedPlayer::Stop() {
    Calls.push_back("stop");
    FPlaying = false;
}

void TScriptedPlayer::Seek(int Ms) {
    Calls.push_back("seek " + std::to_string(Ms));
    if (!FOpen) return;
    FPlaying = false;
    FPosition = std::clamp(Ms, 0, FLength);
}

} // namespace zorsd::testaid
