// Preparing a full slot (4687 sectors, 300 s) for playback: sector copy,
// expansion, WAV writing and the envelope, each alone and all together, next
// to the shell's way of doing the same (dd piped into sox).
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/Audiofunc.h"
#include "audio/Envelope.h"
#include "audio/Extract.h"
#include "audio/Mmio.h"
#include "store/builder/CardImage.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;

namespace {

// These are the audio sectors of a full slot; SetBytes counts them at 512 bytes each, about 2.4 MB
// per iteration.
constexpr uint16_t FullSlot = 4687;

// This is one shared card image holding a single full-slot recording, plus the work folder the
// stages write into.
struct TBenchCard {
    testkit::TempDir Dir;
    std::string Image = Dir.File("card.img");
    std::string Work = Dir.File("work/");
    TAudioRecordHeader Header;

    TBenchCard() {
        const TCardRecording R = testkit::FixtureRecording(1, 1, FullSlot);
        Header = R.Header;
        testkit::TCardBuilder(1).Recording(R).Write(Image);
        ::mkdir(Work.c_str(), 0700);
        std::string Name;
        // The expand and envelope benchmarks read the RecordRawFileName file this leaves in Work
        // without extracting themselves.
        ExtractRecord(Image, Header, Work, TFormatSettings{}, {}, Name); // warm the page cache, leave work files
    }
};

// The function-local static builds the card on first use, and every benchmark after that shares
// the same image.
TBenchCard& Card() {
    static TBenchCard C;
    return C;
}

// The byte count is the same for every stage, iterations × 4687 × 512, so their throughputs
// compare on one slot size.
void SetBytes(benchmark::State& State) {
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * FullSlot * 512);
}

void BM_PrepareFullSlot(benchmark::State& State) {
    TBenchCard& C = Card();
    std::vector<uint8_t> Envelope;
    for (auto _ : State) {
        std::string Name;
        benchmark::DoNotOptimize(ExtractRecord(C.Image, C.Header, C.Work, TFormatSettings{}, {}, Name));
        benchmark::DoNotOptimize(LoadEnvelopeFile(C.Work + RecordRawFileName, Envelope));
    }
    SetBytes(State);
}
// Real time is measured because most of the work is file I/O, which CPU time would leave out.
BENCHMARK(BM_PrepareFullSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExtractFullSlot(benchmark::State& State) {
    TBenchCard& C = Card();
    for (auto _ : State) {
        std::string Name;
        benchmark::DoNotOptimize(ExtractRecord(C.Image, C.Header, C.Work, TFormatSettings{}, {}, Name));
    }
    SetBytes(State);
}
BENCHMARK(BM_ExtractFullSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExpandFullSlot(benchmark::State& State) {
    TBenchCard& C = Card();
    for (auto _ : State)
        benchmark::DoNotOptimize(ExpandRawFile(C.Work + RecordRawFileName, C.Work + "bench-audio.raw"));
    SetBytes(State);
}
BENCHMARK(BM_ExpandFullSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteWavFullSlot(benchmark::State& State) {
    TBenchCard& C = Card();
    // The file is expanded once before the loop, so the timed part only turns the expanded file
    // into a WAV.
    ExpandRawFile(C.Work + RecordRawFileName, C.Work + "bench-audio.raw");
    for (auto _ : State)
        benchmark::DoNotOptimize(WriteWavFile(RecordWaveFormat(), C.Work + "bench-audio.raw", C.Work + "bench.wav"));
    SetBytes(State);
}
BENCHMARK(BM_WriteWavFullSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EnvelopeFullSlot(benchmark::State& State) {
    TBenchCard& C = Card();
    std::vector<uint8_t> Envelope;
    for (auto _ : State) benchmark::DoNotOptimize(LoadEnvelopeFile(C.Work + RecordRawFileName, Envelope));
    SetBytes(State);
}
BENCHMARK(BM_EnvelopeFullSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same slot cut out with dd and turned into a 16-bit WAV by sox (its
// mu-law expansion stands in for the recorder's companding: the same work).
void BM_DdSoxFullSlot(benchmark::State& State) {
    // Without sox the benchmark is marked skipped instead of timing a shell command that cannot do
    // the work.
    if (std::system("command -v sox >/dev/null 2>&1") != 0) {
        State.SkipWithError("sox is not installed");
        return;
    }
    TBenchCard& C = Card();
    // Slot 1 starts at sector RecordSlotSectors, as the scans read it; one more sector skips its
    // header, so dd copies exactly the 4687 audio sectors.
    const std::string Command = "dd if='" + C.Image + "' bs=512 skip=" + std::to_string(RecordSlotSectors + 1) +
                                " count=" + std::to_string(FullSlot) +
                                " status=none | sox -t raw -r 8000 -e mu-law -b 8 -c 1 - -b 16 -e signed '" + C.Work +
                                "sox.wav'";
    // Each iteration starts a fresh shell, dd and sox, so process start-up is part of the measured
    // time.
    for (auto _ : State) benchmark::DoNotOptimize(std::system(Command.c_str()));
    SetBytes(State);
}
BENCHMARK(BM_DdSoxFullSlot)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
