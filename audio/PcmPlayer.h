// TPcmPlayer: what every play-panel player does the same way, whatever sound
// output it drives. Open reads the whole WAV file into memory (the file may be
// replaced while it stays open); positions are in ms: where the running
// playback started plus the time the output has played; a playback that ended
// or whose output went away turns into stopped, at the length or where it was.
// A player for one system's output fills in the five hooks below.
#pragma once

#include <string>

#include "audio/Player.h"
#include "audio/WavRead.h"

namespace zorsd {

class TPcmPlayer : public TPlayer {
public:
    void SetFileName(const std::string& Name) override { FFileName = Name; }
    std::string FileName() const override { return FFileName; }
    void SetTimeFormatMilliseconds() override {} // positions are always milliseconds here
    bool Open(std::string& ErrorText) override;
    void Close() override;
    bool IsOpen() const override { return FOpen; }
    int Length() const override { return FOpen ? FLengthMs : 0; }
    int Position() const override;
    TPlayerMode Mode() const override;
    void SetStartPosition(int Ms) override { FStartMs = Ms; }
    void Play() override;
    void Stop() override;
    void Seek(int Ms) override;
    std::string ErrorText() const override { return FError; }

protected:
    enum class TOutputState { Running, Ended, Lost };

    // False with the reason when the system has no sound output at all.
    virtual bool OutputAvailable(std::string& Why) const = 0;
    // Starts the output at sample byte Offset of Pcm(); false with the reason.
    virtual bool StartOutput(size_t Offset, std::string& Why) = 0;
    // Releases the output; nothing when none runs. Derived destructors call it.
    virtual void HaltOutput() = 0;
    // Ms the running output has played since it started.
    virtual int PlayedMs() const = 0;
    // Whether the running output has played everything (Ended) or gone away
    // (Lost: Why says so, and the output may already be released).
    virtual TOutputState PollOutput(std::string& Why) const = 0;

    const TWavPcm& Pcm() const { return FWav; }
    int LengthMs() const { return FLengthMs; }
    int PlayStartMs() const { return FPlayStartMs; }
    size_t FrameBytes() const { return size_t{FWav.Channels} * (FWav.BitsPerSample / 8u); }

private:
    void CheckEnd() const; // turns an ended or lost playback into stopped
    int ClampMs(int Ms) const;

    std::string FFileName;
    bool FOpen = false;
    TWavPcm FWav;
    int FLengthMs = 0;
    int FStartMs = -1;    // start position for the next play; -1: none set
    int FPlayStartMs = 0; // where the running playback started
    int FPositionMs = 0;  // position while not playing
    bool FPlaying = false;
    std::string FError;
};

} // namespace zorsd
