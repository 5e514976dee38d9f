/*
 * Turns a sample file into one envelope byte per EnvelopeBlockBytes block and maps the envelope
 * onto screen columns. Positions run at ten per envelope value: a pixel times 10, or PlayPosition
 * divided by 10, with both scaled by the same count-to-width ratio when the envelope is wider than
 * the view.
 */
#include "audio/Envelope.h"

#include <algorithm>
#include <cstdlib>

#include "audio/Mmio.h"
#include "support/File.h"

namespace zorsd {

uint8_t EnvelopeBlockValue(const uint8_t* Block) {
    int Sum = 0;
    for (uint32_t I = 0; I < EnvelopeBlockBytes; ++I) Sum += std::abs(static_cast<int>(ExpandSample(Block[I])));
    // The sum of absolute expanded samples is divided by 8192 and capped at 255: a sum of 40960
    // gives 5.
    return static_cast<uint8_t>(std::min(Sum / 8192, 255));
}

bool LoadEnvelopeFile(const std::string& FileName, std::vector<uint8_t>& Envelope) {
    Envelope.clear();
    TFile File;
    if (!File.Open(FileName, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return false;
    // The division drops a trailing partial block; a short read returns false with Envelope
    // already sized and only partly filled.
    const uint32_t Count = File.Size() / EnvelopeBlockBytes;
    Envelope.assign(Count, 0);
    uint8_t Block[EnvelopeBlockBytes];
    for (uint32_t I = 0; I < Count; ++I) {
        if (!File.Read(Block, EnvelopeBlockBytes)) return false;
        Envelope[I] = EnvelopeBlockValue(Block);
    }
    return true;
}

int EnvelopePixelToPosition(int X, int Width, int EnvelopeCount) {
    int V = X * 10;
    // Scaled only when there are more values than pixels: Width 100, Count 400, X 10 gives 100,
    // then 400.
    if (Width < EnvelopeCount && Width > 0) {
        const double Ratio = static_cast<double>(EnvelopeCount) / Width;
        V = static_cast<int>(V * Ratio);
    }
    return V;
}

TWaveColumns ComputeWaveColumns(const std::vector<uint8_t>& Envelope, int Width, int PlayPosition) {
    TWaveColumns Out;
    if (Width <= 0) return Out;
    Out.Columns.assign(static_cast<size_t>(Width), 0);
    Out.Marker = PlayPosition / 10;
    const int Count = static_cast<int>(Envelope.size());
    // When the envelope fits, values fill columns from the left and Drawn says how many carry
    // data; the rest stay 0.
    if (Count <= Width) {
        std::copy(Envelope.begin(), Envelope.end(), Out.Columns.begin());
        Out.Drawn = Count;
        return Out;
    }
    const double Ratio = static_cast<double>(Count) / Width;
    Out.Marker = static_cast<int>(Out.Marker / Ratio);
    Out.Drawn = Width;
    for (int I = 0; I < Width; ++I) {
        const int A = static_cast<int>(I * Ratio);
        const int B = std::min(static_cast<int>((I + 1) * Ratio), Count);
        if (A >= B) continue;
        int Sum = 0;
        for (int K = A; K < B; ++K) Sum += Envelope[static_cast<size_t>(K)];
        Out.Columns[static_cast<size_t>(I)] = static_cast<uint8_t>(Sum / (B - A));
    }
    return Out;
}

int WaveBarHalfHeight(uint8_t Column, int Height) {
    // The factor is 1/512, so the largest column value, 255, reaches just under half the height.
    const double Scale = Height * 0.001953125;
    return static_cast<int>(Column * Scale);
}

} // namespace zorsd
