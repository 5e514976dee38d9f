// The CLI's dates, decimal separators and month names follow the process
// locale with the window's values, whether or not that locale is generated.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using testkit::RunCli;
using testkit::TempDir;

// Twelve recordings, one in each month of 2016, on the 15th at 09:08:07.
std::string WriteYearCard(const TempDir& Dir) {
    // Four cylinders give 13 slots, so the twelve recordings use 12 of 13 and the share is 12/13 =
    // 92.307… %, shown as 92.3 with the locale's decimal separator.
    testkit::TCardBuilder Card(4); // 13 slots
    for (int Month = 1; Month <= 12; ++Month) {
        const uint32_t Start = testkit::DeviceTimeOf(2016, static_cast<unsigned>(Month), 15, 9, 8, 7);
        // The recording in slot Month has number Month and 4 sectors. Its number and address lead
        // the exported file name; under the Russian cases, month 3 gives "3_Адрес 09_08_07
        // 15_мар_2016.wav".
        Card.Recording(testkit::FixtureRecording(Month, static_cast<uint16_t>(Month), 4, "Адрес", "ПУ-1", Start));
    }
    return Card.Write(Dir.File("card.img"));
}

struct TLocaleCase {
    std::vector<std::string> Env;
    std::string Date;  // separator of the list's date
    std::string Share; // the used share, 12 of 13 slots
    // Months holds the short month names, January first, that the export writes into file names.
    // Env goes to RunCli, and its last entry names the case in the trace.
    std::vector<std::string> Months;
};

const std::vector<std::string> Russian{"янв", "фев", "мар", "апр", "май", "июн",
                                       "июл", "авг", "сен", "окт", "ноя", "дек"};
const std::vector<std::string> English{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

TEST(CliLocale, ScanAndExportGiveTheWindowsValues) {
    // An empty LC_ALL is ignored, so the second case is decided by LANG. The C and en_US cases
    // give the slash in dates and the point as decimal separator.
    const TLocaleCase Cases[] = {
        {{"LC_ALL=ru_RU.UTF-8"}, ".", "92,3 %", Russian}, // not generated on this machine
        {{"LC_ALL=", "LANG=ru_RU.UTF-8"}, ".", "92,3 %", Russian},
        {{"LC_ALL=C"}, "/", "92.3 %", English},
        {{"LC_ALL=en_US.UTF-8"}, "/", "92.3 %", English},
    };
    for (const TLocaleCase& C : Cases) {
        SCOPED_TRACE(C.Env.back());
        TempDir Dir;
        const std::string Card = WriteYearCard(Dir);

        const auto Scan = RunCli({"scan", Card}, C.Env);
        ASSERT_EQ(Scan.ExitCode, 0) << Scan.Err;
        std::string Expected;
        for (int Month = 1; Month <= 12; ++Month) {
            const std::string Mm = (Month < 10 ? "0" : "") + std::to_string(Month);
            // Each date is 16 characters, for example "15.03.2016 09:08", which is the length cut
            // out after each tab below.
            Expected += "15" + C.Date + Mm + C.Date + "2016 09:08\t";
        }
        std::string Dates;
        // Every field that starts with "15" after a tab is taken as a date. ++Pos moves past the
        // hit so that find does not return it again.
        for (size_t Pos = 0; (Pos = Scan.Out.find("\t15", Pos)) != std::string::npos; ++Pos)
            Dates += Scan.Out.substr(Pos + 1, 16) + "\t";
        EXPECT_EQ(Dates, Expected);
        EXPECT_NE(Scan.Out.find("Использовано: " + C.Share + "\n"), std::string::npos) << Scan.Out;

        const auto Export = RunCli({"export", Card, "--out", Dir.File("out")}, C.Env);
        ASSERT_EQ(Export.ExitCode, 0) << Export.Err;
        std::set<std::string> Wanted;
        for (int Month = 1; Month <= 12; ++Month)
            Wanted.insert(std::to_string(Month) + "_Адрес 09_08_07 15_" + C.Months[Month - 1] + "_2016.wav");
        EXPECT_EQ(testkit::FilesIn(Dir.File("out")), Wanted);
    }
}

} // namespace
} // namespace zorsd
