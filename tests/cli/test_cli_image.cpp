// zorsd-cli backup, restore and dump, run as a user runs them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/CliRun.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/LoopDevice.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/TempDir.h"

using zorsd::testkit::ExpectUsageError;
using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::RunCli;
using zorsd::testkit::RunCliOnTerminal;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

namespace {

// Builds Count sectors of 512 bytes filled with Fill, each starting with "#" and 10000 plus its
// index, so every sector can be told apart in a dump or a compare; for example, sector 1 starts
// "#10001". Adding 10000 keeps the mark at six characters for any index below 90000.
std::string Numbered(uint32_t Count, char Fill) {
    std::string Bytes(size_t{Count} * 512, Fill);
    for (uint32_t I = 0; I < Count; ++I) Bytes.replace(size_t{I} * 512, 6, "#" + std::to_string(10000 + I));
    return Bytes;
}

// Each test gets its own temporary folder. Card and Image are only paths in it, and each test
// writes whatever it needs there.
class CliImage : public ::testing::Test {
protected:
    TempDir Dir;
    std::string Card = Dir.File("card.img");
    std::string Image = Dir.File("fs.zrs");
};

} // namespace

TEST_F(CliImage, BackupWritesTheAreaAndReportsLikeTheWindow) {
    std::string Head(512, '\0');
    // After the leading four bytes, the table is read as 16-bit little-endian pairs: (1, 100), (2,
    // 50), (0xFFFF, 7). The expected 151 = 1 + 100 + 50 shows that the pair starting with 0xFFFF
    // adds nothing to the area.
    const unsigned char Table[] = {'E', 'i', '6', '2', 1, 0, 100, 0, 2, 0, 50, 0, 0xFF, 0xFF, 7, 0};
    Head.replace(0, sizeof Table, reinterpret_cast<const char*>(Table), sizeof Table);
    // The card has 300 sectors, more than the area, so an image of 77312 bytes (151 × 512) shows
    // that only the area is copied.
    WriteWholeFile(Card, Head + Numbered(299, 'c'));

    struct Case {
        const char* Name;
        std::string Card;
        int Status;
        std::string Out, Err;
        size_t ImageBytes;
    };
    // The cases run in order. The second expects the 77312 bytes left by the first, which shows
    // that a failed backup neither truncates nor removes the image already there.
    const Case Cases[] = {
        {"area of 151 sectors", Card, 0, "Файловая система успешно прочитана: " + Image + "\n", "", 77312},
        // A failed backup keeps the image that was there.
        {"no card", Dir.File("absent.img"), 1, "", "Не удалось прочитать сектор 0 ...\n", 77312},
    };
    for (const auto& C : Cases) {
        const auto Run = RunCli({"backup", C.Card, Image});
        EXPECT_EQ(Run.ExitCode, C.Status) << C.Name;
        EXPECT_EQ(Run.Out, C.Out) << C.Name;
        EXPECT_EQ(Run.Err, C.Err) << C.Name;
        EXPECT_EQ(ReadWholeFile(Image).size(), C.ImageBytes) << C.Name;
    }
    const auto NoFs = Dir.File("nofs.img");
    // Four kilobytes with no table in sector 0. The reason appears twice on stderr, once alone and
    // once after "Ошибка: ".
    WriteWholeFile(NoFs, std::string(4096, 'x'));
    const auto Run = RunCli({"backup", NoFs, Image});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Err, "Нет файловой системы на SD...\nОшибка: Нет файловой системы на SD...\n");
}

// A device or FIFO named as the image is refused with exit status 1 and stays
// as it was (a backup into /dev/null used to report a success).
TEST_F(CliImage, BackupIntoADeviceOrFifoIsRefused) {
    std::string Head(512, '\0');
    // A table with the single pair (1, 20), giving an area of 21 sectors. The card of 100 sectors
    // holds it whole, so the refusal comes from the kind of target.
    const unsigned char Table[] = {'E', 'i', '6', '2', 1, 0, 20, 0};
    Head.replace(0, sizeof Table, reinterpret_cast<const char*>(Table), sizeof Table);
    WriteWholeFile(Card, Head + Numbered(99, 'c'));
    const std::string Fifo = Dir.File("fifo");
    ASSERT_EQ(::mkfifo(Fifo.c_str(), 0600), 0);
    for (const std::string& Target : {std::string("/dev/null"), Fifo}) {
        const auto Run = RunCli({"backup", Card, Target});
        const std::string Text = "Файл образа не является обычным файлом (устройство или канал): " + Target;
        EXPECT_EQ(Run.ExitCode, 1) << Target;
        EXPECT_EQ(Run.Out, "") << Target;
        EXPECT_EQ(Run.Err, Text + "\nОшибка: " + Text + "\n");
    }
    struct stat St {};
    ASSERT_EQ(::stat(Fifo.c_str(), &St), 0);
    // The FIFO is still a FIFO and was not replaced by a regular file under its name.
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
}

// The card behind a loop device is also the file the device is attached to:
// neither a backup nor a saved recording may take that file's name, and a
// backup into another card's device node writes nothing there.
TEST_F(CliImage, BackupAndExportKeepOffTheFileUnderTheLoopDevice) {
    if (!zorsd::testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "loop devices need root";
    ASSERT_EQ(::mkdir(Dir.File("out").c_str(), 0755), 0);
    // The file carries the name that export gives its first recording, so an export into out would
    // write over the very file under the loop device.
    const std::string Backing = Dir.File("out/1_Адрес 14_07_00 25_Oct_2016.wav"); // the first save name
    zorsd::testkit::TCardBuilder(3).Recording(zorsd::testkit::FixtureRecording(1, 1, 2)).Write(Backing);
    const std::string Before = ReadWholeFile(Backing);
    zorsd::testkit::TLoopDevice Loop(Backing);
    ZORSD_LOOP_OR_SKIP(Loop);

    // The two paths differ as strings, yet the backup must be refused because the image would be
    // the card itself.
    auto Run = RunCli({"backup", Loop.Path(), Backing});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_NE(Run.Err.find("Файл образа совпадает с картой: " + Backing + "\n"), std::string::npos) << Run.Err;
    Run = RunCli({"export", Loop.Path(), "--out", Dir.File("out")});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_NE(Run.Err.find("Файл записи совпадает с картой: " + Backing + "\n"), std::string::npos) << Run.Err;
    // Neither refusal changed a byte of the backing file.
    EXPECT_TRUE(ReadWholeFile(Backing) == Before);

    // Another card's device as the image: refused, that card keeps its bytes.
    std::string Other = Before;
    // Sectors 1 to 31 become 'x'. A backup from Card that wrote into the loop device would
    // therefore change the device's bytes, and the final compare would catch it.
    Other.replace(512, 31 * 512, std::string(31 * 512, 'x')); // its area differs after sector 0
    WriteWholeFile(Card, Other);
    Run = RunCli({"backup", Card, Loop.Path()});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_NE(Run.Err.find("Файл образа не является обычным файлом (устройство или канал): " + Loop.Path()),
              std::string::npos)
        << Run.Err;
    // Reads from the device node only as many bytes as Backing held.
    EXPECT_TRUE(zorsd::testkit::ReadHead(Loop.Path(), Before.size()) == Before);
}

TEST_F(CliImage, RestoreNeedsAnAnswerOrYes) {
    const auto Before = Numbered(100, 'c');
    WriteWholeFile(Card, Before);
    // The card has 100 sectors and the image 12, so after a restore the card's sectors from 12 on
    // must still be the old ones.
    const auto Wanted = Numbered(12, 'i');
    WriteWholeFile(Image, Wanted);

    // No terminal and no --yes: refused, nothing written.
    auto Run = RunCli({"restore", Card, Image});
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_NE(Run.Err.find("--yes"), std::string::npos) << Run.Err;
    EXPECT_EQ(ReadWholeFile(Card), Before);

    // Declined on the terminal: nothing written.
    Run = RunCliOnTerminal({"restore", Card, Image}, "n\n");
    EXPECT_EQ(Run.ExitCode, 1) << Run.Out;
    EXPECT_NE(Run.Out.find("Записать файловую систему на SD карту?"), std::string::npos) << Run.Out;
    EXPECT_NE(Run.Out.find("Запись отменена"), std::string::npos) << Run.Out;
    EXPECT_EQ(ReadWholeFile(Card), Before);

    // Confirmed on the terminal: written.
    Run = RunCliOnTerminal({"restore", Card, Image}, "y\n");
    EXPECT_EQ(Run.ExitCode, 0) << Run.Out;
    EXPECT_NE(Run.Out.find("Файловая система успешно записана: " + Image), std::string::npos) << Run.Out;
    // The restore writes the image's bytes over the card's first 12 sectors and leaves the rest as
    // it was.
    EXPECT_EQ(ReadWholeFile(Card), Wanted + Before.substr(Wanted.size()));

    // --yes: no question.
    WriteWholeFile(Card, Before);
    // With --yes nothing is asked: stdout holds only the success line and stderr stays empty.
    Run = RunCli({"restore", "--yes", Card, Image});
    EXPECT_EQ(Run.ExitCode, 0) << Run.Err;
    EXPECT_EQ(Run.Out, "Файловая система успешно записана: " + Image + "\n");
    EXPECT_EQ(Run.Err, "");
    EXPECT_EQ(ReadWholeFile(Card), Wanted + Before.substr(Wanted.size()));
}

// A backup of a card shorter than its area fails and writes no image; an
// image cut short all the same is refused by the restore with both counts,
// and the card stays as it was.
TEST_F(CliImage, RestoreOfABackupCutShortIsRefused) {
    std::string Head(512, '\0');
    const unsigned char Table[] = {'E', 'i', '6', '2', 1, 0, 100, 0, 2, 0, 50, 0, 0xFF, 0xFF, 7, 0};
    Head.replace(0, sizeof Table, reinterpret_cast<const char*>(Table), sizeof Table);
    const std::string Short = Dir.File("short.img");
    // Sector 0 plus 59 sectors gives 60, while the table asks for 151, so the card ends inside its
    // own area.
    WriteWholeFile(Short, Head + Numbered(59, 's')); // 60 of 151 sectors
    auto Run = RunCli({"backup", Short, Image});
    ASSERT_EQ(Run.ExitCode, 1) << Run.Err;
    // A backup of a short card must leave no file at all under the image's name.
    EXPECT_FALSE(std::filesystem::exists(Image)) << "a failed backup leaves no image";
    // Such a file still comes from a copy cut short (or an older version).
    WriteWholeFile(Image, ReadWholeFile(Short));

    const auto Before = Numbered(200, 'c');
    WriteWholeFile(Card, Before);
    // The 200-sector card has room for all 151 sectors, so the refusal can only come from the
    // image holding 60.
    Run = RunCli({"restore", "--yes", Card, Image});
    const std::string Text = "Образ файловой системы неполный: по таблице 151 секторов, в файле 60: " + Image;
    EXPECT_EQ(Run.ExitCode, 1);
    EXPECT_EQ(Run.Out, "");
    EXPECT_EQ(Run.Err, Text + "\nОшибка: " + Text + "\n");
    EXPECT_EQ(ReadWholeFile(Card), Before);
}

TEST_F(CliImage, RestoreFailuresAndUsage) {
    WriteWholeFile(Card, Numbered(100, 'c'));
    // 5119 bytes are 9 whole sectors; the last 511 bytes do not make a tenth. That count is
    // refused, while the 12-sector image above is accepted.
    WriteWholeFile(Dir.File("small.zrs"), std::string(5119, 's'));
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        int Status;
        std::string Err;
    };
    // -y is the short form of --yes. Each case expects stderr to be exactly its one-line reason.
    const Case Cases[] = {
        {"too few sectors", {"restore", "-y", Card, Dir.File("small.zrs")}, 1, "Слишком мало секторов: 9\n"},
        {"image missing",
         {"restore", "-y", Card, Dir.File("none.zrs")},
         1,
         "Ошибка чтения файла " + Dir.File("none.zrs") + "\n"},
    };
    for (const auto& C : Cases) {
        const auto Run = RunCli(C.Args);
        EXPECT_EQ(Run.ExitCode, C.Status) << C.Name << ": " << Run.Err;
        EXPECT_EQ(Run.Err, C.Err) << C.Name;
    }
    ExpectUsageError(RunCli({"restore", "-y", Card}), "IMAGE", "image not given");
    ExpectUsageError(RunCli({"backup"}), "PATH", "backup without arguments");
}

TEST_F(CliImage, DumpSectorsAndHeaders) {
    // The card has 14066 sectors. Recording 3's header is expected at 3 × 4688 = 14064, and
    // recording 4's header at 18752 lies past the end.
    std::string Bytes = Numbered(3 * 4688 + 2, 'd');
    // Overwrites the numbered mark of sector 14064, so the dumped header row begins with these
    // letters.
    Bytes.replace(size_t{3} * 4688 * 512, 11, "AUDIORECORD");
    WriteWholeFile(Card, Bytes);

    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        int Status;
        std::string FirstLine, SecondLine;
    };
    // Each row shows an offset, 16 bytes in hex, and the same bytes as text: 23 31 30 30 30 31 is
    // "#10001" and 64 is 'd'.
    const Case Cases[] = {
        {"sector 1",
         {"dump", Card, "1"},
         0,
         "Sector 1",
         "0000:  23 31 30 30 30 31 64 64 64 64 64 64 64 64 64 64       #10001dddddddddd"},
        {"header of recording 3",
         {"dump", Card, "--header", "3"},
         0,
         "Sector 14064",
         "0000:  41 55 44 49 4F 52 45 43 4F 52 44 64 64 64 64 64       AUDIORECORDddddd"},
        {"sector -1", {"dump", Card, "-1"}, 1, "Ошибка ReadSector: No such device or address", ""},
        {"header beyond the card",
         {"dump", Card, "--header", "4"},
         1,
         "Ошибка ReadSector: No such device or address",
         ""},
        {"no card", {"dump", Dir.File("none.img"), "0"}, 1, "Ошибка CreateFile: No such file or directory", ""},
    };
    for (const auto& C : Cases) {
        const auto Run = RunCli(C.Args);
        EXPECT_EQ(Run.ExitCode, C.Status) << C.Name << ": " << Run.Err;
        // Output from a success is checked on stdout; the reason for a failure is checked on
        // stderr.
        const std::string& Text = C.Status == 0 ? Run.Out : Run.Err;
        const auto Eol = Text.find('\n');
        EXPECT_EQ(Text.substr(0, Eol), C.FirstLine) << C.Name;
        if (C.Status == 0) {
            // Only the start of the second line is compared, up to the length of the expected row.
            EXPECT_EQ(Text.substr(Eol + 1, C.SecondLine.size()), C.SecondLine) << C.Name;
            // 33 lines: one "Sector N" title plus 512 / 16 = 32 rows of bytes.
            EXPECT_EQ(std::count(Run.Out.begin(), Run.Out.end(), '\n'), 33) << C.Name;
        } else {
            // A failure prints its one-line reason and no part of a dump.
            EXPECT_EQ(Text, C.FirstLine + "\n") << C.Name << ": the reason and nothing else";
        }
    }
    // The usage errors cover a dump with neither a sector nor --header, one with both, and a
    // sector that is not a number.
    ExpectUsageError(RunCli({"dump", Card}), "SECTOR or --header", "neither sector nor header");
    ExpectUsageError(RunCli({"dump", Card, "1", "--header", "2"}), "SECTOR excludes --header", "both");
    ExpectUsageError(RunCli({"dump", Card, "abc"}), "abc", "not a number");
}
