#include "audio/qt/WaveOutPlayer.h"

#include <cstdint>

#include <windows.h>
#include <mmsystem.h>

namespace zorsd {

namespace {
// Load can hold the output back for a moment; this long without a played
// sample, it is gone.
constexpr ULONGLONG StalledMs = 3000;

std::string OutputErrorText(const char* What, unsigned Code) {
    return std::string(What) + ": звуковой вывод недоступен (ошибка " + std::to_string(Code) + ")";
}
} // namespace

struct TWaveOutPlayer::TDevice {
    HWAVEOUT Wave = nullptr;
    WAVEHDR Block{};
    int LastPlayedMs = -1; // the device's position when it last moved
    ULONGLONG MovedAt = 0; // GetTickCount64 then
};

TWaveOutPlayer::TWaveOutPlayer() = default;

TWaveOutPlayer::~TWaveOutPlayer() { HaltDevice(); }

bool TWaveOutPlayer::OutputAvailable(std::string& Why) const {
    if (waveOutGetNumDevs() > 0) return true;
    Why = "Нет устройства вывода звука";
    return false;
}

int TWaveOutPlayer::PlayedMs() const {
    const TWavPcm& Wav = Pcm();
    if (!FDevice || Wav.SampleRate == 0) return 0;
    MMTIME Time{};
    Time.wType = TIME_SAMPLES;
    if (waveOutGetPosition(FDevice->Wave, &Time, sizeof Time) != MMSYSERR_NOERROR) return 0;
    if (Time.wType == TIME_SAMPLES) return static_cast<int>(uint64_t{Time.u.sample} * 1000 / Wav.SampleRate);
    if (Time.wType == TIME_BYTES && FrameBytes() > 0)
        return static_cast<int>(uint64_t{Time.u.cb} / FrameBytes() * 1000 / Wav.SampleRate);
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
TWaveOutPlayer::TOutputState TWaveOutPlayer::PollOutput(std::string& Why) const {
    if (!FDevice) return TOutputState::Running;
    if (FDevice->Block.dwFlags & WHDR_DONE) return TOutputState::Ended;
    if (!OutputStalled()) return TOutputState::Running;
    // The sound output went away mid-play: the reset's answer goes into the text.
    Why = OutputErrorText("Воспроизведение прервано", const_cast<TWaveOutPlayer*>(this)->HaltDevice());
    return TOutputState::Lost;
}

bool TWaveOutPlayer::StartOutput(size_t Offset, std::string& Why) {
    const TWavPcm& Wav = Pcm();
    WAVEFORMATEX Format{};
    Format.wFormatTag = WAVE_FORMAT_PCM;
    Format.nChannels = Wav.Channels;
    Format.nSamplesPerSec = Wav.SampleRate;
    Format.wBitsPerSample = Wav.BitsPerSample;
    Format.nBlockAlign = static_cast<WORD>(FrameBytes());
    Format.nAvgBytesPerSec = Wav.SampleRate * Format.nBlockAlign;
    auto Device = std::make_unique<TDevice>();
    const MMRESULT Opened = waveOutOpen(&Device->Wave, WAVE_MAPPER, &Format, 0, 0, CALLBACK_NULL);
    if (Opened != MMSYSERR_NOERROR) {
        Why = OutputErrorText("Не удалось начать воспроизведение", Opened);
        return false;
    }
    // The device only reads the block; it points into the player's samples.
    Device->Block.lpData = reinterpret_cast<LPSTR>(const_cast<uint8_t*>(Wav.Data.data() + Offset));
    Device->Block.dwBufferLength = static_cast<DWORD>(Wav.Data.size() - Offset);
    MMRESULT Result = waveOutPrepareHeader(Device->Wave, &Device->Block, sizeof(WAVEHDR));
    if (Result == MMSYSERR_NOERROR) Result = waveOutWrite(Device->Wave, &Device->Block, sizeof(WAVEHDR));
    FDevice = std::move(Device);
    if (Result != MMSYSERR_NOERROR) {
        Why = OutputErrorText("Не удалось начать воспроизведение", Result);
        return false;
    }
    return true;
}

void TWaveOutPlayer::HaltOutput() { HaltDevice(); }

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
