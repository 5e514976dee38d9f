// The command line on a card that misbehaves as real ones do (a FUSE file
// behind a loop device): a header sector that cannot be read ends the scan,
// and nothing built on that list says it is the whole card.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "tests/cli/CliRun.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/MisbehavingCard.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using nlohmann::json;
using testkit::ReadWholeFile;
using testkit::RunCli;
using testkit::TCardBuilder;
using testkit::TempDir;

constexpr char Missing[] = "слоты 4–9 не просмотрены: Не удалось прочитать сектор 18752 (Запись 4) ...";

TEST(CliMisbehavingCard, AnUnreadableHeaderMakesTheListAndTheArchiveIncomplete) {
    TempDir Dir;
    const std::string Image =
        TCardBuilder(3).Recording(1).Recording(2).Recording(6).Write(Dir.File("card.img")); // 10 slots
    testkit::TMisbehavingCard Card(Image);
    ZORSD_MISBEHAVING_OR_SKIP(Card);
    ASSERT_TRUE(Card.FailSectors(4 * 4688, 1)); // slot 4's header

    auto R = RunCli({"scan", Card.Path()});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Out.find("Разговор 2\t"), std::string::npos) << R.Out;
    EXPECT_EQ(R.Out.find("Разговор 6"), std::string::npos) << R.Out;
    EXPECT_NE(R.Err.find(std::string("Список записей неполный: ") + Missing + "\n"), std::string::npos) << R.Err;

    R = RunCli({"scan", Card.Path(), "--json"});
    EXPECT_EQ(R.ExitCode, 1);
    const json J = json::parse(R.Out);
    EXPECT_EQ(J["complete"], false);
    EXPECT_EQ(J["reason"], Missing);
    EXPECT_EQ(J["records"].size(), 2u);

    // The archive keeps what it found and says it is not the card.
    R = RunCli({"archive", Card.Path(), "--out", Dir.File("out")});
    EXPECT_EQ(R.ExitCode, 1) << R.Err;
    EXPECT_NE(R.Err.find(std::string("список записей неполный: ") + Missing + "\n"), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("Архив неполный: "), std::string::npos) << R.Err;
    ASSERT_FALSE(R.Out.empty());
    const std::string Folder = R.Out.substr(0, R.Out.size() - 1);
    const json Index = json::parse(ReadWholeFile(Folder + "/index.json"));
    EXPECT_EQ(Index["complete"], false);
    EXPECT_EQ(Index["scan"]["outcome"], "read_error");
    EXPECT_EQ(Index["scan"]["first_slot_not_examined"], 4);
    EXPECT_EQ(Index["records"].size(), 2u);
    EXPECT_NE(ReadWholeFile(Folder + "/index.csv").find(std::string("4–9;;;;;;;;;;") + Missing), std::string::npos);

    // Healed, the same card is whole again.
    ASSERT_TRUE(Card.Heal());
    R = RunCli({"scan", Card.Path(), "--json"});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(json::parse(R.Out)["records"].size(), 3u);
}

} // namespace
} // namespace zorsd
