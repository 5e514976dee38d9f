#include "audio/qt/MediaPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

namespace zorsd {

namespace {

// How long the sink may stay idle at the end before we stop waiting for its
// clock to reach the length (a server that stops reporting time).
constexpr qint64 EndGraceMs = 1500;

constexpr char NoOutputText[] = "Нет устройства вывода звука: звуковой сервер (PulseAudio или PipeWire) недоступен";

} // namespace

TMediaPlayer::TMediaPlayer(QObject* Parent) : QObject(Parent) {}

TMediaPlayer::~TMediaPlayer() { HaltOutput(); }

bool TMediaPlayer::OutputAvailable(std::string& Why) const {
    if (!QMediaDevices::defaultAudioOutput().isNull()) return true;
    Why = NoOutputText;
    return false;
}

int TMediaPlayer::PlayedMs() const { return FSink ? static_cast<int>(FSink->processedUSecs() / 1000) : 0; }

// All data was handed to the sink and its clock reached the length; the sink
// turns idle a little before the last samples are heard, so idle alone is not the end.
bool TMediaPlayer::ReachedEnd() const {
    if (!FSink || !FSource) return false;
    if (!FSource->atEnd()) return false;
    if (PlayStartMs() + PlayedMs() >= LengthMs()) return true;
    if (FSink->state() != QAudio::IdleState && FSink->state() != QAudio::StoppedState) return false;
    if (!FIdleSince.isValid()) FIdleSince.start();
    return FIdleSince.elapsed() >= EndGraceMs;
}

TMediaPlayer::TOutputState TMediaPlayer::PollOutput(std::string& Why) const {
    if (!FSink) return TOutputState::Running;
    if (FSink->state() == QAudio::StoppedState && FSink->error() != QAudio::NoError) {
        Why = "Воспроизведение прервано: звуковой вывод недоступен (ошибка " +
              std::to_string(static_cast<int>(FSink->error())) + ")";
        return TOutputState::Lost;
    }
    return ReachedEnd() ? TOutputState::Ended : TOutputState::Running;
}

bool TMediaPlayer::StartOutput(size_t Offset, std::string& Why) {
    const QAudioDevice Device = QMediaDevices::defaultAudioOutput();
    if (Device.isNull()) {
        Why = NoOutputText;
        return false;
    }
    const TWavPcm& Wav = Pcm();
    QAudioFormat Format;
    Format.setSampleRate(static_cast<int>(Wav.SampleRate));
    Format.setChannelCount(Wav.Channels);
    Format.setSampleFormat(Wav.BitsPerSample == 16 ? QAudioFormat::Int16 : QAudioFormat::UInt8);

    FPcm = QByteArray::fromRawData(reinterpret_cast<const char*>(Wav.Data.data()),
                                   static_cast<qsizetype>(Wav.Data.size()));
    FSource = std::make_unique<QBuffer>(&FPcm);
    FSource->open(QIODevice::ReadOnly);
    FSource->seek(static_cast<qint64>(Offset));
    FSink = std::make_unique<QAudioSink>(Device, Format);
    FSink->start(FSource.get());
    // With no usable server the sink stops at once with an error and sends no signal.
    if (FSink->error() != QAudio::NoError || FSink->state() == QAudio::StoppedState) {
        Why = "Не удалось начать воспроизведение: звуковой вывод недоступен (ошибка " +
              std::to_string(static_cast<int>(FSink->error())) + ")";
        return false;
    }
    FIdleSince.invalidate();
    return true;
}

void TMediaPlayer::HaltOutput() {
    if (FSink) {
        FSink->stop();
        FSink.reset();
    }
    FSource.reset();
    FPcm.clear();
}

} // namespace zorsd
