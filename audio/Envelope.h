// The waveform view's arithmetic, free of any drawing toolkit: the loudness
// envelope of a companded file, click-to-position, and the columns to paint.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zorsd {

inline constexpr uint32_t EnvelopeBlockBytes = 80; // 10 ms at 8000 samples per second

// Summed absolute expanded amplitude of 80 companded bytes / 8192, capped at 255.
uint8_t EnvelopeBlockValue(const uint8_t* Block);

// Envelope of a companded file: one byte per whole 80-byte block, the tail
// ignored. False when the file will not open (Envelope empty) or a read fails
// (Envelope keeps its full length, blocks not read stay 0).
bool LoadEnvelopeFile(const std::string& FileName, std::vector<uint8_t>& Envelope);

// Milliseconds of column X in a view Width pixels wide.
int EnvelopePixelToPosition(int X, int Width, int EnvelopeCount);

struct TWaveColumns {
    std::vector<uint8_t> Columns; // Width entries; beyond Drawn they are 0
    int Drawn = 0;                // columns that carry envelope (n)
    int Marker = 0;               // x of the play-position marker
};

// The envelope averaged down (or copied one to one) to Width columns.
TWaveColumns ComputeWaveColumns(const std::vector<uint8_t>& Envelope, int Width, int PlayPosition);

// Half height of a column's bar in a view Height pixels high (H / 512 per unit).
int WaveBarHalfHeight(uint8_t Column, int Height);

} // namespace zorsd
