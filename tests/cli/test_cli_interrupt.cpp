// Ctrl+C and SIGTERM end the long commands as "Отмена" ends them in the
// window: after the current file, with the index of what was kept, no
// temporary file left behind, and an exit status that does not say "done".
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/cli/CliRun.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

namespace fs = std::filesystem;
using testkit::FixtureRecording;
using testkit::ReadWholeFile;
using testkit::TCardBuilder;
using testkit::TempDir;

// 60 recordings of 1000 sectors each make the run long enough for the signal to arrive while files
// are still being written.
constexpr int Recordings = 60;
constexpr uint16_t SectorsEach = 1000;

std::string WriteLongCard(const TempDir& Dir) {
    TCardBuilder Card(18); // 61 slots
    for (uint32_t Slot = 1; Slot <= Recordings; ++Slot) Card.Recording(FixtureRecording(Slot, Slot, SectorsEach));
    return Card.Write(Dir.File("card.img"));
}

// With the error_code overloads, a folder that does not exist yet gives an empty list instead of
// throwing. The poll below relies on this before the command creates its output.
std::vector<fs::path> WavsUnder(const std::string& Folder) {
    std::vector<fs::path> Wavs;
    std::error_code Ec;
    for (auto It = fs::recursive_directory_iterator(Folder, Ec); !Ec && It != fs::recursive_directory_iterator();
         It.increment(Ec))
        if (It->path().extension() == ".wav") Wavs.push_back(It->path());
    return Wavs;
}

// Starts the command, sends Signal once its first WAV has appeared, and waits.
int InterruptAfterFirstFile(const std::vector<std::string>& Args, const std::string& Out, int Signal,
                            const TempDir& Dir) {
    // TMPDIR points into Dir so the test can check afterwards that the command's work folder is
    // gone.
    const pid_t Pid = testkit::StartCli(Args, Dir.File("stdout"), Dir.File("stderr"), {"TMPDIR=" + Dir.File("tmp")});
    EXPECT_GT(Pid, 0);
    // Polls every millisecond, at most 60000 times. The signal is sent even if no WAV appeared,
    // and the later checks then fail.
    for (int I = 0; I < 60000 && WavsUnder(Out).empty(); ++I) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill(Pid, Signal);
    return testkit::WaitForCli(Pid);
}

TEST(CliInterrupt, ArchiveStopsAfterTheCurrentFileAndIndexesWhatItKept) {
    TempDir Dir;
    fs::create_directories(Dir.File("tmp"));
    const std::string Card = WriteLongCard(Dir);
    const int Status =
        InterruptAfterFirstFile({"archive", Card, "--out", Dir.File("out")}, Dir.File("out"), SIGINT, Dir);
    const std::string Err = ReadWholeFile(Dir.File("stderr"));
    // 130 is 128 plus SIGINT (2).
    EXPECT_EQ(Status, 130) << Err;
    EXPECT_NE(Err.find("архив прерван\n"), std::string::npos) << Err;
    EXPECT_NE(Err.find("Архив неполный: "), std::string::npos) << Err;

    std::string Folder = ReadWholeFile(Dir.File("stdout"));
    ASSERT_FALSE(Folder.empty());
    // Stdout holds the archive folder's path followed by a newline, which is dropped here.
    Folder.pop_back();
    const std::string Index = ReadWholeFile(Folder + "/index.json");
    EXPECT_NE(Index.find("\"complete\": false"), std::string::npos);
    EXPECT_NE(Index.find("\"cancelled\": true"), std::string::npos);
    const size_t Kept = WavsUnder(Folder).size();
    EXPECT_GE(Kept, 1u);
    EXPECT_LT(Kept, static_cast<size_t>(Recordings));
    // Every file it kept is whole and listed with its checksum.
    EXPECT_EQ(std::system(("cd '" + Folder + "' && sha256sum --quiet -c SHA256SUMS").c_str()), 0);
    const std::string Sums = ReadWholeFile(Folder + "/SHA256SUMS");
    // One line per kept WAV plus one for card.zrs, so every kept file is listed.
    EXPECT_EQ(static_cast<size_t>(std::count(Sums.begin(), Sums.end(), '\n')), Kept + 1) << Sums; // and card.zrs
    EXPECT_TRUE(fs::is_empty(Dir.File("tmp"))) << "the archive's work folder is removed";
}

TEST(CliInterrupt, ExportStopsAfterTheCurrentFileAndSaysHowFarItGot) {
    TempDir Dir;
    fs::create_directories(Dir.File("tmp"));
    const std::string Card = WriteLongCard(Dir);
    const int Status =
        InterruptAfterFirstFile({"export", Card, "--out", Dir.File("out")}, Dir.File("out"), SIGTERM, Dir);
    const std::string Err = ReadWholeFile(Dir.File("stderr"));
    // SIGTERM (15) also expects 130 rather than 128 + 15, so both signals end the program with the
    // same status.
    EXPECT_EQ(Status, 130) << Err;
    const std::vector<fs::path> Kept = WavsUnder(Dir.File("out"));
    EXPECT_LT(Kept.size(), static_cast<size_t>(Recordings));
    EXPECT_NE(Err.find("Сохранение прервано: сохранено файлов " + std::to_string(Kept.size()) + " из 60\n"),
              std::string::npos)
        << Err;
    // Each file must be 46 + 1000 × 1024 = 1024046 bytes, so a file cut short by the signal would
    // fail this check.
    for (const fs::path& Wav : Kept) EXPECT_EQ(fs::file_size(Wav), 46u + SectorsEach * 1024u) << Wav;
    EXPECT_TRUE(fs::is_empty(Dir.File("tmp"))) << "the export's work folder is removed";
}

} // namespace
} // namespace zorsd
