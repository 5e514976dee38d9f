// TWaveOutPlayer: the play panel's player over winmm's waveOut, for Windows.
// Play hands the samples from the start position to the wave device in one
// block. The position is the start position plus the device's played samples;
// playback ends when the device has returned the block. Output that stops
// taking samples for good (under Wine: the sound server gone) never returns
// it: a position that stands still for seconds while playing stops the
// playback where it was, with the error text.
#pragma once

#include <memory>

#include "audio/PcmPlayer.h"

namespace zorsd {

class TWaveOutPlayer : public TPcmPlayer {
public:
    TWaveOutPlayer();
    ~TWaveOutPlayer() override;
    TWaveOutPlayer(const TWaveOutPlayer&) = delete;
    TWaveOutPlayer& operator=(const TWaveOutPlayer&) = delete;

protected:
    bool OutputAvailable(std::string& Why) const override;
    bool StartOutput(size_t Offset, std::string& Why) override;
    void HaltOutput() override;
    int PlayedMs() const override;
    TOutputState PollOutput(std::string& Why) const override;

private:
    struct TDevice; // the open wave device and its block (windows.h stays out of this header)

    unsigned HaltDevice(); // the device's answer to the reset, 0 when fine
    bool OutputStalled() const;

    std::unique_ptr<TDevice> FDevice;
};

} // namespace zorsd
