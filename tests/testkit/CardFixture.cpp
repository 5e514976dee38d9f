/*
 * Builds card images for tests: device time from a calendar date, seeded audio bytes, fixture
 * recordings with CP1251 header text, and a chaining builder that fills a TCardImageLayout.
 * Setters only change the layout or the cut slot; nothing reaches disk until Write, which writes
 * the image with WriteCardImage and may then truncate it.
 */
#include "tests/testkit/CardFixture.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

namespace zorsd::testkit {

uint32_t DeviceTimeOf(int Year, unsigned Month, unsigned Day, int Hour, int Minute, int Second) {
    using namespace std::chrono;
    // Days since the epoch. The day after it gives 1, so one second into that day returns 86401.
    const auto Days = sys_days{year{Year} / month{Month} / day{Day}} - sys_days{year{2000} / January / 1};
    return static_cast<uint32_t>(Days.count() * 86400 + Hour * 3600 + Minute * 60 + Second);
}

std::vector<uint8_t> AudioPattern(size_t Bytes, uint32_t Seed) {
    std::vector<uint8_t> Out(Bytes);
    // Seed is mixed once before the loop. Each byte is then the top 8 bits of the state after one
    // multiply-add step, so the bytes depend on both Seed and position.
    uint32_t State = Seed * 2654435761u + 12345u;
    for (size_t i = 0; i < Bytes; ++i) {
        State = State * 1103515245u + 12345u;
        Out[i] = static_cast<uint8_t>(State >> 24);
    }
    return Out;
}

TCardRecording FixtureRecording(uint32_t Slot, uint16_t Number, uint16_t SectorCount, const std::string& AddressUtf8,
                                const std::string& ConsoleUtf8, uint32_t StartTime) {
    TCardRecording R;
    R.Slot = Slot;
    R.Header = MakeRecordHeader(Number, SectorCount, StartTime, EncodeCp1251(AddressUtf8), EncodeCp1251(ConsoleUtf8));
    R.Audio = AudioPattern(static_cast<size_t>(SectorCount) * SectorSize, Number);
    return R;
}

TCardBuilder& TCardBuilder::NoFileSystem() {
    FSpec.WithFileSystem = false;
    return *this;
}

TCardBuilder& TCardBuilder::FileSystemTable(std::vector<std::pair<uint16_t, uint16_t>> Table) {
    FSpec.WithFileSystem = true;
    FSpec.FileSystemTable = std::move(Table);
    return *this;
}

TCardBuilder& TCardBuilder::Recording(uint32_t Slot, uint16_t SectorCount) {
    // The recording number is Slot truncated to 16 bits.
    return Recording(FixtureRecording(Slot, static_cast<uint16_t>(Slot), SectorCount));
}

TCardBuilder& TCardBuilder::Recording(const TCardRecording& R) {
    FSpec.Recordings.push_back(R);
    return *this;
}

TCardBuilder& TCardBuilder::CutAtSlot(uint32_t Slot) {
    FCutAtSlot = Slot;
    return *this;
}

int32_t TCardBuilder::TotalSectors() const { return static_cast<int32_t>(FSpec.Cylinders * SectorsPerCylinder); }

std::string TCardBuilder::Write(const std::string& Path) const {
    if (!WriteCardImage(Path, FSpec)) {
        ADD_FAILURE() << "card image not written: " << Path << ": " << std::strerror(errno);
        // ADD_FAILURE is non-fatal: the test goes on, and Path is returned anyway.
        return Path;
    }
    // FCutAtSlot stays -1 unless CutAtSlot was called. The cut length is Slot × RecordSlotSectors
    // × SectorSize bytes.
    if (FCutAtSlot >= 0) {
        const off_t End = static_cast<off_t>(FCutAtSlot) * RecordSlotSectors * SectorSize;
        if (truncate(Path.c_str(), End) != 0) ADD_FAILURE() << "image not cut: " << std::strerror(errno);
    }
    return Path;
}

} // namespace zorsd::testkit
