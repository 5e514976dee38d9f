// Finding a call and keeping the card:
// - filter and sort of 13,000 rows, the work of one keystroke in the filter
//   bar or one click on a column header;
// - the archive of a 2 GB card with 600 recordings against a plain read of
//   the same image (`cat > /dev/null`), as a ratio of times.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/CardArchive.h"
#include "store/builder/CardImage.h"
#include "store/RecordFilter.h"
#include "store/Zortime.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

namespace {

using namespace zorsd;

const char* const kAddresses[] = {"Диспетчер", "Охрана", "Склад №4", "Котельная", "101", "Gate A", "Пост 3", "Ёлкин"};
const char* const kConsoles[] = {"ПУ-1", "ПУ-2", "Пульт 3", "Console 4"};

const std::vector<TRecordRow>& Rows13000() {
    static const std::vector<TRecordRow> Rows = [] {
        std::vector<TRecordRow> R;
        for (int I = 0; I < 13000; ++I) {
            const uint32_t Start = DateTimeToDeviceTime({2016, 1 + I % 12, 1 + I % 28, I % 24, I % 60, 0}) + I;
            R.push_back(
                {I + 1, MakeRecordHeader(static_cast<uint16_t>(I + 1), static_cast<uint16_t>(1 + I * 7 % 4687), Start,
                                         EncodeCp1251(kAddresses[I % 8]), EncodeCp1251(kConsoles[I % 4]))});
        }
        return R;
    }();
    return Rows;
}

// Each keystroke of "диспет" filters all rows again.
void BM_FilterKeystroke(benchmark::State& State) {
    const auto& Rows = Rows13000();
    TRecordFilter Filter;
    Filter.Text = "дисп";
    Filter.MinDuration = 1.0;
    for (auto _ : State) {
        size_t Kept = 0;
        for (const TRecordRow& R : Rows) Kept += MatchesFilter(Filter, R.Header);
        benchmark::DoNotOptimize(Kept);
    }
    State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Rows.size()));
}
BENCHMARK(BM_FilterKeystroke)->Unit(benchmark::kMillisecond);

void BM_SortByColumn(benchmark::State& State) {
    const TSortKey Key = static_cast<TSortKey>(State.range(0));
    for (auto _ : State) {
        std::vector<TRecordRow> Rows = Rows13000();
        SortRecords(Rows, Key, false);
        benchmark::DoNotOptimize(Rows.data());
    }
}
BENCHMARK(BM_SortByColumn)
    ->Arg(static_cast<int>(TSortKey::Address))
    ->Arg(static_cast<int>(TSortKey::Start))
    ->Arg(static_cast<int>(TSortKey::Duration))
    ->Unit(benchmark::kMillisecond);

// 2 GB: 261 cylinders hold 893 slots; 600 of them carry a recording of
// about 3,300 sectors (1.65 MB of audio, 3.3 MB of WAV) each.
void BM_ArchiveAgainstCat(benchmark::State& State) {
    testkit::TempDir Dir;
    testkit::TCardBuilder Builder(261);
    std::vector<TRecordRow> Rows;
    for (int I = 0; I < 600; ++I) {
        const auto Slot = static_cast<uint32_t>(1 + I);
        const TCardRecording R =
            testkit::FixtureRecording(Slot, static_cast<uint16_t>(Slot), static_cast<uint16_t>(3000 + I % 600));
        Builder.Recording(R);
        Rows.push_back({static_cast<int32_t>(Slot), R.Header});
    }
    const std::string Card = Builder.Write(Dir.File("card2g.img"));
    std::filesystem::create_directories(Dir.File("out"));
    double Ratio = 0;
    for (auto _ : State) {
        std::system("sync; echo 3 > /proc/sys/vm/drop_caches 2>/dev/null");
        auto T0 = std::chrono::steady_clock::now();
        std::system(("cat '" + Card + "' > /dev/null").c_str());
        const double Cat = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();

        std::system("sync; echo 3 > /proc/sys/vm/drop_caches 2>/dev/null");
        const std::atomic<bool> Cancel{false};
        T0 = std::chrono::steady_clock::now();
        const TArchiveResult Result = ArchiveCard({Card, "bench", Dir.File("out"), "2026-12-13", TFormatSettings{}},
                                                  Rows, TScanEnd{}, {}, {}, Cancel);
        const double Archive = std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
        std::filesystem::remove_all(Result.Folder);
        State.counters["cat_s"] = Cat;
        State.counters["archive_s"] = Archive;
        Ratio = Archive / Cat;
    }
    State.counters["ratio"] = Ratio;
}
BENCHMARK(BM_ArchiveAgainstCat)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
