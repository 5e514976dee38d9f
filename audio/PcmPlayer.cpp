/*
 * Provides the output-independent half of a WAV player. It holds the file in memory as PCM and
 * keeps positions in milliseconds, leaving the sound device to the five hooks of a derived class.
 * While playing, the position is the playback's start plus PlayedMs. Otherwise it is FPositionMs.
 * Position and Mode first call CheckEnd, so an output that ended or was lost is turned into the
 * stopped state before either value is reported.
 */
#include "audio/PcmPlayer.h"

#include <algorithm>
#include <cstdint>

namespace zorsd {

bool TPcmPlayer::Open(std::string& ErrorText) {
    Close();
    FError.clear();
    TWavPcm Wav;
    // Parsing into a local means a failed read leaves the player closed and empty after the Close
    // above.
    if (!ReadWavPcm(FFileName, Wav, FError) || !OutputAvailable(FError)) {
        ErrorText = FError;
        return false;
    }
    FWav = std::move(Wav);
    FLengthMs = FWav.LengthMs();
    FStartMs = -1;
    FPositionMs = 0;
    FOpen = true;
    return true;
}

void TPcmPlayer::Close() {
    HaltOutput();
    FPlaying = false;
    FOpen = false;
    FWav = TWavPcm{};
    FLengthMs = 0;
    FPositionMs = 0;
    FStartMs = -1;
}

int TPcmPlayer::ClampMs(int Ms) const { return std::clamp(Ms, 0, FLengthMs); }

void TPcmPlayer::CheckEnd() const {
    if (!FPlaying) return;
    // Position and Mode are const but must record the stop, hence the cast.
    auto* Self = const_cast<TPcmPlayer*>(this);
    const int Played = PlayedMs(); // before the poll: a lost output may be released by it
    std::string Why;
    switch (PollOutput(Why)) {
    case TOutputState::Running: return;
    case TOutputState::Ended: Self->FPositionMs = FLengthMs; break;
    case TOutputState::Lost: // stopped where it was
        Self->FPositionMs = ClampMs(FPlayStartMs + Played);
        Self->FError = Why;
        break;
    }
    Self->HaltOutput();
    Self->FPlaying = false;
}

int TPcmPlayer::Position() const {
    CheckEnd();
    if (!FPlaying) return FPositionMs;
    return ClampMs(FPlayStartMs + PlayedMs());
}

TPlayerMode TPcmPlayer::Mode() const {
    if (!FOpen) return TPlayerMode::NotReady;
    CheckEnd();
    return FPlaying ? TPlayerMode::Playing : TPlayerMode::Stopped;
}

void TPcmPlayer::Play() {
    if (!FOpen) return;
    if (FPlaying) Stop();
    // A start position set beforehand is used once, then reset to -1.
    const int From = ClampMs(FStartMs >= 0 ? FStartMs : FPositionMs);
    FStartMs = -1;
    FPositionMs = From;
    if (From >= FLengthMs) return; // nothing left: stopped at the end

    // Frames are computed before multiplying by the frame size, so the offset stays on a frame
    // boundary. For example, 1500 ms at 8000 Hz, 16-bit mono gives 12000 frames * 2 = 24000 bytes;
    // the result is capped at the data size.
    const uint64_t Offset =
        std::min<uint64_t>(uint64_t(From) * FWav.SampleRate / 1000 * FrameBytes(), FWav.Data.size());
    if (!StartOutput(static_cast<size_t>(Offset), FError)) {
        HaltOutput();
        return;
    }
    FError.clear();
    FPlayStartMs = From;
    FPlaying = true;
}

void TPcmPlayer::Stop() {
    if (!FPlaying) return;
    // The position is read before the output is halted, while PlayedMs still counts.
    FPositionMs = Position();
    HaltOutput();
    FPlaying = false;
}

void TPcmPlayer::Seek(int Ms) {
    Stop();
    FPositionMs = ClampMs(Ms);
}

} // namespace zorsd
