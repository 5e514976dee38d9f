// Feeds arbitrary bytes to the whole reading path of a damaged card: the bytes
// become a card image of one cylinder (sector 0, the header sectors of slots 1
// and 2, then audio from sector 4689 on), which is chosen, scanned, backed up,
// and whose recordings are extracted into a work folder as the window does.
// Nothing may crash, hang or leave the work folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "audio/Extract.h"
#include "card/ChosenCard.h"
#include "store/FsImage.h"
#include "store/RecordHeader.h"
#include "store/Scan.h"

using namespace zorsd;

namespace {

constexpr uint64_t CardSectors = 16065; // one cylinder: slots 0, 1 and 2

const std::string& ScratchFolder() {
    static const std::string Path = [] {
        char Dir[] = "/tmp/zorsd-fuzz-card-XXXXXX";
        if (!mkdtemp(Dir)) std::abort();
        return std::string(Dir) + "/";
    }();
    return Path;
}

void WriteAt(int Fd, uint64_t Sector, const uint8_t* Data, size_t Size) {
    if (Size > 0 && pwrite(Fd, Data, Size, static_cast<off_t>(Sector * SectorSize)) != static_cast<ssize_t>(Size))
        std::abort();
}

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
    const std::string Card = ScratchFolder() + "card.img";
    const int Fd = open(Card.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0 || ftruncate(Fd, static_cast<off_t>(CardSectors * SectorSize)) != 0) std::abort();
    auto Piece = [&](size_t Index, size_t Length) {
        const size_t From = std::min(Size, Index);
        return std::pair{Data + From, std::min(Length, Size - From)};
    };
    const auto [S0, N0] = Piece(0, SectorSize);
    const auto [S1, N1] = Piece(SectorSize, SectorSize);
    const auto [S2, N2] = Piece(2 * SectorSize, SectorSize);
    const auto [Audio, NAudio] = Piece(3 * SectorSize, Size);
    WriteAt(Fd, 0, S0, N0);
    WriteAt(Fd, RecordSlotSectors, S1, N1);
    WriteAt(Fd, 2 * RecordSlotSectors, S2, N2);
    WriteAt(Fd, RecordSlotSectors + 1, Audio, NAudio);
    close(Fd);

    const TFormatSettings Fs;
    const TCardChoice Choice = ChooseCard(Card, Fs);
    if (!Choice.GeometryRead || Choice.TotalSectors != static_cast<int32_t>(CardSectors)) std::abort();

    TRows Rows;
    const std::atomic<bool> Terminated{false};
    RunScan(Card, Choice.TotalSectors, Rows, Terminated);

    const TDebugLog Quiet = [](const std::string&) {};
    const std::string Work = ScratchFolder() + "work/";
    mkdir(Work.c_str(), 0755);
    for (const TAudioRecordHeader& H : Rows.Headers) {
        const std::string Name = MakeSaveFileName(H, Fs);
        if (Name.find('/') != std::string::npos || Name.empty()) std::abort();
        WaveformHintText(H, Fs);
        std::string SaveName;
        ExtractRecord(Card, H, Work, Fs, Quiet, SaveName);
    }
    ReadFileSystemImage(Card, ScratchFolder() + "fs.zrs", Quiet);
    return 0;
}
