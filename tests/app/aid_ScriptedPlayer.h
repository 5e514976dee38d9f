// TScriptedPlayer: a TPlayer whose clock the test moves by hand. Playing
// advances the position only through Advance(); reaching the length stops it
// there, as a real player does at the natural end. Every operation is logged.
#pragma once

#include <string>
#include <vector>

#include "audio/Player.h"

namespace zorsd::testaid {

class TScriptedPlayer : public TPlayer {
public:
    // --- what the test scripts
    int LengthOverride = -1; // ms; -1: from the WAV file (data bytes / 16)
    bool FailOpen = false;   // Open fails with OpenErrorText
    std::string OpenErrorText = "Указанное устройство не открыто или не распознано MCI.";
    bool FailPlay = false; // Play leaves the player stopped with PlayErrorText
    std::string PlayErrorText = "Нет устройства вывода звука";

    // Moves the clock: a playing player advances, stopping at the length.
    void Advance(int Ms);
    // The sound output goes away mid-play: stopped where it was, with a reason.
    void LoseOutput(const std::string& Why) {
        FPlaying = false;
        FError = Why;
    }
    // Operations in order, e.g. "open", "close", "play 5000", "stop", "seek 0".
    std::vector<std::string> Calls;
    int Count(const std::string& Call) const; // calls equal to Call or starting with Call + " "
    void ClearCalls() { Calls.clear(); }

    // --- TPlayer
    void SetFileName(const std::string& Name) override { FFileName = Name; }
    std::string FileName() const override { return FFileName; }
    void SetTimeFormatMilliseconds() override { Calls.push_back("timeformat ms"); }
    bool Open(std::string& ErrorText) override;
    void Close() override;
    bool IsOpen() const override { return FOpen; }
    int Length() const override { return FOpen ? FLength : 0; }
    int Position() const override { return FPosition; }
    TPlayerMode Mode() const override;
    void SetStartPosition(int Ms) override;
    void Play() override;
    void Stop() override;
    void Seek(int Ms) override;
    std::string ErrorText() const override { return FError; }

private:
    std::string FFileName;
    bool FOpen = false;
    bool FPlaying = false;
    int FLength = 0;
    int FPosition = 0;
    int FStart = -1; // -1: no start position set
    std::string FError;
};

} // namespace zorsd::testaid
