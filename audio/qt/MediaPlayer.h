// TMediaPlayer: the play panel's player over QAudioSink in pull mode. Open
// reads the whole WAV file into memory, so the file may be replaced while it
// stays open. Positions are in ms: the start position plus the sink's
// processed time; playback ends when all data was taken and that time reached
// the length.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <memory>
#include <string>

#include "audio/Player.h"

class QAudioSink;
class QBuffer;

namespace zorsd {

class TMediaPlayer : public QObject, public TPlayer {
    Q_OBJECT
public:
    explicit TMediaPlayer(QObject* Parent = nullptr);
    ~TMediaPlayer() override;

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
    void HaltSink(); // releases the sink and its source
    bool ReachedEnd() const;
    void CheckEnd() const; // turns a finished playback into stopped at the length
    int PlayedMs() const;
    int ClampMs(int Ms) const;

    std::string FFileName;
    bool FOpen = false;
    QByteArray FPcm;
    int FSampleRate = 0;
    int FChannels = 0;
    int FBytesPerSample = 0;
    int FLengthMs = 0;
    int FStartMs = -1;    // start position for the next play; -1: none set
    int FPlayStartMs = 0; // where the running playback started
    int FPositionMs = 0;  // position while not playing
    bool FPlaying = false;
    mutable QElapsedTimer FIdleSince; // when the sink had taken all data
    std::string FError;
    std::unique_ptr<QBuffer> FSource;
    std::unique_ptr<QAudioSink> FSink;
};

} // namespace zorsd
