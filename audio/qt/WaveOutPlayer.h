// TWaveOutPlayer: the play panel's player over winmm's waveOut, for Windows.
// Open reads the whole WAV file into memory (the file may be replaced while it
// stays open); Play hands the samples from the start position to the wave
// device in one block. Positions are in ms: the start position plus the
// device's played samples; playback ends when the device has returned the block.
// Output that stops taking samples for good (under Wine: the sound server gone)
// never returns it: a position that stands still for seconds while playing
// stops the playback where it was, with the error text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/Player.h"

namespace zorsd {

class TWaveOutPlayer : public TPlayer {
public:
    TWaveOutPlayer();
    ~TWaveOutPlayer() override;
    TWaveOutPlayer(const TWaveOutPlayer&) = delete;
    TWaveOutPlayer& operator=(const TWaveOutPlayer&) = delete;

    void SetFileName(const std::string& Name) override;
    std::string FileName() const override;
    void SetTimeFormatMilliseconds() override;
    bool Open(std::string& ErrorText) override;
    void Close() override;
    bool IsOpen() const override;
    int Length() const override;
    int Position() const override;
    TPlayerMode Mode() const override;
    void SetStartPosition(int Ms) override;
    void Play() override;
    void Stop() override;
    void Seek(int Ms) override;
    std::string ErrorText() const override;

private:
    struct TDevice; // the open wave device and its block (windows.h stays out of this header)

    unsigned HaltDevice(); // the device's answer to the reset, 0 when fine
    void CheckEnd() const; // turns a finished or lost playback into stopped
    bool OutputStalled() const;
    int PlayedMs() const;
    int ClampMs(int Ms) const;

    std::string FFileName;
    bool FOpen = false;
    std::vector<uint8_t> FPcm;
    uint32_t FSampleRate = 0;
    uint16_t FChannels = 0;
    uint16_t FBitsPerSample = 0;
    int FLengthMs = 0;
    int FStartMs = -1;    // start position for the next play; -1: none set
    int FPlayStartMs = 0; // where the running playback started
    int FPositionMs = 0;  // position while not playing
    bool FPlaying = false;
    std::string FError;
    std::unique_ptr<TDevice> FDevice;
};

} // namespace zorsd
