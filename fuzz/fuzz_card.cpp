// Feeds arbitrary bytes to the whole reading path of a damaged card: the bytes
// become a card of one cylinder (sector 0, the header sectors of slots 1 and
// 2, then audio from sector 4689 on) held in memory, which is chosen,
// scanned, backed up, and whose recordings are extracted into a work folder
// as the window does. Nothing may crash, hang or stay behind in the
// temporary folder.
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/Extract.h"
#include "card/ChosenCard.h"
#include "fuzz/MemoryFile.h"
#include "store/FsImage.h"
#include "store/RecordHeader.h"
#include "store/Scan.h"

using namespace zorsd;

namespace {

constexpr uint64_t CardSectors = 16065; // one cylinder: slots 0, 1 and 2

class TRows : public TScanListener {
public:
    std::vector<TAudioRecordHeader> Headers;
    void ShowScanProgress(int32_t) override {}
    void ShowScanMessage(const std::string&) override {}
    void AddRecordRow(const uint8_t* Sector) override { Headers.push_back(ParseRecordHeader(Sector)); }
    void ShowScanStatistics() override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static fuzz::TMemoryFile CardFile("card");
    CardFile.Reset(CardSectors * SectorSize);
    auto Piece = [&](size_t Index, size_t Length) {
        const size_t From = std::min(Size, Index);
        return std::pair{Data + From, std::min(Length, Size - From)};
    };
    const auto [S0, N0] = Piece(0, SectorSize);
    const auto [S1, N1] = Piece(SectorSize, SectorSize);
    const auto [S2, N2] = Piece(2 * SectorSize, SectorSize);
    const auto [Audio, NAudio] = Piece(3 * SectorSize, Size);
    CardFile.WriteAt(0, S0, N0);
    CardFile.WriteAt(uint64_t{RecordSlotSectors} * SectorSize, S1, N1);
    CardFile.WriteAt(uint64_t{2} * RecordSlotSectors * SectorSize, S2, N2);
    CardFile.WriteAt((uint64_t{RecordSlotSectors} + 1) * SectorSize, Audio, NAudio);
    const std::string Card = CardFile.Path();

    const TFormatSettings Fs;
    const TCardChoice Choice = ChooseCard(Card, Fs);
    if (!Choice.GeometryRead || Choice.TotalSectors != static_cast<int32_t>(CardSectors)) std::abort();

    TRows Rows;
    const std::atomic<bool> Terminated{false};
    RunScan(Card, Choice.TotalSectors, Rows, Terminated);

    const TDebugLog Quiet = [](const std::string&) {};
    const std::string Work = fuzz::ScratchFolder() + "work/";
    mkdir(Work.c_str(), 0755);
    for (const TAudioRecordHeader& H : Rows.Headers) {
        const std::string Name = MakeSaveFileName(H, Fs);
        if (Name.find('/') != std::string::npos || Name.empty()) std::abort();
        WaveformHintText(H, Fs);
        std::string SaveName;
        ExtractRecord(Card, H, Work, Fs, Quiet, SaveName);
    }
    ReadFileSystemImage(Card, fuzz::ScratchFolder() + "fs.zrs", Quiet);
    fuzz::ClearScratchFolder();
    return 0;
}
