// Card images for tests: a builder with sensible defaults over the product's
// card image writer, recognisable audio, and images cut short so that reads
// fail from a chosen slot on.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "store/builder/CardImage.h"

namespace zorsd::testkit {

// Device time of 25.10.2016 14:07:00, the default start of fixture recordings.
inline constexpr uint32_t FixtureStartTime = 530719620;

// Device time (seconds since 01.01.2000 00:00:00) of a calendar date, worked
// out with the standard library's calendar rather than the product's
// conversion; the two agree up to 28.02.2100.
uint32_t DeviceTimeOf(int Year, unsigned Month, unsigned Day, int Hour = 0, int Minute = 0, int Second = 0);

// Audio bytes that differ with Seed and position, so a copy from the wrong
// place or with a shifted sector is caught.
std::vector<uint8_t> AudioPattern(size_t Bytes, uint32_t Seed);

// A recording whose header sits in Slot, numbered Number, with SectorCount
// sectors of AudioPattern(…, Number) at the number's audio position.
TCardRecording FixtureRecording(uint32_t Slot, uint16_t Number, uint16_t SectorCount,
                                const std::string& AddressUtf8 = "Адрес", const std::string& ConsoleUtf8 = "ПУ-1",
                                uint32_t StartTime = FixtureStartTime);

class TCardBuilder {
public:
    explicit TCardBuilder(uint32_t Cylinders = 4) { FSpec.Cylinders = Cylinders; }

    TCardBuilder& NoFileSystem();
    TCardBuilder& FileSystemTable(std::vector<std::pair<uint16_t, uint16_t>> Table);
    // A recording in Slot numbered after it, with SectorCount audio sectors.
    TCardBuilder& Recording(uint32_t Slot, uint16_t SectorCount = 4);
    TCardBuilder& Recording(const TCardRecording& R);
    // The image file ends where the header sector of Slot begins: every read
    // from there on fails, while the geometry still claims the whole card.
    TCardBuilder& CutAtSlot(uint32_t Slot);

    const TCardImageLayout& Layout() const { return FSpec; }
    // Sectors of the whole card (Cylinders x 16065), as the chosen card would say.
    int32_t TotalSectors() const;
    // Writes the image; a failed write is a test failure. Returns Path.
    std::string Write(const std::string& Path) const;

private:
    TCardImageLayout FSpec;
    int64_t FCutAtSlot = -1;
};

} // namespace zorsd::testkit
