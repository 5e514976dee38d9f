// Feeds arbitrary bytes to the restore as an image file, written onto a card
// held in memory: the first two bytes choose the card's size (10 to 4999
// sectors), the rest is the image. A restore either succeeds with the
// image's whole sectors on the card and the rest as it was, or leaves the
// card exactly as it was: it never writes half an image, never makes the
// card longer, and leaves no file behind.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/MemoryFile.h"
#include "store/FsImage.h"

using namespace zorsd;

namespace {

// Every sector of the card is recognisable: its number in its first bytes.
std::string CardBytes(uint32_t Sectors) {
    std::string Bytes(size_t{Sectors} * 512, 'c');
    for (uint32_t S = 0; S < Sectors; ++S) Bytes.replace(size_t{S} * 512, 8, std::to_string(10000000 + S));
    return Bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2) return 0;
    static fuzz::TMemoryFile Card("card"), Image("image");
    const uint32_t CardSectors = 10 + (Data[0] | (Data[1] << 8)) % 4990;
    const std::string Before = CardBytes(CardSectors);
    Card.Reset(0);
    Card.WriteAt(0, Before.data(), Before.size());
    const std::string ImageBytes(reinterpret_cast<const char*>(Data) + 2, Size - 2);
    Image.Reset(0);
    Image.WriteAt(0, ImageBytes.data(), ImageBytes.size());

    const TImageOutcome Outcome = WriteFileSystemImage(Card.Path(), Image.Path(), [](const std::string&) {});
    const std::string After = Card.Contents();
    if (After.size() != Before.size()) std::abort();
    if (Outcome.Succeeded()) {
        const size_t Whole = ImageBytes.size() / 512 * 512;
        if (Whole > After.size() || After.compare(0, Whole, ImageBytes, 0, Whole) != 0 ||
            After.compare(Whole, std::string::npos, Before, Whole, std::string::npos) != 0)
            std::abort();
    } else if (After != Before) {
        std::abort();
    }
    return 0;
}
