// Finding calls and keeping the card from the command line: filters and
// order of scan and export, and the card archive.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using testkit::FixtureRecording;
using testkit::RunCli;
using testkit::TempDir;

uint32_t At(int Y, unsigned Mo, unsigned D, int H = 0, int Mi = 0) { return testkit::DeviceTimeOf(Y, Mo, D, H, Mi); }

// Five calls: number, address, console, start, sectors (125 sectors = 8 s).
std::string WriteCallCard(const TempDir& Dir) {
    return testkit::TCardBuilder(3)
        .Recording(FixtureRecording(1, 1, 125, "Диспетчер", "ПУ-1", At(2016, 10, 25, 14, 7)))
        .Recording(FixtureRecording(2, 2, 250, "Охрана", "ПУ-2", At(2016, 10, 26, 9, 0)))
        .Recording(FixtureRecording(3, 3, 60, "ДИСПЕТЧЕР 2", "Пульт", At(2016, 11, 1, 0, 0)))
        .Recording(FixtureRecording(4, 4, 500, "101", "ПУ-1", At(2016, 10, 24, 23, 59)))
        .Recording(FixtureRecording(5, 5, 125, "Склад", "пу-1", At(2017, 1, 1, 12, 0)))
        .Write(Dir.File("card.img"));
}

std::vector<int> NumbersOf(const std::string& JsonText) {
    std::vector<int> Numbers;
    const auto Out = nlohmann::json::parse(JsonText);
    for (const auto& R : Out["records"]) Numbers.push_back(R["number"]);
    return Numbers;
}

TEST(CliFind, ScanFiltersAndSorts) {
    TempDir Dir;
    const std::string Card = WriteCallCard(Dir);
    const struct {
        std::vector<std::string> Options;
        std::vector<int> Numbers;
    } Cases[] = {
        {{}, {1, 2, 3, 4, 5}},
        {{"--text", "диспетчер"}, {1, 3}},
        {{"--text", "пу-1", "--sort", "-start"}, {5, 1, 4}},
        {{"--from", "2016-10-25", "--to", "2016-10-26"}, {1, 2}},                // a date alone takes its whole day
        {{"--from", "2016-10-25T14:07", "--to", "2016-11-01T00:00"}, {1, 2, 3}}, // both ends included
        {{"--min-duration", "8", "--max-duration", "16"}, {1, 2, 5}},
        {{"--sort", "duration"}, {3, 1, 5, 2, 4}}, // equal durations in slot order
        {{"--sort", "-number", "--max-duration", "8"}, {5, 3, 1}},
        {{"--text", "нет такого"}, {}},
        {{"--text", "ДИСПЕТЧЁР"}, {1, 3}}, // ё typed finds е
        // The device clock's last day and the dates past it: "to" means no bound, "from" keeps nothing.
        {{"--to", "2136-02-06"}, {1, 2, 3, 4, 5}},
        {{"--to", "2999-12-31T23:59"}, {1, 2, 3, 4, 5}},
        {{"--from", "2137-01-01"}, {}},
    };
    for (const auto& C : Cases) {
        std::vector<std::string> Args{"scan", Card, "--json"};
        Args.insert(Args.end(), C.Options.begin(), C.Options.end());
        const auto R = RunCli(Args);
        ASSERT_EQ(R.ExitCode, 0) << R.Err;
        EXPECT_EQ(NumbersOf(R.Out), C.Numbers) << testing::PrintToString(C.Options);
        EXPECT_EQ(nlohmann::json::parse(R.Out)["found_count"], 5);
    }
    const auto Text = RunCli({"scan", Card, "--text", "ПУ-2"});
    EXPECT_NE(Text.Out.find("Записей: 1 из 5\n"), std::string::npos) << Text.Out;
    EXPECT_NE(Text.Out.find("Использовано: 50.0 %\n"), std::string::npos) << "the share counts every recording";

    // Wrong usage, also a duration that would switch its bound off (nan) or
    // overflows; the message names the value, not a 309-digit bound.
    for (const auto& Bad : std::vector<std::vector<std::string>>{{"--from", "2016-13-01"},
                                                                 {"--to", "yesterday"},
                                                                 {"--sort", "address"},
                                                                 {"--min-duration", "-1"},
                                                                 {"--min-duration", "nan"},
                                                                 {"--max-duration", "NaN"},
                                                                 {"--max-duration", "inf"},
                                                                 {"--min-duration", "1e400"},
                                                                 {"--min-duration", "8s"}}) {
        std::vector<std::string> Args{"scan", Card};
        Args.insert(Args.end(), Bad.begin(), Bad.end());
        const auto R = RunCli(Args);
        EXPECT_EQ(R.ExitCode, 2) << Bad[0] << " " << Bad[1];
        EXPECT_NE(R.Err.find(Bad[1]), std::string::npos) << R.Err;
        EXPECT_LT(R.Err.size(), 200u) << R.Err;
    }
}

TEST(CliFind, ExportSavesOnlyTheRowsKept) {
    TempDir Dir;
    const auto R =
        RunCli({"export", WriteCallCard(Dir), "--out", Dir.File("out"), "--text", "пу-1", "--from", "2016-10-25"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(testkit::FilesIn(Dir.File("out")),
              (std::set<std::string>{"1_Диспетчер 14_07_00 25_Oct_2016.wav", "5_Склад 12_00_00 01_Jan_2017.wav"}));
}

// A record asked for by number that the filter leaves out is on the card:
// the message says so instead of "not found".
TEST(CliFind, ExportOfARecordTheFilterLeavesOut) {
    TempDir Dir;
    const std::string Card = WriteCallCard(Dir);
    auto R = RunCli({"export", Card, "--out", Dir.File("out"), "--record", "2", "--text", "Диспетчер"});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Err, "Запись 2 не сохранена: её не пропускает фильтр\n");
    R = RunCli({"export", Card, "--out", Dir.File("out"), "--record", "9", "--text", "Диспетчер"});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Err, "Запись 9 не найдена на карте\n");
    EXPECT_TRUE(testkit::FilesIn(Dir.File("out")).empty());
}

TEST(CliFind, ArchiveOfTheDemoCardVerifies) {
    TempDir Dir;
    ASSERT_EQ(RunCli({"demo", Dir.File("demo.img")}).ExitCode, 0);
    const auto R = RunCli({"archive", Dir.File("demo.img"), "--out", Dir.File("archives")});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    ASSERT_FALSE(R.Out.empty());
    const std::string Folder = R.Out.substr(0, R.Out.size() - 1);
    EXPECT_EQ(Folder.rfind(Dir.File("archives/demo "), 0), 0u) << Folder;
    EXPECT_EQ(std::system(("cd '" + Folder + "' && sha256sum --quiet -c SHA256SUMS").c_str()), 0);
    // Python reads the index as columns: seven recordings, each with its file.
    const std::string Check =
        "python3 -c \"import csv,sys; rows=list(csv.reader(open(sys.argv[1], encoding='utf-8-sig'), delimiter=';'));"
        " assert len(rows) == 8 and all(len(r) == 11 and r[7] for r in rows[1:]), rows\" '" +
        Folder + "/index.csv'";
    EXPECT_EQ(std::system(Check.c_str()), 0);
    std::size_t Files = 0;
    for (const auto& E : std::filesystem::directory_iterator(Folder)) Files += E.path().extension() == ".wav";
    EXPECT_EQ(Files, 7u);
}

} // namespace
} // namespace zorsd
