/*
 * Parses a RIFF WAVE image held in memory into PCM parameters and samples, and reads a whole file
 * for that purpose. The parser scans chunks for a "fmt " chunk and a "data" chunk and accepts 8-
 * or 16-bit PCM with one or two channels at 1000 to 192000 Hz. It then keeps only whole frames of
 * the data.
 */
#include "audio/WavRead.h"

#include <cstring>

#include "support/File.h"
#include "support/Text.h"

namespace zorsd {

namespace {

// P[3] is widened to uint32_t before the 24-bit shift, so a high byte of 0x80 or more cannot
// overflow a signed int.
uint32_t U32At(const uint8_t* P) { return P[0] | (P[1] << 8) | (P[2] << 16) | (static_cast<uint32_t>(P[3]) << 24); }
uint16_t U16At(const uint8_t* P) { return static_cast<uint16_t>(P[0] | (P[1] << 8)); }

} // namespace

uint32_t TWavPcm::FrameCount() const {
    const uint32_t FrameBytes = static_cast<uint32_t>(Channels) * (BitsPerSample / 8);
    // A frame size of 0 yields 0 frames instead of a division by zero.
    return FrameBytes ? static_cast<uint32_t>(Data.size() / FrameBytes) : 0;
}

int TWavPcm::LengthMs() const {
    // The 64-bit product avoids overflow, e.g. 16000 frames * 1000 / 8000 Hz = 2000 ms.
    return SampleRate ? static_cast<int>(static_cast<uint64_t>(FrameCount()) * 1000 / SampleRate) : 0;
}

bool ParseWavPcm(const std::vector<uint8_t>& Bytes, TWavPcm& Wav, std::string& ErrorText) {
    // Reset first, so every failure leaves an empty result.
    Wav = TWavPcm{};
    const size_t N = Bytes.size();
    if (N < 12 || std::memcmp(Bytes.data(), "RIFF", 4) != 0 || std::memcmp(Bytes.data() + 8, "WAVE", 4) != 0) {
        ErrorText = "не файл RIFF WAVE";
        return false;
    }
    bool HaveFormat = false, HaveData = false;
    size_t DataOffset = 0, DataSize = 0;
    size_t Pos = 12;
    // The scan stops once both chunks are found, or when fewer than 8 bytes remain for a chunk
    // header.
    while (Pos + 8 <= N && !(HaveFormat && HaveData)) {
        const uint8_t* Head = Bytes.data() + Pos;
        const size_t Size = U32At(Head + 4);
        const size_t Body = Pos + 8;
        const size_t Available = N - Body;
        if (std::memcmp(Head, "fmt ", 4) == 0) {
            // The format chunk must hold at least the 16 bytes read below and must fit within the
            // file.
            if (Size < 16 || Size > Available) {
                ErrorText = "повреждён блок формата";
                return false;
            }
            const uint8_t* F = Bytes.data() + Body;
            if (U16At(F) != 1) {
                ErrorText = "формат записи не PCM";
                return false;
            }
            Wav.Channels = U16At(F + 2);
            Wav.SampleRate = U32At(F + 4);
            Wav.BitsPerSample = U16At(F + 14);
            HaveFormat = true;
        } else if (std::memcmp(Head, "data", 4) == 0) {
            DataOffset = Body;
            DataSize = Size <= Available ? Size : Available; // a cut-off file plays what it has
            HaveData = true;
        }
        // A chunk that claims more than the file holds ends the scan; a data chunk found at that
        // point is still kept, truncated.
        if (Size > Available) break;
        // Odd sizes are followed by a pad byte, e.g. a 5-byte chunk at 12 puts the next chunk at
        // 12 + 8 + 5 + 1 = 26.
        Pos = Body + Size + (Size & 1);
    }
    if (!HaveFormat || !HaveData) {
        ErrorText = HaveFormat ? "нет блока данных" : "нет блока формата";
        return false;
    }
    // These checks guarantee a frame size of 1 to 4 bytes, so the modulo below never divides by
    // zero.
    if ((Wav.Channels != 1 && Wav.Channels != 2) || (Wav.BitsPerSample != 8 && Wav.BitsPerSample != 16) ||
        Wav.SampleRate < 1000 || Wav.SampleRate > 192000) {
        ErrorText = "неподдерживаемый формат: " + std::to_string(Wav.Channels) + " кан., " +
                    std::to_string(Wav.SampleRate) + " Гц, " + std::to_string(Wav.BitsPerSample) + " бит";
        return false;
    }
    const size_t FrameBytes = static_cast<size_t>(Wav.Channels) * (Wav.BitsPerSample / 8);
    // Drops a trailing partial frame, e.g. 7 bytes of 16-bit stereo (4 bytes per frame) keep 4.
    DataSize -= DataSize % FrameBytes;
    Wav.Data.assign(Bytes.begin() + static_cast<std::ptrdiff_t>(DataOffset),
                    Bytes.begin() + static_cast<std::ptrdiff_t>(DataOffset + DataSize));
    return true;
}

bool ReadWavPcm(const std::string& FileName, TWavPcm& Wav, std::string& ErrorText) {
    TFile File;
    // Read sharing lets other readers keep the file open while it is loaded.
    if (!File.Open(FileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) {
        ErrorText = "Не удалось открыть " + FileName + ": " + SystemErrorText(static_cast<int>(File.LastError));
        return false;
    }
    // The whole file is loaded at once. An empty file skips the read and is then rejected by the
    // parser as not RIFF.
    std::vector<uint8_t> Bytes(File.Size());
    if (!Bytes.empty() && !File.Read(Bytes.data(), static_cast<uint32_t>(Bytes.size()))) {
        ErrorText = "Не удалось прочитать " + FileName + ": " + SystemErrorText(static_cast<int>(File.LastError));
        return false;
    }
    std::string Reason;
    if (!ParseWavPcm(Bytes, Wav, Reason)) {
        ErrorText = "Не удалось воспроизвести " + FileName + ": " + Reason;
        return false;
    }
    return true;
}

} // namespace zorsd
