#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/testkit/MachineSkip.h"
#include "tests/cli/CliRun.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/SmallTmpfs.h"
#include "tests/testkit/TempDir.h"
#include "tests/testkit/WavOracle.h"

namespace zorsd {
namespace {

using testkit::FilesIn;
using testkit::FixtureRecording;
using testkit::ReadWholeFile;
using testkit::RunCli;
using testkit::TCardBuilder;
using testkit::TempDir;

TEST(CliExport, SavesEveryRecordingUnderItsSaveName) {
    TempDir Dir;
    const TCardRecording First = FixtureRecording(1, 1, 6, "5501", "ПУ-1");
    const TCardRecording Second = FixtureRecording(2, 7, 3, "Диспетчер", "ПУ-2", 0);
    const std::string Image = TCardBuilder(3).Recording(First).Recording(Second).Write(Dir.File("card.img"));

    const auto R = RunCli({"export", Image, "--out", Dir.File("out")});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Err, "");
    const std::string A = "1_5501 14_07_00 25_Oct_2016.wav", B = "7_Диспетчер 00_00_00 01_Jan_2000.wav";
    EXPECT_EQ(FilesIn(Dir.File("out")), (std::set<std::string>{A, B}));
    EXPECT_EQ(R.Out, Dir.File("out/") + A + "\n" + Dir.File("out/") + B + "\n");
    const std::string Saved = ReadWholeFile(Dir.File("out/") + A);
    EXPECT_EQ(Saved.size(), 46u + 6u * 1024u);
    EXPECT_TRUE(Saved == testkit::OracleRecordWav(First.Audio)) << "the saved WAV differs from the expanded audio";
    // Python's wave module reads it as 8000 Hz mono 16 bit with one frame per card byte.
    const std::string Check =
        "python3 -c \"import sys,wave; w=wave.open(sys.argv[1]); p=(w.getnchannels(), w.getsampwidth(),"
        " w.getframerate(), w.getnframes()); assert p == (1, 2, 8000, 6 * 512), p\" '" +
        Dir.File("out/") + A + "'";
    EXPECT_EQ(std::system(Check.c_str()), 0);
}

TEST(CliExport, RecordOptionPicksByNumberAndNamesTheMissing) {
    TempDir Dir;
    const std::string Image = TCardBuilder(3)
                                  .Recording(FixtureRecording(1, 1, 2))
                                  .Recording(FixtureRecording(2, 7, 2))
                                  .Write(Dir.File("card.img"));

    auto R = RunCli({"export", Image, "--out", Dir.File("one"), "--record", "7"});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    ASSERT_EQ(FilesIn(Dir.File("one")).size(), 1u);
    EXPECT_EQ(FilesIn(Dir.File("one")).begin()->substr(0, 2), "7_");

    R = RunCli({"export", Image, "--out", Dir.File("two"), "--record", "1", "--record", "5"});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find("5"), std::string::npos) << R.Err;
    EXPECT_EQ(FilesIn(Dir.File("two")).size(), 1u); // record 1 is still saved
}

// An address such as "../../x" must not lead the file out of the chosen folder.
TEST(CliExport, HostileAddressStaysInTheFolder) {
    TempDir Dir;
    const std::string Image =
        TCardBuilder(3).Recording(FixtureRecording(1, 3, 1, "../../x", "c", 0)).Write(Dir.File("card.img"));
    std::filesystem::create_directory(Dir.File("deep"));
    const auto R = RunCli({"export", Image, "--out", Dir.File("deep/out")});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(FilesIn(Dir.File("deep/out")), (std::set<std::string>{"3_.._.._x 00_00_00 01_Jan_2000.wav"}));
    EXPECT_EQ(FilesIn(Dir.File("deep")), (std::set<std::string>{"out"}));
}

TEST(CliExport, UnreadableAudioIsReportedAndTheRestSaved) {
    TempDir Dir;
    // Recording 9's header is in slot 2, its audio in slot 9, past the cut.
    const std::string Image = TCardBuilder(4)
                                  .Recording(FixtureRecording(1, 1, 2))
                                  .Recording(FixtureRecording(2, 9, 2))
                                  .CutAtSlot(5)
                                  .Write(Dir.File("card.img"));
    const auto R = RunCli({"export", Image, "--out", Dir.File("out")});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find("Не удалось прочитать сектор 42193 ..."), std::string::npos) << R.Err;
    // What failed is the read, not the sound.
    EXPECT_NE(R.Err.find("Запись 9 не сохранена: ошибка чтения с карты\n"), std::string::npos) << R.Err;
    EXPECT_EQ(R.Err.find("нет звука"), std::string::npos) << R.Err;
    EXPECT_EQ(FilesIn(Dir.File("out")).size(), 1u);
}

// Recordings with one number and the same texts are kept apart, as the
// archive keeps them: the later ones get their slot in the name.
TEST(CliExport, TwoRecordingsNeverWriteOneFile) {
    TempDir Dir;
    TCardBuilder Card(3);
    for (uint32_t Slot = 1; Slot <= 4; ++Slot) Card.Recording(FixtureRecording(Slot, 3, 2));
    const auto R = RunCli({"export", Card.Write(Dir.File("card.img")), "--out", Dir.File("out")});
    ASSERT_EQ(R.ExitCode, 0) << R.Err;
    const std::string Name = "3_Адрес 14_07_00 25_Oct_2016";
    EXPECT_EQ(FilesIn(Dir.File("out")), (std::set<std::string>{Name + ".wav", Name + " (слот 2).wav",
                                                               Name + " (слот 3).wav", Name + " (слот 4).wav"}));
    EXPECT_EQ(R.Out, Dir.File("out/") + Name + ".wav\n" + Dir.File("out/") + Name + " (слот 2).wav\n" +
                         Dir.File("out/") + Name + " (слот 3).wav\n" + Dir.File("out/") + Name + " (слот 4).wav\n");
}

// A recording without sound is nothing to save: the export of all recordings
// skips it and says so; asked for by number, it is a failure.
TEST(CliExport, EmptyRecordingIsSkippedUnlessAskedFor) {
    TempDir Dir;
    const std::string Image = TCardBuilder(3)
                                  .Recording(FixtureRecording(1, 1, 2))
                                  .Recording(FixtureRecording(2, 2, 0))
                                  .Write(Dir.File("card.img"));
    auto R = RunCli({"export", Image, "--out", Dir.File("all")});
    EXPECT_EQ(R.ExitCode, 0) << R.Err;
    EXPECT_EQ(R.Err, "Запись 2 пропущена: нет звука\n");
    ASSERT_EQ(FilesIn(Dir.File("all")).size(), 1u);
    EXPECT_EQ(FilesIn(Dir.File("all")).begin()->substr(0, 2), "1_");

    R = RunCli({"export", Image, "--out", Dir.File("asked"), "--record", "2"});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Err, "Запись 2 не сохранена: нет звука\n");
    EXPECT_TRUE(FilesIn(Dir.File("asked")).empty());
}

// The work folder (under TMPDIR) on a full disk: the recording that does not
// fit fails with the reason, leaves no WAV, and the export fails; the one that
// fits is saved.
TEST(CliExport, FullWorkFolderFailsTheRecordingThatDoesNotFit) {
    TempDir Dir;
    testkit::SmallTmpfs Disk(Dir.File("tmp"), 1024 * 1024);
    if (!Disk.Mounted()) ZORSD_MACHINE_SKIP() << "mounting a tmpfs needs root";
    const std::string Image = TCardBuilder(3)
                                  .Recording(FixtureRecording(1, 1, 4))
                                  .Recording(FixtureRecording(2, 2, 4687)) // 29.2 s, 2.3 MiB of card sectors
                                  .Write(Dir.File("card.img"));
    const auto R = RunCli({"export", Image, "--out", Dir.File("out")}, {"TMPDIR=" + Disk.Path()});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find("(No space left on device)\n"), std::string::npos) << R.Err;
    EXPECT_NE(R.Err.find("Запись 2 не сохранена: не удалось записать рабочий файл\n"), std::string::npos) << R.Err;
    ASSERT_EQ(FilesIn(Dir.File("out")).size(), 1u);
    EXPECT_EQ(FilesIn(Dir.File("out")).begin()->substr(0, 2), "1_");
    EXPECT_EQ(R.Out.find("/2_"), std::string::npos) << R.Out;
}

// A card image that lies where a recording would be saved is not replaced.
TEST(CliExport, SaveOntoTheCardItselfIsRefused) {
    TempDir Dir;
    std::filesystem::create_directory(Dir.File("out"));
    const std::string Card = Dir.File("out/1_Адрес 14_07_00 25_Oct_2016.wav");
    TCardBuilder(3).Recording(FixtureRecording(1, 1, 2)).Recording(FixtureRecording(2, 2, 2)).Write(Card);
    const std::string Before = ReadWholeFile(Card);
    const auto R = RunCli({"export", Card, "--out", Dir.File("out")});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_NE(R.Err.find("Файл записи совпадает с картой: " + Card + "\n"), std::string::npos) << R.Err;
    EXPECT_TRUE(ReadWholeFile(Card) == Before);
    EXPECT_EQ(FilesIn(Dir.File("out")).size(), 2u); // the card and recording 2
}

TEST(CliExport, MissingCardIsAFailure) {
    TempDir Dir;
    const auto R = RunCli({"export", Dir.File("missing.img"), "--out", Dir.File("out")});
    EXPECT_EQ(R.ExitCode, 1);
    EXPECT_EQ(R.Err, "Ошибка CreateFile: No such file or directory\n");
}

} // namespace
} // namespace zorsd
