// zorsd-cli given paths that are no card or no image file: a FIFO, a folder,
// /dev/zero, an image of one byte, a file it may not read. Every subcommand
// must end (no blocked open, no endless read) with exit status 1, nothing on
// stdout and its reason on stderr. Paths with blanks and Cyrillic letters work.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/testkit/MachineSkip.h"
#include "tests/cli/CliRun.h"
#include "tests/testkit/Unprivileged.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

using testkit::RunCli;
using testkit::TempDir;

struct THostilePaths {
    TempDir Dir;
    std::string Fifo = Dir.File("fifo");
    std::string Folder = Dir.File("folder");
    std::string OneByte = Dir.File("one-byte.img");
    THostilePaths() {
        EXPECT_EQ(::mkfifo(Fifo.c_str(), 0666), 0);
        EXPECT_EQ(::mkdir(Folder.c_str(), 0777), 0);
        testkit::WriteWholeFile(OneByte, "E");
    }
    std::vector<std::pair<std::string, std::string>> Cards() const {
        return {{"FIFO", Fifo}, {"folder", Folder}, {"/dev/zero", "/dev/zero"}, {"one byte", OneByte}};
    }
};

void ExpectRefused(const testkit::TCliResult& R, const std::string& What) {
    EXPECT_EQ(R.ExitCode, 1) << What << "\nstderr: " << R.Err;
    EXPECT_EQ(R.Out, "") << What;
    EXPECT_TRUE(!R.Err.empty() && R.Err.back() == '\n') << What << ": a reason on a line of its own\n" << R.Err;
}

// Refused with exactly this reason.
void ExpectRefused(const testkit::TCliResult& R, const std::string& What, const std::string& Reason) {
    ExpectRefused(R, What);
    EXPECT_EQ(R.Err, Reason) << What;
}

TEST(CliHostilePaths, CardThatIsNoCardIsRefusedByEveryReadingCommand) {
    THostilePaths P;
    // A FIFO, a folder and an endless device have no geometry; the backup
    // reads sector 0 without asking for one.
    const std::string NoGeometry = "GetDriveGeometry failed: Inappropriate ioctl for device\n";
    const std::string NoSectorZero = "Не удалось прочитать сектор 0 ...\n";
    for (const auto& [Name, Card] : P.Cards()) {
        if (Card == P.OneByte) continue;
        const std::vector<std::pair<std::vector<std::string>, std::string>> Commands = {
            {{"scan", Card}, NoGeometry},
            {{"scan", Card, "--json"}, NoGeometry},
            {{"dump", Card, "--header", "1"}, NoGeometry},
            {{"dump", Card, "0"}, NoGeometry},
            {{"export", Card, "--out", P.Dir.File("out")}, NoGeometry},
            {{"backup", Card, P.Dir.File("fs.zrs")}, NoSectorZero},
        };
        for (const auto& [Args, Reason] : Commands) ExpectRefused(RunCli(Args), Args[0] + " of " + Name, Reason);
    }
    // One byte is less than a cylinder: no card for recordings, no header
    // sector, no file system. A short read counts as a read, so its one byte
    // is dumped.
    const std::string Small = P.OneByte;
    const std::vector<std::pair<std::vector<std::string>, std::string>> Commands = {
        {{"scan", Small},
         "Карта не подходит для чтения записей: " + Small +
             " (Байтов в секторе: 512, Размер диска: 0 (байтов) 0.0 Гб)\n"},
        {{"dump", Small, "--header", "1"}, "Ошибка ReadSector: No such device or address\n"},
        {{"export", Small, "--out", P.Dir.File("out")}, "Карта не подходит для чтения записей: " + Small + "\n"},
        {{"backup", Small, P.Dir.File("fs.zrs")},
         "Нет файловой системы на SD...\nОшибка: Нет файловой системы на SD...\n"},
    };
    for (const auto& [Args, Reason] : Commands) ExpectRefused(RunCli(Args), Args[0] + " of one byte", Reason);
}

TEST(CliHostilePaths, ImageFileThatIsNoFileIsRefused) {
    THostilePaths P;
    TempDir Dir;
    const std::string Card = testkit::TCardBuilder(3).Write(Dir.File("card.img"));
    const std::string Before = testkit::ReadWholeFile(Card);
    // Restore reads the image: a FIFO without writer, a folder, an endless
    // device and a one-byte file are no images, and the card stays as it was.
    for (const auto& [Name, Image] : P.Cards()) {
        ExpectRefused(RunCli({"restore", "--yes", Card, Image}), "restore from " + Name);
        EXPECT_EQ(testkit::ReadWholeFile(Card), Before) << Name;
    }
    // Backup and demo write a file: a FIFO without reader or a folder is
    // refused and stays what it was.
    for (const std::string& Target : {P.Fifo, P.Folder}) {
        ExpectRefused(RunCli({"backup", Card, Target}), "backup into " + Target);
        ExpectRefused(RunCli({"demo", Target}), "demo into " + Target);
        struct stat St {};
        ASSERT_EQ(::stat(Target.c_str(), &St), 0);
        EXPECT_FALSE(S_ISREG(St.st_mode)) << Target << " was replaced by a file";
    }
}

TEST(CliHostilePaths, BackupOntoTheCardItselfIsRefused) {
    TempDir Dir;
    const std::string Card = testkit::TCardBuilder(3).Recording(2).Write(Dir.File("card.img"));
    const std::string Before = testkit::ReadWholeFile(Card);
    ASSERT_EQ(::symlink(Card.c_str(), Dir.File("link.zrs").c_str()), 0);
    for (const std::string& Image : {Card, Dir.File("link.zrs"), Dir.Path() + "./card.img"}) {
        ExpectRefused(RunCli({"backup", Card, Image}), "backup onto " + Image);
        EXPECT_EQ(testkit::ReadWholeFile(Card), Before) << Image;
    }
}

// The window's settings file and work files are not replaced by a backup either.
TEST(CliHostilePaths, BackupOntoTheSettingsOrAWorkFileIsRefused) {
    TempDir Dir;
    const std::string Card = testkit::TCardBuilder(3).Recording(2).Write(Dir.File("card.img"));
    const std::string Work = Dir.File("data/ZorSD/");
    std::filesystem::create_directories(Work);
    struct Case {
        const char* Name;
        const char* Why;
    };
    for (const Case& C : {Case{"ZorSD.ini", "файлом настроек"}, Case{"record.wav", "рабочим файлом программы"}}) {
        testkit::WriteWholeFile(Work + C.Name, "kept");
        const auto R = RunCli({"backup", Card, Work + C.Name}, {"XDG_DATA_HOME=" + Dir.File("data")});
        EXPECT_EQ(R.ExitCode, 1) << C.Name;
        EXPECT_NE(R.Err.find(std::string("Файл образа совпадает с ") + C.Why + ": " + Work + C.Name), std::string::npos)
            << R.Err;
        EXPECT_EQ(testkit::ReadWholeFile(Work + C.Name), "kept");
    }
}

// The geometry needs no read rights, so the card is chosen; every command
// that reads it then fails with the card's open failure.
TEST(CliHostilePaths, CardWithoutReadRightsFails) {
    if (!testkit::RunningAsRoot()) ZORSD_MACHINE_SKIP() << "needs root to run the program as the user nobody";
    TempDir Dir;
    const std::string Card = testkit::TCardBuilder(3).Recording(2).Write(Dir.File("card.img"));
    ASSERT_EQ(::chmod(Card.c_str(), 0600), 0);
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0777), 0);
    testkit::AsUnprivileged([&] {
        struct TCase {
            std::vector<std::string> Args;
            std::string ErrPart;
        };
        const TCase Cases[] = {
            {{"scan", Card}, "Не удалось открыть диск для чтения...\nПричина: Permission denied\n"},
            {{"dump", Card, "0"}, "Permission denied"},
            {{"backup", Card, Dir.File("fs.zrs")}, "Не удалось"},
            {{"export", Card, "--out", Dir.File("out")}, "Не удалось открыть диск для чтения..."},
        };
        for (const auto& C : Cases) {
            const auto R = RunCli(C.Args);
            EXPECT_EQ(R.ExitCode, 1) << C.Args[0] << "\n" << R.Err;
            EXPECT_NE(R.Err.find(C.ErrPart), std::string::npos) << C.Args[0] << "\n" << R.Err;
        }
    });
}

TEST(CliHostilePaths, PathsWithBlanksAndCyrillicLetters) {
    TempDir Dir;
    const std::string Folder = Dir.File("Карта SD с пробелами");
    ASSERT_EQ(::mkdir(Folder.c_str(), 0777), 0);
    testkit::TCardBuilder Builder(3);
    Builder.Recording(testkit::FixtureRecording(2, 2, 64, "Диспетчер", "ПУ-1", 530719632));
    const std::string Card = Builder.Write(Folder + "/запись 1.img");

    const auto Scan = RunCli({"scan", Card, "--json"});
    ASSERT_EQ(Scan.ExitCode, 0) << Scan.Err;
    const auto Out = nlohmann::json::parse(Scan.Out);
    EXPECT_EQ(Out["path"], Card);
    EXPECT_EQ(Out["records"].size(), 1u);

    const auto Dump = RunCli({"dump", Card, "--header", "2"});
    EXPECT_EQ(Dump.ExitCode, 0) << Dump.Err;
    const auto Export = RunCli({"export", Card, "--out", Folder + "/вывод wav"});
    EXPECT_EQ(Export.ExitCode, 0) << Export.Err;
}

} // namespace
} // namespace zorsd
