// Feeds arbitrary bytes to the WAV reader as a file the player opens: what it
// accepts is PCM of a supported shape whose samples are whole frames taken
// from the file; anything else is refused with a reason.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/WavRead.h"
#include "fuzz/MemoryFile.h"

using namespace zorsd;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::vector<uint8_t> Bytes(Data, Data + Size);
    TWavPcm Wav;
    std::string Error;
    const bool Parsed = ParseWavPcm(Bytes, Wav, Error);
    if (!Parsed) {
        if (Error.empty()) std::abort();
    } else {
        const size_t Frame = size_t{Wav.Channels} * (Wav.BitsPerSample / 8);
        if ((Wav.Channels != 1 && Wav.Channels != 2) || (Wav.BitsPerSample != 8 && Wav.BitsPerSample != 16) ||
            Wav.SampleRate < 1000 || Wav.SampleRate > 192000)
            std::abort();
        if (Wav.Data.size() % Frame != 0 || Wav.Data.size() + 20 > Size) std::abort();
        if (Wav.FrameCount() != Wav.Data.size() / Frame) std::abort();
        if (Wav.LengthMs() < 0) std::abort();
        // The samples are a piece of the file, not bytes from elsewhere.
        if (!Wav.Data.empty() &&
            std::search(Bytes.begin(), Bytes.end(), Wav.Data.begin(), Wav.Data.end()) == Bytes.end())
            std::abort();
    }

    // The same bytes as a file give the same answer.
    static fuzz::TMemoryFile File("wav");
    File.Reset(0);
    File.WriteAt(0, Data, Size);
    TWavPcm FromFile;
    std::string FileError;
    if (ReadWavPcm(File.Path(), FromFile, FileError) != Parsed) std::abort();
    if (Parsed && FromFile.Data != Wav.Data) std::abort();
    return 0;
}
