#include "audio/qt/WaveOutPlayer.h"

#include <algorithm>

#include "audio/WavRead.h"

#include <windows.h>
#include <mmsystem.h>

namespace zorsd {

namespace {
// Load can hold the output back for a moment; this long without a played
// sample, it is gone.
constexpr ULONGLONG StalledMs = 3000;
} // namespace

struct TWaveOutPlayer::TDevice {
    HWAVEOUT Wave = nullptr;
    WAVEHDR Block{};
    int LastPlayedMs = -1; // the device's position when it last moved
    ULONGLONG MovedAt = 0; // GetTickCount64 then
};

TWaveOutPlayer::TWaveOutPlayer() = default;

TWaveOutPlayer::~TWaveOutPlayer() { HaltDevice(); }

void TWaveOutPlayer::SetFileName(const std::string& Name) { FFileName = Name; }

std::string TWaveOutPlayer::FileName() const { return FFileName; }

void TWaveOutPlayer::SetTimeFormatMilliseconds() {
    // Positions are always milliseconds here.
}

bool TWaveOutPlayer::Open(std::string& ErrorText) {
    Close();
    FError.clear();
    TWavPcm Wav;
    if (!ReadWavPcm(FFileName, Wav, FError)) {
        ErrorText = FError;
        return false;
    }
    if (waveOutGetNumDevs() == 0) {
        FError = "Нет устройства вывода звука";
        ErrorText = FError;
        return false;
    }
    FLengthMs = Wav.LengthMs(); // counted from the samples: before they are moved out
    FPcm = std::move(Wav.Data);
    FSampleRate = Wav.SampleRate;
    FChannels = Wav.Channels;
    FBitsPerSample = Wav.BitsPerSample;
    FStartMs = -1;
    FPositionMs = 0;
    FOpen = true;
    return true;
}

void TWaveOutPlayer::Close() {
    HaltDevice();
    FPlaying = false;
    FOpen = false;
    FPcm.clear();
    FLengthMs = 0;
    FPositionMs = 0;
    FStartMs = -1;
}

bool TWaveOutPlayer::IsOpen() const { return FOpen; }

int TWaveOutPlayer::Length() const { return FOpen ? FLengthMs : 0; }

int TWaveOutPlayer::ClampMs(int Ms) const { return std::clamp(Ms, 0, FLengthMs); }

int TWaveOutPlayer::PlayedMs() const {
    if (!FDevice || FSampleRate == 0) return 0;
    MMTIME Time{};
    Time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(FDevice->Wave, &Time, sizeof Time) != MMSYSERR_NOERROR) return 0;
    if (Time.wType == TIME_SAMPLES) return static_cast<int>(uint64_t{Time.u.sample} * 1000 / FSampleRate);
    if (Time.wType == TIME_BYTES && FChannels > 0 && FBitsPerSample > 0)
        return static_cast<int>(uint64_t{Time.u.cb} / (FChannels * FBitsPerSample / 8u) * 1000 / FSampleRate);
    return 0;
}

bool TWaveOutPlayer::OutputStalled() const {
    const int Played = PlayedMs();
    const ULONGLONG Now = GetTickCount64();
    if (Played != FDevice->LastPlayedMs) {
        FDevice->LastPlayedMs = Played;
        FDevice->MovedAt = Now;
        return false;
    }
    return Now - FDevice->MovedAt >= StalledMs;
}

// The device marks the block done once it has played it.
void TWaveOutPlayer::CheckEnd() const {
    if (!FPlaying || !FDevice) return;
    auto* Self = const_cast<TWaveOutPlayer*>(this);
    if (FDevice->Block.dwFlags & WHDR_DONE) {
        Self->HaltDevice();
        Self->FPlaying = false;
        Self->FPositionMs = FLengthMs;
        return;
    }
    if (!OutputStalled()) return;
    // The sound output went away mid-play: stopped where it was.
    Self->FPositionMs = ClampMs(FPlayStartMs + PlayedMs());
    const unsigned Code = Self->HaltDevice();
    Self->FPlaying = false;
    Self->FError = "Воспроизведение прервано: звуковой вывод недоступен (ошибка " + std::to_string(Code) + ")";
}

int TWaveOutPlayer::Position() const {
    CheckEnd();
    if (!FPlaying) return FPositionMs;
    return ClampMs(FPlayStartMs + PlayedMs());
}

TPlayerMode TWaveOutPlayer::Mode() const {
    if (!FOpen) return TPlayerMode::NotReady;
    CheckEnd();
    return FPlaying ? TPlayerMode::Playing : TPlayerMode::Stopped;
}

void TWaveOutPlayer::SetStartPosition(int Ms) { FStartMs = Ms; }

void TWaveOutPlayer::Play() {
    if (!FOpen) return;
    if (FPlaying) Stop();
    const int From = ClampMs(FStartMs >= 0 ? FStartMs : FPositionMs);
    FStartMs = -1;
    FPositionMs = From;
    if (From >= FLengthMs) return; // nothing left: stopped at the end

    WAVEFORMATEX Format{};
    Format.wFormatTag = WAVE_FORMAT_PCM;
    Format.nChannels = FChannels;
    Format.nSamplesPerSec = FSampleRate;
    Format.wBitsPerSample = FBitsPerSample;
    Format.nBlockAlign = static_cast<WORD>(FChannels * FBitsPerSample / 8);
    Format.nAvgBytesPerSec = FSampleRate * Format.nBlockAlign;
    auto Device = std::make_unique<TDevice>();
    const MMRESULT Opened = waveOutOpen(&Device->Wave, WAVE_MAPPER, &Format, 0, 0, CALLBACK_NULL);
    if (Opened != MMSYSERR_NOERROR) {
        FError = "Не удалось начать воспроизведение: звуковой вывод недоступен (ошибка " + std::to_string(Opened) + ")";
        return;
    }
    const uint64_t Offset = std::min<uint64_t>(uint64_t(From) * FSampleRate / 1000 * Format.nBlockAlign, FPcm.size());
    Device->Block.lpData = reinterpret_cast<LPSTR>(FPcm.data() + Offset);
    Device->Block.dwBufferLength = static_cast<DWORD>(FPcm.size() - Offset);
    MMRESULT Result = waveOutPrepareHeader(Device->Wave, &Device->Block, sizeof(WAVEHDR));
    if (Result == MMSYSERR_NOERROR) Result = waveOutWrite(Device->Wave, &Device->Block, sizeof(WAVEHDR));
    FDevice = std::move(Device);
    if (Result != MMSYSERR_NOERROR) {
        FError = "Не удалось начать воспроизведение: звуковой вывод недоступен (ошибка " + std::to_string(Result) + ")";
        HaltDevice();
        return;
    }
    FError.clear();
    FPlayStartMs = From;
    FPlaying = true;
}

void TWaveOutPlayer::Stop() {
    if (!FPlaying) return;
    FPositionMs = Position();
    HaltDevice();
    FPlaying = false;
}

void TWaveOutPlayer::Seek(int Ms) {
    Stop();
    FPositionMs = ClampMs(Ms);
}

std::string TWaveOutPlayer::ErrorText() const { return FError; }

// waveOutReset returns the block at once; only then may it be unprepared.
unsigned TWaveOutPlayer::HaltDevice() {
    if (!FDevice) return MMSYSERR_NOERROR;
    const MMRESULT Reset = waveOutReset(FDevice->Wave);
    if (FDevice->Block.dwFlags & WHDR_PREPARED) waveOutUnprepareHeader(FDevice->Wave, &FDevice->Block, sizeof(WAVEHDR));
    waveOutClose(FDevice->Wave);
    FDevice.reset();
    return Reset;
}

} // namespace zorsd
