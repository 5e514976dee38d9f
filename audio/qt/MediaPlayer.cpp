#include "audio/qt/MediaPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>

#include <algorithm>

#include "audio/WavRead.h"

namespace zorsd {

namespace {

// How long the sink may stay idle at the end before we stop waiting for its
// clock to reach the length (a server that stops reporting time).
constexpr qint64 EndGraceMs = 1500;

} // namespace

TMediaPlayer::TMediaPlayer(QObject* Parent) : QObject(Parent) {}

TMediaPlayer::~TMediaPlayer() { HaltSink(); }

void TMediaPlayer::SetFileName(const std::string& Name) { FFileName = Name; }

std::string TMediaPlayer::FileName() const { return FFileName; }

void TMediaPlayer::SetTimeFormatMilliseconds() {
    // Positions are always milliseconds here.
}

bool TMediaPlayer::Open(std::string& ErrorText) {
    Close();
    FError.clear();
    TWavPcm Wav;
    if (!ReadWavPcm(FFileName, Wav, FError)) {
        ErrorText = FError;
        return false;
    }
    const QAudioDevice Device = QMediaDevices::defaultAudioOutput();
    if (Device.isNull()) {
        FError = "Нет устройства вывода звука: звуковой сервер (PulseAudio или PipeWire) недоступен";
        ErrorText = FError;
        return false;
    }
    FPcm = QByteArray(reinterpret_cast<const char*>(Wav.Data.data()), static_cast<qsizetype>(Wav.Data.size()));
    FSampleRate = static_cast<int>(Wav.SampleRate);
    FChannels = Wav.Channels;
    FBytesPerSample = Wav.BitsPerSample / 8;
    FLengthMs = Wav.LengthMs();
    FStartMs = -1;
    FPositionMs = 0;
    FOpen = true;
    return true;
}

void TMediaPlayer::Close() {
    HaltSink();
    FPlaying = false;
    FOpen = false;
    FPcm.clear();
    FLengthMs = 0;
    FPositionMs = 0;
    FStartMs = -1;
}

bool TMediaPlayer::IsOpen() const { return FOpen; }

int TMediaPlayer::Length() const { return FOpen ? FLengthMs : 0; }

int TMediaPlayer::ClampMs(int Ms) const { return std::clamp(Ms, 0, FLengthMs); }

int TMediaPlayer::PlayedMs() const { return FSink ? static_cast<int>(FSink->processedUSecs() / 1000) : 0; }

// All data was handed to the sink and its clock reached the length; the sink
// turns idle a little before the last samples are heard, so idle alone is not the end.
bool TMediaPlayer::ReachedEnd() const {
    if (!FPlaying || !FSink || !FSource) return false;
    if (!FSource->atEnd()) return false;
    if (FPlayStartMs + PlayedMs() >= FLengthMs) return true;
    if (FSink->state() != QAudio::IdleState && FSink->state() != QAudio::StoppedState) return false;
    if (!FIdleSince.isValid()) FIdleSince.start();
    return FIdleSince.elapsed() >= EndGraceMs;
}

void TMediaPlayer::CheckEnd() const {
    if (!FPlaying || !FSink) return;
    auto* Self = const_cast<TMediaPlayer*>(this);
    if (FSink->state() == QAudio::StoppedState && FSink->error() != QAudio::NoError) {
        // The sound output went away mid-play: stopped where it was.
        Self->FPositionMs = ClampMs(FPlayStartMs + PlayedMs());
        Self->FError = "Воспроизведение прервано: звуковой вывод недоступен (ошибка " +
                       std::to_string(static_cast<int>(FSink->error())) + ")";
        Self->HaltSink();
        Self->FPlaying = false;
        return;
    }
    if (!ReachedEnd()) return;
    Self->HaltSink();
    Self->FPlaying = false;
    Self->FPositionMs = FLengthMs;
}

int TMediaPlayer::Position() const {
    CheckEnd();
    if (!FPlaying) return FPositionMs;
    return ClampMs(FPlayStartMs + PlayedMs());
}

TPlayerMode TMediaPlayer::Mode() const {
    if (!FOpen) return TPlayerMode::NotReady;
    CheckEnd();
    return FPlaying ? TPlayerMode::Playing : TPlayerMode::Stopped;
}

void TMediaPlayer::SetStartPosition(int Ms) { FStartMs = Ms; }

void TMediaPlayer::Play() {
    if (!FOpen) return;
    if (FPlaying) Stop();
    const int From = ClampMs(FStartMs >= 0 ? FStartMs : FPositionMs);
    FStartMs = -1;
    FPositionMs = From;
    if (From >= FLengthMs) return; // nothing left: stopped at the end

    const QAudioDevice Device = QMediaDevices::defaultAudioOutput();
    if (Device.isNull()) {
        FError = "Нет устройства вывода звука: звуковой сервер (PulseAudio или PipeWire) недоступен";
        return;
    }
    QAudioFormat Format;
    Format.setSampleRate(FSampleRate);
    Format.setChannelCount(FChannels);
    Format.setSampleFormat(FBytesPerSample == 2 ? QAudioFormat::Int16 : QAudioFormat::UInt8);

    const qint64 FrameBytes = static_cast<qint64>(FChannels) * FBytesPerSample;
    const qint64 Offset = static_cast<qint64>(From) * FSampleRate / 1000 * FrameBytes;
    FSource = std::make_unique<QBuffer>(&FPcm);
    FSource->open(QIODevice::ReadOnly);
    FSource->seek(std::min<qint64>(Offset, FPcm.size()));
    FSink = std::make_unique<QAudioSink>(Device, Format);
    FSink->start(FSource.get());
    // With no usable server the sink stops at once with an error and sends no signal.
    if (FSink->error() != QAudio::NoError || FSink->state() == QAudio::StoppedState) {
        FError = "Не удалось начать воспроизведение: звуковой вывод недоступен (ошибка " +
                 std::to_string(static_cast<int>(FSink->error())) + ")";
        HaltSink();
        return;
    }
    FError.clear();
    FPlayStartMs = From;
    FIdleSince.invalidate();
    FPlaying = true;
}

void TMediaPlayer::Stop() {
    if (!FPlaying) return;
    FPositionMs = Position();
    HaltSink();
    FPlaying = false;
}

void TMediaPlayer::Seek(int Ms) {
    Stop();
    FPositionMs = ClampMs(Ms);
}

std::string TMediaPlayer::ErrorText() const { return FError; }

void TMediaPlayer::HaltSink() {
    if (FSink) {
        FSink->stop();
        FSink.reset();
    }
    FSource.reset();
}

} // namespace zorsd
