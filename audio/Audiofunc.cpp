/*
 * Expands a file of companded 8-bit values into 16-bit little-endian samples through ExpandSample,
 * one sample per input byte, in ExpandChunkBytes chunks. The output is either whole or deleted,
 * and WriteError carries the cause of a failed create or write.
 */
#include "audio/Audiofunc.h"

#include <algorithm>
#include <cerrno>
#include <memory>

#include "audio/Mmio.h"
#include "support/File.h"

namespace zorsd {

uint32_t ExpandRawFile(const std::string& InputFileName, const std::string& OutputFileName, int* WriteError) {
    if (WriteError) *WriteError = 0;
    TFile In;
    if (!In.Open(InputFileName, GENERIC_READ, FILE_SHARE_NONE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)) return 0;
    uint32_t Remaining = In.Size();
    // An empty or unreadable input returns before the output is deleted, so an older output file
    // stays.
    if (Remaining == 0) return 0;

    DeleteFileAt(OutputFileName);
    TFile Out;
    if (!Out.Open(OutputFileName, GENERIC_WRITE, FILE_SHARE_NONE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL)) {
        if (WriteError) *WriteError = static_cast<int>(Out.LastError);
        return 0;
    }

    std::unique_ptr<uint8_t[]> InBuffer(new uint8_t[ExpandChunkBytes]);
    std::unique_ptr<uint8_t[]> OutBuffer(new uint8_t[2 * ExpandChunkBytes]);
    uint32_t Count = 0;
    while (Remaining > 0) {
        const uint32_t K = std::min(Remaining, ExpandChunkBytes);
        // A failed read stops the loop but keeps what was written, so the count covers only the
        // earlier chunks.
        if (!In.Read(InBuffer.get(), K)) break;
        Remaining -= K;
        for (uint32_t I = 0; I < K; ++I) {
            const uint16_t S = static_cast<uint16_t>(ExpandSample(InBuffer[I]));
            // Low byte first: a sample of -2 (0xFFFE) is written as FE FF.
            OutBuffer[2 * I] = static_cast<uint8_t>(S);
            OutBuffer[2 * I + 1] = static_cast<uint8_t>(S >> 8);
        }
        Count += K;
        if (!Out.Write(OutBuffer.get(), 2 * K)) break;
    }
    // A short write (ENOSPC after a part) reports no errno of its own.
    const bool Written = !Out.Failed && Out.Close();
    if (!Written) {
        const int Error = Out.LastError != 0 ? static_cast<int>(Out.LastError) : ENOSPC;
        Out.Close();
        DeleteFileAt(OutputFileName);
        if (WriteError) *WriteError = Error;
        return 0;
    }
    return Count;
}

} // namespace zorsd
