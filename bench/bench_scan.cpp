// The scan of a whole 32 GB card (about 13,300 slots, 1,000 recordings) against
// a bare loop of the same single-sector reads: what the scan adds on top of the I/O.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

#include "store/RecordHeader.h"
#include "store/Scan.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

namespace {

using namespace zorsd;

constexpr uint32_t kCylinders = 3880; // 62,332,200 sectors: a 32 GB SDHC card
// These recordings are spread evenly over the slots by the builder loop below.
constexpr int kRecordings = 1000;

struct TBenchCard {
    testkit::TempDir Dir;
    std::string Path;
    int32_t TotalSectors = 0;
};

const TBenchCard& Card() {
    // The lambda runs on the first call only; both benchmarks and the closing comparison then read
    // the same image.
    static const std::unique_ptr<TBenchCard> Instance = [] {
        auto C = std::make_unique<TBenchCard>();
        testkit::TCardBuilder Builder(kCylinders);
        const int32_t Slots = SlotCountOf(Builder.TotalSectors());
        for (int i = 0; i < kRecordings; ++i)
            Builder.Recording(1 + static_cast<uint32_t>(i) * (Slots - 1) / kRecordings, 4);
        C->Path = Builder.Write(C->Dir.File("card32g.img"));
        C->TotalSectors = Builder.TotalSectors();
        return C;
    }();
    return *Instance;
}

// This listener only counts the rows the scan reports, so its total can be checked against the
// bare loop's count.
class TNoopListener : public TScanListener {
public:
    void ShowScanProgress(int32_t) override {}
    void ShowScanMessage(const std::string&) override {}
    void AddRecordRow(const uint8_t*) override { ++Rows; }
    void ShowScanStatistics() override {}
    int Rows = 0;
};

// Each call scans the whole image again and returns how many rows were reported.
int RunScanOnce() {
    TNoopListener Listener;
    const std::atomic<bool> Terminated{false};
    RunScan(Card().Path, Card().TotalSectors, Listener, Terminated);
    return Listener.Rows;
}

// The same reads with nothing around them: open, one pread per slot header, magic check, close.
int BarePreadLoop() {
    const int Fd = open(Card().Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return -1;
    uint8_t Sector[512];
    int Rows = 0;
    const uint32_t Slots = static_cast<uint32_t>(SlotCountOf(Card().TotalSectors));
    // Slot 0 is not read; slot i's header sits at byte i × RecordSlotSectors × 512, and a failed
    // or empty read ends the loop.
    for (uint32_t i = 1; i < Slots; ++i) {
        if (pread(Fd, Sector, sizeof Sector, static_cast<off_t>(uint64_t{i} * RecordSlotSectors * 512)) <= 0) break;
        if (std::memcmp(Sector, "AUDIORECORD", 11) == 0) ++Rows;
    }
    close(Fd);
    return Rows;
}

void BM_RunScan(benchmark::State& State) {
    for (auto _ : State) benchmark::DoNotOptimize(RunScanOnce());
    State.counters["slots"] = SlotCountOf(Card().TotalSectors);
    // This extra scan runs after the timed loop, so the counter costs nothing in the measured
    // time.
    State.counters["recordings"] = RunScanOnce();
}
BENCHMARK(BM_RunScan)->Unit(benchmark::kMillisecond);

void BM_BarePreadLoop(benchmark::State& State) {
    for (auto _ : State) benchmark::DoNotOptimize(BarePreadLoop());
    State.counters["recordings"] = BarePreadLoop();
}
BENCHMARK(BM_BarePreadLoop)->Unit(benchmark::kMillisecond);

// Best of several whole runs of Work, in milliseconds.
template <typename F>
double BestMilliseconds(F Work, int Runs = 15) {
    // The huge start value makes the first run always become the best.
    double Best = 1e300;
    for (int r = 0; r < Runs; ++r) {
        const auto Start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Work());
        const std::chrono::duration<double, std::milli> Took = std::chrono::steady_clock::now() - Start;
        Best = std::min(Best, Took.count());
    }
    return Best;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    // After the library's own runs, each side is timed alone again; taking the best run drops runs
    // slowed by other load on the machine.
    const double Scan = BestMilliseconds(RunScanOnce), Bare = BestMilliseconds(BarePreadLoop);
    // A ratio of 1.20, for example 120 ms against 100 ms, means the scan adds a fifth on top of
    // the bare reads.
    std::printf("RunScan %.3f ms, bare pread loop %.3f ms, ratio %.2f (best of 15 runs, %d slots, %d recordings)\n",
                Scan, Bare, Scan / Bare, SlotCountOf(Card().TotalSectors), RunScanOnce());
    return 0;
}
