/*
 * Runs the CLI's scan and demo commands on card images built by TCardBuilder and checks their JSON
 * and text output byte for byte. Most tests share the three-cylinder card from WriteSampleCard,
 * whose recordings cover a Cyrillic address, a start at device time 0 and a date in 2100. Each
 * other test changes one thing: the process locale, a loop block device, an empty or too-small
 * image, a held card lock, or bad arguments. Tests that need root or localedef skip through
 * ZORSD_MACHINE_SKIP.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "card/CardLock.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/LoopDevice.h"
#include "tests/cli/CliRun.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using nlohmann::json;
using testkit::RunCli;
using testkit::TCardBuilder;
using testkit::TempDir;

// Three cylinders (10 slots) with a Cyrillic recording, a plain one and one
// whose number differs from its slot.
std::string WriteSampleCard(const TempDir& Dir) {
    TCardBuilder Card(3);
    // FixtureRecording takes slot, number, sector count, address, console and device time. Device
    // time 0 comes out as 2000-01-01T00:00:00 in the scan below.
    Card.Recording(testkit::FixtureRecording(2, 2, 231, "Диспетчер", "ПУ-1", 530719632)) // 25.10.2016 14:07:12
        .Recording(testkit::FixtureRecording(4, 4, 512, "101", "Console 3", 0))
        .Recording(testkit::FixtureRecording(5, 7, 0, "", "", 3160857600u)); // 29.02.2100 on the device
    return Card.Write(Dir.File("card.img"));
}

TEST(CliScan, JsonDescribesTheCardAndEveryRecording) {
    TempDir Dir;
    const std::string Path = WriteSampleCard(Dir);
    const auto R = RunCli({"scan", Path, "--json"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    const json Out = json::parse(R.Out);

    EXPECT_EQ(Out["path"], Path);
    EXPECT_EQ(Out["geometry"], json::parse(R"({"cylinders": 3, "tracks_per_cylinder": 255,
                                               "sectors_per_track": 63, "bytes_per_sector": 512})"));
    // 3 cylinders × 255 tracks × 63 sectors = 48195 sectors, which the scan divides into 10 slots.
    EXPECT_EQ(Out["total_sectors"], 48195);
    EXPECT_EQ(Out["slot_count"], 10);
    // Numbers are JSON numbers; the window's texts stand beside them.
    EXPECT_TRUE(Out["used_share"].is_number()) << Out["used_share"];
    // 3 used slots of 10 give exactly 30.0.
    EXPECT_EQ(Out["used_share"], 30.0);
    EXPECT_EQ(Out.at("used_share_text"), "30.0 %");
    EXPECT_EQ(Out["log"], json::array());

    // Durations are sector_count × 512 / 8000 seconds: 231 sectors give 14.784 and 512 give
    // 32.768. size_kb is twice the sector count, giving 462 and 1024.
    const json Expected = json::parse(R"([
      {"slot": 2, "number": 2, "caption": "Разговор 2", "address": "Диспетчер", "console": "ПУ-1",
       "start_time": "2016-10-25T14:07:12", "start_time_text": "25/10/2016 14:07",
       "duration_seconds": 14.784, "duration_text": "14.8 сек", "size_kb": 462, "size_text": "462 кБ",
       "sector_count": 231},
      {"slot": 4, "number": 4, "caption": "Разговор 4", "address": "101", "console": "Console 3",
       "start_time": "2000-01-01T00:00:00", "start_time_text": "01/01/2000 00:00",
       "duration_seconds": 32.768, "duration_text": "32.8 сек", "size_kb": 1024, "size_text": "1 0 кБ",
       "sector_count": 512},
      {"slot": 5, "number": 7, "caption": "Разговор 7", "address": "", "console": "",
       "start_time": "2100-02-29T00:00:00", "start_time_text": "29/02/2100 00:00",
       "duration_seconds": 0, "duration_text": "0.0 сек", "size_kb": 0, "size_text": "0 кБ",
       "sector_count": 0}
    ])");
    ASSERT_EQ(Out["records"].size(), Expected.size());
    // The records are compared one at a time, so a failure names the index that differs.
    for (size_t i = 0; i < Expected.size(); ++i) EXPECT_EQ(Out["records"][i], Expected[i]) << "record " << i;
}

// The records are written as the scan finds them, yet the output is the text
// of one pretty-printed object: with rows, with none kept, and sorted.
TEST(CliScan, StreamedJsonIsOnePrettyPrintedObject) {
    TempDir Dir;
    const std::string Path = WriteSampleCard(Dir);
    // Four runs: the full list, a --text filter that keeps no row, a sort by start in descending
    // order, and a one-cylinder card with no recordings.
    for (const std::vector<std::string>& Args : {std::vector<std::string>{"scan", Path, "--json"},
                                                 {"scan", Path, "--json", "--text", "nobody"},
                                                 {"scan", Path, "--json", "--sort", "-start"},
                                                 {"scan", TCardBuilder(1).Write(Dir.File("empty.img")), "--json"}}) {
        const auto R = RunCli(Args);
        ASSERT_EQ(R.ExitCode, 0) << R.Err;
        // ordered_json keeps the keys in output order. Dumping the parsed text with indent 2 must
        // therefore give back the output exactly, and any other spacing or a missing final newline
        // fails.
        EXPECT_EQ(R.Out, nlohmann::ordered_json::parse(R.Out).dump(2) + "\n") << Args.back();
    }
    const auto Sorted = RunCli({"scan", Path, "--json", "--sort", "-start"});
    std::vector<int> Slots;
    const json SortedOut = json::parse(Sorted.Out);
    for (const auto& Record : SortedOut["records"]) Slots.push_back(Record["slot"]);
    // Start times in descending order: slot 5 (2100), slot 2 (2016), slot 4 (2000).
    EXPECT_EQ(Slots, (std::vector<int>{5, 2, 4}));
}

TEST(CliScan, TextShowsTheRowsAsTheListDoes) {
    TempDir Dir;
    const auto R = RunCli({"scan", WriteSampleCard(Dir)});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    // Each row holds caption, address, console, start, duration and size, separated by tabs; the
    // empty address and console of slot 5 leave three tabs in a row. The lines after the rows give
    // the rows shown, the slot count and the used share.
    EXPECT_EQ(R.Out, "Разговор 2\tДиспетчер\tПУ-1\t25/10/2016 14:07\t14.8 сек\t462 кБ\n"
                     "Разговор 4\t101\tConsole 3\t01/01/2000 00:00\t32.8 сек\t1 0 кБ\n"
                     "Разговор 7\t\t\t29/02/2100 00:00\t0.0 сек\t0 кБ\n"
                     "Записей: 3\n"
                     "Всего записей: 10\n"
                     "Использовано: 30.0 %\n");
}

// A Russian locale built for the test shows the user's separators; skipped
// where the locale sources are not installed.
TEST(CliScan, TextsFollowTheProcessLocale) {
    TempDir Dir;
    const std::string Locales = Dir.File("locales");
    // localedef compiles the ru_RU sources with UTF-8 into the temporary folder, so no system-wide
    // locale is needed. Its output is silenced.
    const std::string Command = "localedef -i ru_RU -f UTF-8 " + Locales + "/ru_RU.UTF-8 >/dev/null 2>&1";
    if (std::system(("mkdir -p " + Locales).c_str()) != 0 || std::system(Command.c_str()) != 0)
        ZORSD_MACHINE_SKIP() << "cannot build the ru_RU.UTF-8 locale (localedef or locale sources missing)";

    // LOCPATH makes glibc look up the locale named by LC_ALL in the folder built above.
    const auto R = RunCli({"scan", WriteSampleCard(Dir), "--json"}, {"LOCPATH=" + Locales, "LC_ALL=ru_RU.UTF-8"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    const json Out = json::parse(R.Out);
    EXPECT_EQ(Out.at("used_share_text"), "30,0 %");
    EXPECT_EQ(Out["used_share"], 30.0); // a JSON number whatever the locale
    EXPECT_EQ(Out["records"][0]["duration_text"], "14,8 сек");
    // The Russian texts use dots in dates and a comma as decimal separator, while start_time stays
    // in ISO 8601.
    EXPECT_EQ(Out["records"][0]["start_time_text"], "25.10.2016 14:07");
    EXPECT_EQ(Out["records"][0]["start_time"], "2016-10-25T14:07:12");
}

// The same card through a block device: geometry from the kernel, the same rows.
TEST(CliScan, ListsTheSameRecordingsThroughABlockDevice) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "attaching a loop device needs root";
    TempDir Dir;
    const std::string Path = WriteSampleCard(Dir);
    // The image file and the loop device are read from the same image, so both scans must list the
    // same content.
    testkit::TLoopDevice Loop(Path, "-r");
    ZORSD_LOOP_OR_SKIP(Loop);

    const auto FromFile = RunCli({"scan", Path, "--json"});
    const auto FromDevice = RunCli({"scan", Loop.Path(), "--json"});
    ASSERT_EQ(FromDevice.ExitCode, 0) << FromDevice.Err;
    json File = json::parse(FromFile.Out), Device = json::parse(FromDevice.Out);
    EXPECT_EQ(Device["path"], Loop.Path());
    // The two outputs differ only in the path given, so it is removed from both before the whole
    // objects are compared. Geometry and total_sectors read from the kernel must then match those
    // read from the file.
    File.erase("path");
    Device.erase("path");
    EXPECT_EQ(Device, File);
}

TEST(CliScan, EmptyCardHasNoRowsAndNoShare) {
    TempDir Dir;
    TCardBuilder Card(1); // 16065 sectors: 3 slots, none used
    const auto R = RunCli({"scan", Card.Write(Dir.File("card.img")), "--json"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    const json Out = json::parse(R.Out);
    EXPECT_EQ(Out["slot_count"], 3);
    EXPECT_EQ(Out["records"], json::array());
    // With no slot used the share is 0.0, still a number and not a missing field.
    EXPECT_EQ(Out["used_share"], 0.0);
    EXPECT_EQ(Out.at("used_share_text"), "0.0 %");
}

// 7 of 27 slots: the number carries the text's one decimal, 25.9.
TEST(CliScan, UsedShareIsANumberRoundedLikeItsText) {
    TempDir Dir;
    TCardBuilder Card(8); // 128520 sectors: 27 slots
    // Recording(Slot, 1) writes one sector each. 7/27 = 25.925… % is rounded to one decimal, 25.9,
    // in both the number and the text.
    for (uint32_t Slot = 1; Slot <= 7; ++Slot) Card.Recording(Slot, 1);
    const auto R = RunCli({"scan", Card.Write(Dir.File("card.img")), "--json"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    const json Out = json::parse(R.Out);
    EXPECT_EQ(Out["slot_count"], 27);
    EXPECT_EQ(Out["used_share"].dump(), "25.9");
    EXPECT_EQ(Out.at("used_share_text"), "25.9 %");
    // One sector lasts 512 / 8000 = 0.064 seconds.
    EXPECT_EQ(Out.at("records").at(0).at("duration_seconds").dump(), "0.064");
}

TEST(CliScan, UnreadableOrUnusableCardsFailWithAMessage) {
    TempDir Dir;
    // 16064 sectors of zeros, one short of the 16065 sectors in a cylinder. The error for it must
    // name the file.
    testkit::WriteWholeFile(Dir.File("small.img"), std::string(16064 * 512, '\0')); // less than a cylinder
    struct TCase {
        std::vector<std::string> Args;
        std::string ErrPart;
    };
    const TCase Cases[] = {
        {{"scan", Dir.File("missing.img")}, "No such file or directory"},
        {{"scan", Dir.File("missing.img"), "--json"}, "No such file or directory"},
        {{"scan", Dir.File("small.img")}, Dir.File("small.img")},
    };
    for (const auto& C : Cases) {
        const auto R = RunCli(C.Args);
        // Each failure exits with 1 and prints nothing on standard output, even with --json.
        EXPECT_EQ(R.ExitCode, 1) << C.Args[1];
        EXPECT_EQ(R.Out, "") << C.Args[1];
        EXPECT_NE(R.Err.find(C.ErrPart), std::string::npos) << R.Err;
    }
}

// A card that could not be read is no empty card: no counts, the reason on
// standard error; JSON says the list is not complete.
TEST(CliScan, ACardNotReadIsNeverCountedAsAnEmptyCard) {
    TempDir Dir;
    const std::string Busy = TCardBuilder(3).Recording(1).Write(Dir.File("busy.img"));
    // A restore holds the card for the whole wait: nothing is read.
    const TCardLock Restore(Busy, TCardLock::Exclusive);
    // Busy() being false means the lock was taken, which the refusals below depend on.
    ASSERT_FALSE(Restore.Busy());
    auto R = RunCli({"scan", Busy});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Out, "") << "no counts for a card that was not read";
    EXPECT_NE(R.Err.find("Карта не прочитана: " + Busy + "\n"), std::string::npos) << R.Err;
    R = RunCli({"scan", Busy, "--json"});
    EXPECT_EQ(R.ExitCode, 1);
    const json J = json::parse(R.Out);
    EXPECT_EQ(J["complete"], false);
    EXPECT_EQ(J["records"].size(), 0u);
    // rfind from position 0 can only match at the start, so this checks that the reason begins
    // with the text.
    EXPECT_EQ(J["reason"].get<std::string>().rfind("слоты 1–9 не просмотрены: SD карта занята", 0), 0u) << J["reason"];

    // A whole card is complete.
    R = RunCli({"scan", WriteSampleCard(Dir), "--json"});
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(json::parse(R.Out)["complete"], true);
}

TEST(CliScan, UsageErrors) {
    const struct {
        std::vector<std::string> Args;
        const char* Culprit;
    } Cases[] = {
        {{"scan"}, "PATH"},
        {{"scan", "a.img", "--jsn"}, "--jsn"},
        {{"demo"}, "PATH"},
    };
    // ExpectUsageError checks each result against its culprit. A missing PATH is reported for both
    // scan and demo.
    for (const auto& C : Cases) testkit::ExpectUsageError(RunCli(C.Args), C.Culprit, C.Args.back());
}

TEST(CliDemo, WritesACardTheScanLists) {
    TempDir Dir;
    const std::string Path = Dir.File("demo.img");
    const auto Made = RunCli({"demo", Path});
    ASSERT_EQ(Made.ExitCode, 0) << Made.Err;

    const auto R = RunCli({"scan", Path, "--json"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    const json Out = json::parse(R.Out);
    // The demo card has 27 slots and 6 to 8 recordings, each with its slot equal to its number.
    EXPECT_EQ(Out["slot_count"], 27);
    ASSERT_GE(Out["records"].size(), 6u);
    ASSERT_LE(Out["records"].size(), 8u);
    bool Cyrillic = false;
    for (const json& Rec : Out["records"]) {
        EXPECT_EQ(Rec["slot"], Rec["number"]);
        // The duration is worked out from the sector count at 512 bytes per sector and 8000 bytes
        // per second, and each must last from 5 to 40.5 seconds.
        const double Seconds = Rec["sector_count"].get<int>() * 512 / 8000.0;
        EXPECT_GE(Seconds, 5.0);
        EXPECT_LE(Seconds, 40.5);
        Cyrillic = Cyrillic || Rec["address"].get<std::string>().find("\xD0") != std::string::npos;
    }
    EXPECT_TRUE(Cyrillic);
}

TEST(CliDemo, UnwritablePathFails) {
    TempDir Dir;
    // The folder does not exist, so the write fails and the message names the path.
    const auto R = RunCli({"demo", Dir.File("no-such-folder/demo.img")});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find("no-such-folder/demo.img"), std::string::npos) << R.Err;
}

} // namespace
} // namespace zorsd
