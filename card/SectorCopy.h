// The pieces the card's copies are built from: a run of sectors on a card or
// in a file, read or written one after another, and the loops that join two
// of them. The file-system image, the extraction of a recording and any new
// copy take these pieces and give each failure its own log line.
#pragma once

#include <cstdint>

#include "card/Disk.h"

namespace zorsd {

class TFile;

// Copies move whole 512-byte sectors (the card's and its images' unit).
inline constexpr uint32_t CopySectorBytes = 512;

// One end of a copy. Every piece reports a failure the same way: the call
// returns false, Sector names the sector it was moving and Error holds the
// system's error code (0 when the system gave none, as at the end of a
// volume or on a short write to a full disk).
class TSectorRange {
public:
    virtual ~TSectorRange() = default;
    // Moves the next sectors from the given one on.
    virtual bool Seek(uint32_t First) = 0;
    virtual bool Read(uint8_t* Buffer) = 0;
    virtual bool Write(const uint8_t* Buffer) = 0;
    // Makes the written sectors last (a flush, a close).
    virtual bool Finish() = 0;

    uint32_t Sector = 0; // of the last call: the one that failed, or differed
    int Error = 0;

protected:
    uint32_t Next = 0;
    bool Failure(int Code);
};

// Sectors of an open card. A read fills the buffer with zeros first, so a
// short read keeps zeros, not stale bytes; it fails only when nothing was read,
// or, for a range made for WholeReads (the read-back check), when less than a
// whole sector was. A write fails unless the whole sector was written.
class TCardRange final : public TSectorRange {
public:
    explicit TCardRange(THandle Volume, uint32_t First = 0, bool WholeReads = false);
    bool Seek(uint32_t First) override;
    bool Read(uint8_t* Buffer) override;
    bool Write(const uint8_t* Buffer) override;
    bool Finish() override; // FlushVolume

private:
    THandle Volume;
    bool WholeReads;
};

// Sectors of an open file, from its current position on (sector 0 unless
// sought); Finish closes the file, where a late write error shows.
class TFileRange final : public TSectorRange {
public:
    explicit TFileRange(TFile& File);
    bool Seek(uint32_t First) override;
    bool Read(uint8_t* Buffer) override;
    bool Write(const uint8_t* Buffer) override;
    bool Finish() override;

private:
    TFile& File;
};

// Where a copy or a comparison stopped; the range named holds the reason.
enum class TCopyEnd { Done, ReadFailed, WriteFailed };
enum class TCompareEnd { Same, ExpectedFailed, ActualFailed, Differs };

// Count sectors from From to To, each read and then written, until the first failure.
TCopyEnd CopySectors(TSectorRange& From, TSectorRange& To, uint32_t Count);
// Count sectors of Expected against Actual, each read from Expected first;
// stops at the first failure or the first sector that differs.
TCompareEnd CompareSectors(TSectorRange& Expected, TSectorRange& Actual, uint32_t Count);

} // namespace zorsd
