/*
 * These tests cover the CLI's "drives" listing and its usage, help and version output. Each drives
 * test builds a fake system in a temp folder with TSysfsFixture. FixtureArgs then points the CLI
 * at that system, and the test checks the exit status and the text or JSON printed. The usage
 * tests run the CLI with bad arguments, help or version options and check which stream and status
 * they produce.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "tests/testkit/SysfsFixture.h"
#include "tests/cli/CliRun.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using testkit::RunCli;
using testkit::TempDir;
using testkit::TSysfsFixture;

// Args is taken by value and the three root options are appended after it, so the subcommand and
// its own options come first. For example, {"drives"} becomes {"drives", "--sysfs-root", R,
// "--dev-root", D, "--mountinfo", M}.
std::vector<std::string> FixtureArgs(const TSysfsFixture& F, std::vector<std::string> Args) {
    const TDriveSource S = F.Source();
    for (const auto& A :
         {"--sysfs-root", S.SysfsRoot.c_str(), "--dev-root", S.DevRoot.c_str(), "--mountinfo", S.MountInfoPath.c_str()})
        Args.emplace_back(A);
    return Args;
}

TEST(CliDrives, JsonListsEveryDriveWithItsFields) {
    TempDir Dir;
    TSysfsFixture Fixture(Dir);
    testkit::AddTypicalDisks(Fixture);
    // The label is in udev's escaped form, and the CLI is expected to turn "\x20" into a space.
    Fixture.AddLabel("ZOR\\x20CARD", "sdb1");

    const auto R = RunCli(FixtureArgs(Fixture, {"drives", "--all", "--json"}));
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    const auto List = nlohmann::json::parse(R.Out);
    ASSERT_TRUE(List.is_array());
    // With --all the typical disks give 13 entries. The indexes 7 (sdb) and 11 (a CDROM) depend on
    // the order in which the CLI lists them.
    ASSERT_EQ(List.size(), 13u);
    const auto& Sdb = List[7];
    EXPECT_EQ(Sdb["path"], Fixture.Root() + "dev/sdb");
    EXPECT_EQ(Sdb["name"], "sdb");
    EXPECT_EQ(Sdb["label"], "ZOR CARD");
    EXPECT_EQ(Sdb["size"], -1);
    EXPECT_EQ(Sdb["kind"], 2);
    EXPECT_EQ(Sdb["kind_text"], "REMOVABLE");
    // "text" is the name, a colon, a space, the label, two spaces and kind_text.
    EXPECT_EQ(Sdb["text"], "sdb: ZOR CARD  REMOVABLE");
    EXPECT_EQ(List[11]["kind_text"], "CDROM");
}

TEST(CliDrives, ControlCharactersOfALabelNeverReachTheTerminal) {
    const struct {
        const char* UdevLabel; // as udev writes it in /dev/disk/by-label
        // Shown keeps each control byte in its "\xNN" escape, so the raw byte never appears. The
        // UTF-8 pair C2 85 is shown by its code point as "\x85", not as two escapes.
        const char* Shown;
    } Cases[] = {
        {"EVIL\\x0aCARD\\x1b[31m", "EVIL\\x0aCARD\\x1b[31m"},
        {"CSI\\x9b31m", "CSI\\x9b31m"},      // the single byte 0x9b: CSI on an 8-bit terminal
        {"NEL\\xc2\\x85end", "NEL\\x85end"}, // U+0085 in UTF-8
    };
    for (const auto& C : Cases) {
        TempDir Dir;
        TSysfsFixture Fixture(Dir);
        testkit::AddTypicalDisks(Fixture);
        Fixture.AddLabel(C.UdevLabel, "sdb1");

        const auto Text = RunCli(FixtureArgs(Fixture, {"drives"}));
        EXPECT_EQ(Text.ExitCode, 0) << Text.Err;
        EXPECT_NE(Text.Out.find(std::string("sdb: ") + C.Shown + "  REMOVABLE\n"), std::string::npos) << Text.Out;
        // Every printed byte must be at least 0x20 or a newline.
        for (const unsigned char Byte : Text.Out)
            EXPECT_TRUE(Byte >= 0x20 || Byte == '\n') << C.Shown << ": a control byte " << int(Byte) << " was printed";
        // The bytes 0x9b and 0x85 pass the 0x20 test, so they are looked for separately.
        EXPECT_EQ(Text.Out.find("\x9b"), std::string::npos) << C.Shown;
        EXPECT_EQ(Text.Out.find("\x85"), std::string::npos) << C.Shown;

        const auto Json = RunCli(FixtureArgs(Fixture, {"drives", "--json"}));
        ASSERT_EQ(Json.ExitCode, 0) << Json.Err;
        // The JSON label must carry the same escaped text as the plain output.
        for (const auto& Drive : nlohmann::json::parse(Json.Out))
            if (Drive["name"] == "sdb") EXPECT_EQ(Drive["label"], C.Shown);
    }
}

TEST(CliDrives, TextListsRemovableDrivesUnlessAllAreAsked) {
    TempDir Dir;
    TSysfsFixture Fixture(Dir);
    testkit::AddTypicalDisks(Fixture);
    Fixture.AddLabel("SDHC", "mmcblk0p1");

    const auto Removable = RunCli(FixtureArgs(Fixture, {"drives"}));
    EXPECT_EQ(Removable.ExitCode, 0) << Removable.Err;
    // With an empty label, the line still has the colon, a space and two spaces before the kind,
    // as in "sdb:   REMOVABLE".
    EXPECT_EQ(Removable.Out, "mmcblk0: SDHC  REMOVABLE\nsdb:   REMOVABLE\nsdc:   REMOVABLE\nsdd:   REMOVABLE\n");
    EXPECT_EQ(Removable.Err, "");

    const auto All = RunCli(FixtureArgs(Fixture, {"drives", "--all"}));
    EXPECT_EQ(All.ExitCode, 0);
    EXPECT_NE(All.Out.find("sda:   FIXED\n"), std::string::npos) << All.Out;
    EXPECT_NE(All.Out.find("nbd0:   REMOTE\n"), std::string::npos) << All.Out;
}

TEST(CliDrives, EmptySystemGivesAnEmptyList) {
    TempDir Dir;
    // All three roots name a path that does not exist, and the CLI must still succeed with an
    // empty array.
    const auto R = RunCli({"drives", "--json", "--sysfs-root", Dir.File("none"), "--dev-root", Dir.File("none"),
                           "--mountinfo", Dir.File("none")});
    EXPECT_EQ(R.ExitCode, 0);
    EXPECT_EQ(nlohmann::json::parse(R.Out), nlohmann::json::array());
}

TEST(CliUsage, ParseErrorsExitWithTwoAndHelpWithZero) {
    const struct {
        std::vector<std::string> Args;
        const char* Culprit; // named in the error; nullptr: help, exit status 0
    } Cases[] = {
        {{}, "subcommand"},
        {{"no-such-command"}, "subcommand"},
        {{"drives", "--no-such-option"}, "--no-such-option"},
        {{"drives", "extra"}, "extra"},
        {{"drives", "--sysfs-root"}, "required"},
        {{"--help"}, nullptr},
        {{"drives", "--help"}, nullptr},
    };
    for (const auto& C : Cases) {
        const auto R = RunCli(C.Args);
        std::string Joined;
        // Joined names the arguments in failure messages; with no arguments it is empty.
        for (const auto& A : C.Args) Joined += A + " ";
        if (C.Culprit) {
            testkit::ExpectUsageError(R, C.Culprit, Joined);
        } else {
            EXPECT_EQ(R.ExitCode, 0) << Joined << R.Err;
            EXPECT_NE(R.Out.find("Usage"), std::string::npos) << Joined;
        }
    }
}

TEST(CliUsage, HelpListsDrivesAndItsOptionsButHidesTheFixtureOptions) {
    const auto Main = RunCli({"--help"});
    EXPECT_NE(Main.Out.find("drives"), std::string::npos);
    const auto Drives = RunCli({"drives", "--help"});
    EXPECT_NE(Drives.Out.find("--all"), std::string::npos);
    EXPECT_NE(Drives.Out.find("--json"), std::string::npos);
    // The fixture options must not appear in the help of drives, even though they are accepted.
    EXPECT_EQ(Drives.Out.find("--sysfs-root"), std::string::npos);
}

TEST(CliUsage, VersionIsPrintedAlone) {
    const auto R = RunCli({"--version"});
    EXPECT_EQ(R.ExitCode, 0);
    // The output must be exactly the version and a newline, with nothing on stderr.
    EXPECT_EQ(R.Out, "1.1\n");
    EXPECT_EQ(R.Err, "");
}

// Each subcommand's help says what it does and names its arguments.
TEST(CliUsage, EverySubcommandHelpDescribesItselfAndItsArguments) {
    const struct {
        const char* Name;
        std::vector<std::string> Parts;
    } Cases[] = {
        {"drives", {"List the drives", "--all", "--json"}},
        {"scan", {"List the recordings", "PATH", "--json"}},
        {"export", {"WAV", "PATH", "--out", "--record"}},
        {"backup", {"file-system area", "PATH", "IMAGE"}},
        {"restore", {"back onto the card", "PATH", "IMAGE", "--yes"}},
        {"dump", {"Hex dump", "PATH", "SECTOR", "--header"}},
        {"demo", {"demo card image", "PATH"}},
    };
    for (const auto& C : Cases) {
        const auto R = RunCli({C.Name, "--help"});
        EXPECT_EQ(R.ExitCode, 0) << C.Name;
        EXPECT_EQ(R.Err, "") << C.Name;
        // Each expected phrase must appear somewhere in stdout, in any order.
        for (const auto& Part : C.Parts) EXPECT_NE(R.Out.find(Part), std::string::npos) << C.Name << ": " << Part;
    }
}

} // namespace
} // namespace zorsd
