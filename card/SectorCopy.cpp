/*
 * Sector ranges over an open card handle or a file, and the two loops that drive them. Each range
 * keeps Next, the sector that the following Read or Write moves, and sets Sector before each move,
 * so after a false return Sector names the one that failed. CopySectors and CompareSectors stop at
 * the first failure and leave the reason in the range they name. Each side uses one stack buffer,
 * reused for every sector.
 */
#include "card/SectorCopy.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "support/File.h"

namespace zorsd {

using TSectorBuffer = std::array<uint8_t, CopySectorBytes>;

bool TSectorRange::Failure(int Code) {
    Error = Code;
    return false;
}

// ---- TCardRange

TCardRange::TCardRange(THandle Handle, uint32_t First, bool Whole) : Volume(Handle), WholeReads(Whole) { Next = First; }

bool TCardRange::Seek(uint32_t First) {
    Next = First;
    return true;
}

bool TCardRange::Read(uint8_t* Buffer) {
    Sector = Next;
    std::memset(Buffer, 0, CopySectorBytes);
    errno = 0; // the end of the volume gives no error code of its own
    const uint32_t Got = ReadSector(Volume, Sector, Buffer, CopySectorBytes);
    // With errno cleared first, a read at the end of the volume leaves Error 0. Next is raised
    // only on success, so another Read tries the same sector again.
    if (Got == 0 || (WholeReads && Got != CopySectorBytes)) return Failure(GetLastError());
    ++Next;
    return true;
}

bool TCardRange::Write(const uint8_t* Buffer) {
    Sector = Next;
    errno = 0;
    if (WriteSector(Volume, Sector, Buffer, CopySectorBytes) != CopySectorBytes) return Failure(GetLastError());
    ++Next;
    return true;
}

bool TCardRange::Finish() {
    const int Code = FlushVolume(Volume);
    // FlushVolume's 0 means success, and any other value is kept as the error.
    return Code == 0 || Failure(Code);
}

// ---- TFileRange

TFileRange::TFileRange(TFile& Source) : File(Source) {}

bool TFileRange::Seek(uint32_t First) {
    Sector = First;
    // 64-bit: sector 4194304 starts at 2 GiB, beyond any 32-bit offset.
    if (!File.SeekFromStart(static_cast<int64_t>(uint64_t{First} * CopySectorBytes)))
        return Failure(static_cast<int>(File.LastError));
    // Next moves only once the seek succeeded, so a failed Seek keeps the old position while
    // Sector already names the sector that was sought.
    Next = First;
    return true;
}

bool TFileRange::Read(uint8_t* Buffer) {
    Sector = Next;
    if (!File.Read(Buffer, CopySectorBytes)) return Failure(static_cast<int>(File.LastError));
    ++Next;
    return true;
}

bool TFileRange::Write(const uint8_t* Buffer) {
    Sector = Next;
    if (!File.Write(Buffer, CopySectorBytes)) return Failure(static_cast<int>(File.LastError));
    ++Next;
    return true;
}

bool TFileRange::Finish() { return File.Close() || Failure(static_cast<int>(File.LastError)); }

// ---- the loops

TCopyEnd CopySectors(TSectorRange& From, TSectorRange& To, uint32_t Count) {
    TSectorBuffer Buffer{};
    for (uint32_t I = 0; I < Count; ++I) {
        if (!From.Read(Buffer.data())) return TCopyEnd::ReadFailed;
        if (!To.Write(Buffer.data())) return TCopyEnd::WriteFailed;
    }
    return TCopyEnd::Done;
}

TCompareEnd CompareSectors(TSectorRange& Expected, TSectorRange& Actual, uint32_t Count) {
    TSectorBuffer Want{}, Got{};
    for (uint32_t I = 0; I < Count; ++I) {
        if (!Expected.Read(Want.data())) return TCompareEnd::ExpectedFailed;
        if (!Actual.Read(Got.data())) return TCompareEnd::ActualFailed;
        // The std::array comparison covers all 512 bytes, and Sector in both ranges then names the
        // sector that differs.
        if (Want != Got) return TCompareEnd::Differs;
    }
    return TCompareEnd::Same;
}

} // namespace zorsd
