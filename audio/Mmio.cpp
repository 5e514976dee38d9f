#include "audio/Mmio.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

#include "support/File.h"

namespace zorsd {

namespace {

std::array<int16_t, 256> BuildExpandTable() {
    std::array<int16_t, 256> Table{};
    for (int A = 0; A < 256; ++A) {
        const int U = A ^ 0xFF;
        const int E = (U >> 4) & 0x07;
        const int M = U & 0x0F;
        const int Magnitude = ((16 + M) << (E + 3)) - 132;
        Table[A] = static_cast<int16_t>(A < 0x80 ? Magnitude : -Magnitude);
    }
    return Table;
}

const std::array<int16_t, 256> ExpandTable = BuildExpandTable();

void PutU16(uint8_t* P, uint16_t V) {
    P[0] = static_cast<uint8_t>(V);
    P[1] = static_cast<uint8_t>(V >> 8);
}

void PutU32(uint8_t* P, uint32_t V) {
    for (int I = 0; I < 4; ++I) P[I] = static_cast<uint8_t>(V >> (8 * I));
}

// A RIFF chunk writer over TFile: a chunk is begun with its id and a size
// field, and ended by writing the bytes counted since its data began into that
// field, plus one zero pad byte when the count is odd.
class TRiffWriter {
public:
    explicit TRiffWriter(TFile& File) : FFile(File) {}

    bool BeginChunk(const char Id[4], uint32_t Size, const char* FormType = nullptr) {
        uint8_t Head[12];
        std::memcpy(Head, Id, 4);
        PutU32(Head + 4, Size);
        uint32_t HeadBytes = 8;
        if (FormType) {
            std::memcpy(Head + 8, FormType, 4);
            HeadBytes = 12;
        }
        const uint32_t SizeField = FFile.Position();
        if (FFile.Failed || !FFile.Write(Head, HeadBytes)) return false;
        FOpen[FDepth++] = SizeField;
        return FDepth <= MaxDepth;
    }

    bool EndChunk() {
        if (FDepth == 0) return false;
        const uint32_t SizeField = FOpen[--FDepth];
        const uint32_t End = FFile.Position();
        if (FFile.Failed || End < SizeField + 8) return false;
        const uint32_t Size = End - (SizeField + 8);
        uint8_t SizeBytes[4];
        PutU32(SizeBytes, Size);
        if (!FFile.SeekFromStart(int64_t{SizeField} + 4) || !FFile.Write(SizeBytes, 4)) return false;
        if (!FFile.SeekFromStart(End)) return false;
        if (Size % 2 != 0) {
            const uint8_t Pad = 0;
            if (!FFile.Write(&Pad, 1)) return false;
        }
        return true;
    }

private:
    static constexpr int MaxDepth = 4;
    TFile& FFile;
    uint32_t FOpen[MaxDepth + 1]{};
    int FDepth = 0;
};

} // namespace

int16_t ExpandSample(uint8_t Byte) { return ExpandTable[Byte]; }

TWaveFormat RecordWaveFormat() { return TWaveFormat{}; }

std::vector<uint8_t> SerializeWaveFormat(const TWaveFormat& Format) {
    std::vector<uint8_t> Bytes(WaveFormatRecordSize + Format.ExtraSize, 0);
    PutU16(&Bytes[0], Format.FormatTag);
    PutU16(&Bytes[2], Format.Channels);
    PutU32(&Bytes[4], Format.SamplesPerSec);
    PutU32(&Bytes[8], Format.AvgBytesPerSec);
    PutU16(&Bytes[12], Format.BlockAlign);
    PutU16(&Bytes[14], Format.BitsPerSample);
    PutU16(&Bytes[16], Format.ExtraSize);
    const size_t ExtraBytes = std::min<size_t>(Format.ExtraSize, Format.Extra.size());
    if (ExtraBytes > 0) std::memcpy(&Bytes[WaveFormatRecordSize], Format.Extra.data(), ExtraBytes);
    return Bytes;
}

bool WriteWavFile(const TWaveFormat& Format, const std::string& DataFileName, const std::string& WavFileName,
                  int* Error) {
    if (Error) *Error = 0;
    DeleteFileAt(WavFileName);
    TFile Wav;
    if (!Wav.Open(WavFileName, GENERIC_WRITE, FILE_SHARE_NONE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL)) {
        if (Error) *Error = static_cast<int>(Wav.LastError);
        return false;
    }
    TFile Data;
    auto Fail = [&] {
        // A short write on a full disk leaves no errno of its own.
        int Code = Wav.Failed ? (Wav.LastError != 0 ? static_cast<int>(Wav.LastError) : ENOSPC) : 0;
        if (Code == 0 && Data.Failed) Code = static_cast<int>(Data.LastError);
        if (Error) *Error = Code;
        Wav.Close();
        DeleteFileAt(WavFileName);
        if (Data.IsOpen()) Data.Close();
        return false;
    };

    TRiffWriter Riff(Wav);
    if (!Riff.BeginChunk("RIFF", 0, "WAVE")) return Fail();
    const std::vector<uint8_t> Record = SerializeWaveFormat(Format);
    if (!Riff.BeginChunk("fmt ", static_cast<uint32_t>(Record.size()))) return Fail();
    if (!Wav.Write(Record.data(), static_cast<uint32_t>(Record.size()))) return Fail();
    if (!Riff.EndChunk()) return Fail();

    if (!Data.Open(DataFileName, GENERIC_READ, FILE_SHARE_NONE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return Fail();
    uint32_t Remaining = Data.Size();
    if (Remaining == 0) return Fail();
    if (!Riff.BeginChunk("data", Remaining)) return Fail();

    constexpr uint32_t CopyBytes = 4096;
    std::unique_ptr<uint8_t[]> Buffer(new (std::nothrow) uint8_t[CopyBytes]);
    if (!Buffer) return Fail();
    while (Remaining > 0) {
        const uint32_t K = std::min(Remaining, CopyBytes);
        if (!Data.Read(Buffer.get(), K)) return Fail();
        // A sample block that does not reach the disk fails the call: the size
        // fields placed below would otherwise describe a file cut short.
        if (!Wav.Write(Buffer.get(), K)) return Fail();
        Remaining -= K;
    }
    Buffer.reset();
    // The chunk sizes are patched in place; a failure there would leave a WAV
    // that lies about its length, so it fails the call like the steps above.
    if (!Riff.EndChunk() || !Riff.EndChunk()) return Fail();
    // Write-back errors (a full disk on a network file system) surface at close.
    if (!Wav.Close()) {
        Wav.Failed = true;
        return Fail();
    }
    Data.Close();
    return true;
}

} // namespace zorsd
