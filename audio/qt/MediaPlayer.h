// TMediaPlayer: the play panel's player over QAudioSink in pull mode. The
// position is the start position plus the sink's processed time; playback
// ends when all data was taken and that time reached the length.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <memory>

#include "audio/PcmPlayer.h"

class QAudioSink;
class QBuffer;

namespace zorsd {

class TMediaPlayer : public QObject, public TPcmPlayer {
    Q_OBJECT
public:
    explicit TMediaPlayer(QObject* Parent = nullptr);
    ~TMediaPlayer() override;

protected:
    bool OutputAvailable(std::string& Why) const override;
    bool StartOutput(size_t Offset, std::string& Why) override;
    void HaltOutput() override; // releases the sink and its source
    int PlayedMs() const override;
    TOutputState PollOutput(std::string& Why) const override;

private:
    bool ReachedEnd() const;

    QByteArray FPcm;                  // the samples, not copied
    mutable QElapsedTimer FIdleSince; // when the sink had taken all data
    std::unique_ptr<QBuffer> FSource;
    std::unique_ptr<QAudioSink> FSink;
};

} // namespace zorsd
