// Writes the card images the benchmarks read: a 32 GB card (3,880 cylinders)
// with RECORDINGS recordings spread over its slots, or with every slot used
// ("full"). Headers only, plus AUDIO sectors of sound each: the image stays
// sparse however large the card. CYLINDERS makes another size.
//   make_bench_card PATH [RECORDINGS|full] [AUDIO] [CYLINDERS]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "store/RecordHeader.h"
#include "tests/testkit/CardFixture.h"

int main(int Argc, char** Argv) {
    using namespace zorsd;
    if (Argc < 2) {
        std::fprintf(stderr, "usage: %s PATH [RECORDINGS|full] [AUDIO] [CYLINDERS]\n", Argv[0]);
        return 2;
    }
    const std::string Path = Argv[1];
    const std::string Count = Argc > 2 ? Argv[2] : "1000";
    const int Audio = Argc > 3 ? std::atoi(Argv[3]) : 4;
    const uint32_t Cylinders = Argc > 4 ? static_cast<uint32_t>(std::atoi(Argv[4])) : 3880; // 3880: a 32 GB card
    testkit::TCardBuilder Builder(Cylinders);
    const int32_t Slots = SlotCountOf(Builder.TotalSectors());
    const int Recordings = Count == "full" ? Slots - 1 : std::atoi(Count.c_str());
    for (int I = 0; I < Recordings; ++I) {
        const uint32_t Slot = 1 + static_cast<uint32_t>(static_cast<int64_t>(I) * (Slots - 1) / Recordings);
        Builder.Recording(testkit::FixtureRecording(Slot, static_cast<uint16_t>(Slot), static_cast<uint16_t>(Audio),
                                                    "Абонент " + std::to_string(I), "ПУ-1"));
    }
    Builder.Write(Path);
    std::printf("%s: %d slots, %d recordings\n", Path.c_str(), Slots, Recordings);
    return 0;
}
