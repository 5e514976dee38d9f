/*
 * Checks backup and restore of a card's file-system area, using ordinary files in a temporary
 * folder as the card and the image. FileSystemAreaSectors sizes the area from the table in sector
 * 0. ReadFileSystemImage copies that many sectors into an image file, and WriteFileSystemImage
 * copies an image back from card sector 0. Both return an outcome of kind, text and caption, and
 * both report lines through a debug-log callback. The checks cover outcome, log lines and, on
 * every refusal, that the card, any old image and the folder listing stay as they were.
 * VerifyFileSystemImage compares a sector range of the card with the image.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <filesystem>

#include "store/FsImage.h"
#include "support/Func.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/Unprivileged.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using testkit::ReadWholeFile;
using testkit::WriteWholeFile;

namespace {

// Every sector of a fixture card is recognisable: its number in the first four bytes.
std::string Sectors(uint32_t First, uint32_t Count, char Fill) {
    // The buffer size is computed in size_t so that Count*512 cannot wrap in 32 bits.
    std::string Bytes(size_t{Count} * 512, Fill);
    for (uint32_t I = 0; I < Count; ++I) {
        const uint32_t N = First + I;
        // Writes the sector number little-endian, so sector 258 begins 02 01 00 00 and the other
        // 508 bytes are Fill.
        for (int B = 0; B < 4; ++B) Bytes[size_t{I} * 512 + B] = static_cast<char>(N >> (8 * B));
    }
    return Bytes;
}

// Builds a 512-byte sector 0 with the signature at offset 0 and each (tag, count) as two
// little-endian 16-bit values from offset 4. 127 entries end exactly at byte 511.
std::string Sector0(const std::string& Signature, const std::vector<std::pair<uint16_t, uint16_t>>& Table) {
    std::string S(512, '\0');
    // An empty signature leaves the first four bytes zero.
    S.replace(0, Signature.size(), Signature);
    size_t At = 4;
    for (const auto& [Tag, Count] : Table) {
        S[At] = static_cast<char>(Tag & 0xFF);
        S[At + 1] = static_cast<char>(Tag >> 8);
        S[At + 2] = static_cast<char>(Count & 0xFF);
        S[At + 3] = static_cast<char>(Count >> 8);
        At += 4;
    }
    return S;
}

struct TLog {
    std::vector<std::string> Lines;
    // The lambda captures this, so the callback writes into this TLog and must not outlive it. The
    // fixtures keep the TLog as a member for the whole test.
    TDebugLog Fn() {
        return [this](const std::string& L) { Lines.push_back(L); };
    }
};

} // namespace

TEST(FsImageTable, AreaSizeFromTheTable) {
    struct Case {
        const char* Name;
        std::vector<std::pair<uint16_t, uint16_t>> Table;
        uint32_t Sectors;
    };
    // 127 used entries fill the sector and leave no room for an end mark.
    std::vector<std::pair<uint16_t, uint16_t>> Full(127, {1, 1});
    // Each of these entries counts 65535, so the area is 1 + 127*65535 = 8,322,946 sectors, still
    // within uint32_t.
    std::vector<std::pair<uint16_t, uint16_t>> Largest(127, {0x1234, 0xFFFF});
    // The area is 1 for sector 0 plus the counts before the first tag 0 or 0xFFFF, so 1+100+50 =
    // 151. A first tag that ends the table gives 1. A used tag counting 0 sectors does not stop
    // the sum: 1+0+5 = 6.
    const Case Cases[] = {
        {"three entries, 0xFFFF ends", {{1, 100}, {2, 50}, {0xFFFF, 7}}, 151},
        {"first Tag 0", {{0, 9}, {1, 9}}, 1},
        {"first Tag 0xFFFF", {{0xFFFF, 9}}, 1},
        {"empty table", {}, 1},
        {"used entry of 0 sectors does not end it", {{5, 0}, {3, 5}, {0, 9}}, 6},
        {"no end mark: all 127 count", Full, 128},
        {"largest area", Largest, 1 + 127u * 65535u},
    };
    for (const auto& C : Cases) {
        const auto S = Sector0("Ei62", C.Table);
        EXPECT_EQ(FileSystemAreaSectors(reinterpret_cast<const uint8_t*>(S.data())), C.Sectors) << C.Name;
    }
}

TEST(FsImageTable, SignatureIsCaseSensitive) {
    for (const auto& [Sig, Ok] : std::vector<std::pair<std::string, bool>>{
             {"Ei62", true}, {"ei62", false}, {"EI62", false}, {"Ei63", false}, {"", false}}) {
        // Only the exact bytes "Ei62" are accepted. The empty case leaves zeros where the
        // signature would be.
        const auto S = Sector0(Sig, {});
        EXPECT_EQ(HasFileSystemSignature(reinterpret_cast<const uint8_t*>(S.data())), Ok) << Sig;
    }
}

class FsImageBackup : public ::testing::Test {
protected:
    // Dir is declared before Card and Image because members initialise in declaration order and
    // those two are built from it. MakeCard expects Head to be exactly 512 bytes, since the
    // sectors after it are numbered from 1.
    testkit::TempDir Dir;
    std::string Card = Dir.File("card.img");
    std::string Image = Dir.File("fs.zrs");
    TLog Log;

    // A card of Count sectors whose sector 0 is Head.
    void MakeCard(const std::string& Head, uint32_t Count) { WriteWholeFile(Card, Head + Sectors(1, Count - 1, 'x')); }
};

TEST_F(FsImageBackup, CopiesTheAreaTheTableCounts) {
    struct Case {
        const char* Name;
        std::vector<std::pair<uint16_t, uint16_t>> Table;
        uint32_t Sectors;
    };
    const Case Cases[] = {
        {"(1,100),(2,50),(0xFFFF,7)", {{1, 100}, {2, 50}, {0xFFFF, 7}}, 151},
        {"first Tag ends the table", {{0, 40}}, 1},
        {"first Tag 0xFFFF", {{0xFFFF, 40}}, 1},
        {"zero-sector entry", {{7, 0}, {8, 2}}, 3},
    };
    for (const auto& C : Cases) {
        // The log is cleared for each case so that its lines belong to this call only.
        Log.Lines.clear();
        const auto Head = Sector0("Ei62", C.Table);
        MakeCard(Head, 200);
        // The old image is 300000 bytes, longer than any area here. The exact comparison below
        // therefore shows the file was replaced rather than written over with its tail kept.
        WriteWholeFile(Image, std::string(300000, 'o')); // an existing file is replaced
        const auto Outcome = ReadFileSystemImage(Card, Image, Log.Fn());
        EXPECT_EQ(Outcome.Kind, TImageOutcome::Info) << C.Name;
        EXPECT_EQ(Outcome.Text, "Файловая система успешно прочитана");
        EXPECT_EQ(Outcome.Caption, Image);
        // The streamed front() is evaluated only when the expectation fails, that is, only when
        // there is a line to show.
        EXPECT_TRUE(Log.Lines.empty()) << C.Name << ": " << Log.Lines.front();
        // The image must equal the card's first Sectors*512 bytes and nothing more.
        EXPECT_EQ(ReadWholeFile(Image), ReadWholeFile(Card).substr(0, size_t{C.Sectors} * 512)) << C.Name;
    }
}

TEST_F(FsImageBackup, AreaOf151SectorsIs77312Bytes) {
    MakeCard(Sector0("Ei62", {{1, 100}, {2, 50}, {0xFFFF, 7}}), 400);
    ASSERT_TRUE(ReadFileSystemImage(Card, Image, Log.Fn()).Succeeded());
    // 151 sectors of 512 bytes are 77312 bytes.
    EXPECT_EQ(ReadWholeFile(Image).size(), 77312u);
}

// A failed backup replaces nothing: the image that was there stays as it was,
// and the copy under its own name is gone.
TEST_F(FsImageBackup, WithoutSignatureTheOldImageStays) {
    // Each of these first four bytes differs from "Ei62", so each card is refused with the same
    // error before anything is written.
    for (const std::string Sig : {"ei62", "EI62", "", "AUDI"}) {
        Log.Lines.clear();
        const auto Head = Sector0(Sig, {{1, 100}});
        MakeCard(Head, 200);
        WriteWholeFile(Image, "the image of last week");
        const auto Outcome = ReadFileSystemImage(Card, Image, Log.Fn());
        EXPECT_EQ(Outcome.Kind, TImageOutcome::Error) << Sig;
        EXPECT_EQ(Outcome.Text, "Нет файловой системы на SD...");
        EXPECT_EQ(Outcome.Caption, "Ошибка");
        EXPECT_EQ(Log.Lines, std::vector<std::string>{"Нет файловой системы на SD..."});
        EXPECT_EQ(ReadWholeFile(Image), "the image of last week") << Sig;
        // Only the card and the old image remain, so no copy made along the way is left behind.
        EXPECT_EQ(testkit::FilesIn(Dir.Path()), (std::set<std::string>{"card.img", "fs.zrs"})) << Sig;
    }
}

TEST_F(FsImageBackup, CardShorterThanTheAreaFailsAtTheMissingSector) {
    // The table counts 1+100+50 = 151 sectors, but the card holds sectors 0..99 only, so reading
    // sector 100 fails.
    MakeCard(Sector0("Ei62", {{1, 100}, {2, 50}}), 100);
    const auto Outcome = ReadFileSystemImage(Card, Image, Log.Fn());
    EXPECT_EQ(Outcome.Kind, TImageOutcome::Error);
    EXPECT_EQ(Outcome.Text, "Не удалось прочитаь файловeю систему: " + Image);
    EXPECT_EQ(Outcome.Caption, "Ошибка");
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"Cектор 100 не прочитан..."});
    // No image cut short takes the name: there was none, and there is none.
    EXPECT_EQ(testkit::FilesIn(Dir.Path()), std::set<std::string>{"card.img"});
}

// A backup from a missing or unreadable card over an existing image keeps
// that image (it used to be deleted first, leaving a file of 0 bytes).
TEST_F(FsImageBackup, FailuresBeforeTheCopyOnlyLogAndKeepTheOldImage) {
    struct Case {
        const char* Name;
        std::string Card, Image, Line;
    };
    // A 0-byte card has no sector 0 to read, and the last case names the temporary folder itself
    // as the image. All of these stop before copying, with kind None and exactly one log line.
    const Case Cases[] = {
        {"no drive chosen", "", Image, "Не удалось прочитать сектор 0 ..."},
        {"drive gone", Dir.File("absent.img"), Image, "Не удалось прочитать сектор 0 ..."},
        {"empty card", Dir.File("empty.img"), Image, "Не удалось прочитать сектор 0 ..."},
        {"image folder missing", Card, Dir.File("no/fs.zrs"), "Ошибка открытия файла: " + Dir.File("no/fs.zrs")},
        {"image is a folder", Card, Dir.Path(), "Ошибка открытия файла: " + Dir.Path()},
    };
    // The card has 10 sectors and an area of 4. empty.img is written once and serves every case.
    MakeCard(Sector0("Ei62", {{1, 3}}), 10);
    WriteWholeFile(Dir.File("empty.img"), "");
    for (const auto& C : Cases) {
        Log.Lines.clear();
        // The image is reset to "old" before each case so that each case shows on its own that it
        // was kept.
        WriteWholeFile(Image, "old");
        const auto Outcome = ReadFileSystemImage(C.Card, C.Image, Log.Fn());
        EXPECT_EQ(Outcome.Kind, TImageOutcome::None) << C.Name;
        EXPECT_EQ(Log.Lines, std::vector<std::string>{C.Line}) << C.Name;
        EXPECT_EQ(ReadWholeFile(Image), "old") << C.Name;
        // empty.img belongs to this check, so it is expected in the listing alongside the card and
        // the image.
        EXPECT_EQ(testkit::FilesIn(Dir.Path()), (std::set<std::string>{"card.img", "empty.img", "fs.zrs"})) << C.Name;
    }
}

// The image takes its name only complete, in the mode of the file it replaces
// (or the usual mode of a new file), and no copy under another name stays.
TEST_F(FsImageBackup, ReplacesTheImageWholeAndLeavesNothingElse) {
    MakeCard(Sector0("Ei62", {{1, 20}}), 50);
    // The area is sector 0 plus 20 counted sectors, 21 sectors or 10752 bytes.
    const auto Area = ReadWholeFile(Card).substr(0, 21 * 512);
    ASSERT_TRUE(ReadFileSystemImage(Card, Image, Log.Fn()).Succeeded());
    struct stat St {};
    ASSERT_EQ(stat(Image.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0644u);
    // The mode is changed and the file refilled with other bytes, so the second backup must keep
    // 0640 and drop all 100000 old bytes.
    ASSERT_EQ(chmod(Image.c_str(), 0640), 0);
    WriteWholeFile(Image, std::string(100000, 'o'));
    ASSERT_TRUE(ReadFileSystemImage(Card, Image, Log.Fn()).Succeeded());
    EXPECT_EQ(ReadWholeFile(Image), Area);
    ASSERT_EQ(stat(Image.c_str(), &St), 0);
    EXPECT_EQ(St.st_mode & 0777, 0640u);
    EXPECT_EQ(testkit::FilesIn(Dir.Path()), (std::set<std::string>{"card.img", "fs.zrs"}));
    // A relative name is written beside it in the current folder.
    const auto Here = std::filesystem::current_path();
    // The current folder changes only around the one call and is restored before any expectation,
    // so a failure does not leave later tests running in the temporary folder.
    std::filesystem::current_path(Dir.Path());
    const bool Relative = ReadFileSystemImage("card.img", "here.zrs", Log.Fn()).Succeeded();
    std::filesystem::current_path(Here);
    EXPECT_TRUE(Relative);
    EXPECT_EQ(ReadWholeFile(Dir.File("here.zrs")), Area);
    EXPECT_TRUE(Log.Lines.empty()) << Log.Lines.front();
}

// The backup replaces its file first: aimed at the card itself, the settings
// file or a work file (under any spelling or through a link) it would destroy
// that file, so it is refused before anything is deleted or written.
TEST_F(FsImageBackup, RefusesTheCardTheSettingsAndTheWorkFiles) {
    MakeCard(Sector0("Ei62", {{1, 3}}), 10);
    // The trailing separator lets Work + Name form a path inside the work folder.
    const std::string Work = Dir.File("work/");
    std::filesystem::create_directory(Work);
    // Swaps the global WorkFolder for the test's folder and puts the kept value back in the
    // destructor. It is therefore restored even when an ASSERT leaves the test early.
    struct TWorkFolderOfTheTest {
        std::string Kept = WorkFolder;
        explicit TWorkFolderOfTheTest(const std::string& Path) { WorkFolder = Path; }
        ~TWorkFolderOfTheTest() { WorkFolder = Kept; }
    } UseWork(Work);
    for (const char* Name : {"ZorSD.ini", "sdrecord.raw", "sdaudio.raw", "record.wav"})
        WriteWholeFile(Work + Name, std::string("contents of ") + Name);
    // The hard link and the symlink reach the card and the settings file under other names, so the
    // refusal must look through both.
    std::filesystem::create_hard_link(Card, Dir.File("card-link.img"));
    std::filesystem::create_symlink(Work + "ZorSD.ini", Dir.File("ini-link.zrs"));
    struct Case {
        std::string Target, Text;
    };
    // Each message names the target as it was given, not the file it resolves to.
    const Case Cases[] = {
        {Card, "Файл образа совпадает с картой: " + Card},
        {Dir.Path() + "./work/../card.img", "Файл образа совпадает с картой: " + Dir.Path() + "./work/../card.img"},
        {Dir.File("card-link.img"), "Файл образа совпадает с картой: " + Dir.File("card-link.img")},
        {Work + "ZorSD.ini", "Файл образа совпадает с файлом настроек: " + Work + "ZorSD.ini"},
        {Dir.File("ini-link.zrs"), "Файл образа совпадает с файлом настроек: " + Dir.File("ini-link.zrs")},
        {Work + "sdrecord.raw", "Файл образа совпадает с рабочим файлом программы: " + Work + "sdrecord.raw"},
        {Work + "sdaudio.raw", "Файл образа совпадает с рабочим файлом программы: " + Work + "sdaudio.raw"},
        {Work + "record.wav", "Файл образа совпадает с рабочим файлом программы: " + Work + "record.wav"},
    };
    // The card's bytes are kept so that the end of the test can show no refused call wrote to it.
    const std::string CardBefore = ReadWholeFile(Card);
    for (const auto& C : Cases) {
        Log.Lines.clear();
        const auto Outcome = ReadFileSystemImage(Card, C.Target, Log.Fn());
        EXPECT_EQ(Outcome.Kind, TImageOutcome::Error) << C.Target;
        EXPECT_EQ(Outcome.Text, C.Text);
        EXPECT_EQ(Outcome.Caption, "Ошибка");
        EXPECT_EQ(Log.Lines, std::vector<std::string>{C.Text});
    }
    EXPECT_EQ(ReadWholeFile(Card), CardBefore);
    for (const char* Name : {"ZorSD.ini", "sdrecord.raw", "sdaudio.raw", "record.wav"})
        EXPECT_EQ(ReadWholeFile(Work + Name), std::string("contents of ") + Name);
    // A file of the same name elsewhere is no work file.
    EXPECT_TRUE(ReadFileSystemImage(Card, Dir.File("record.wav"), Log.Fn()).Succeeded());
}

// An image is a regular file: a device node (here /dev/null, which would take
// the copy and report a success) or a FIFO (whose reader would get it) is no
// place for it, also through a link, and stays what it was.
TEST_F(FsImageBackup, RefusesDevicesAndFifos) {
    MakeCard(Sector0("Ei62", {{1, 3}}), 10);
    const std::string Fifo = Dir.File("fifo.zrs");
    // The FIFO is created with mode 0600, and a refusal must leave it a FIFO.
    ASSERT_EQ(mkfifo(Fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", Dir.File("null-link.zrs"));
    // The targets are /dev/null itself, a FIFO, and a symlink to /dev/null, each refused with the
    // same message naming the target.
    for (const std::string& Target : {std::string("/dev/null"), Fifo, Dir.File("null-link.zrs")}) {
        Log.Lines.clear();
        const auto Outcome = ReadFileSystemImage(Card, Target, Log.Fn());
        const std::string Text = "Файл образа не является обычным файлом (устройство или канал): " + Target;
        EXPECT_EQ(Outcome.Kind, TImageOutcome::Error) << Target;
        EXPECT_EQ(Outcome.Text, Text);
        EXPECT_EQ(Log.Lines, std::vector<std::string>{Text});
    }
    struct stat St {};
    ASSERT_EQ(stat(Fifo.c_str(), &St), 0);
    EXPECT_TRUE(S_ISFIFO(St.st_mode));
    ASSERT_EQ(stat("/dev/null", &St), 0);
    EXPECT_TRUE(S_ISCHR(St.st_mode));
    // Nothing but the card, the FIFO and the link may remain, so no partial copy was created
    // beside them.
    EXPECT_EQ(testkit::FilesIn(Dir.Path()), (std::set<std::string>{"card.img", "fifo.zrs", "null-link.zrs"}));
}

class FsImageRestore : public ::testing::Test {
protected:
    testkit::TempDir Dir;
    std::string Card = Dir.File("card.img");
    std::string Image = Dir.File("fs.zrs");
    TLog Log;
    static constexpr uint32_t CardSectors = 5000;

    // Card sectors are numbered from 0 and filled with 'c', so every unwritten sector can be
    // recognised afterwards.
    void SetUp() override { WriteWholeFile(Card, Sectors(0, CardSectors, 'c')); }
};

TEST_F(FsImageRestore, ImageSizeDecidesWhatIsWritten) {
    struct Case {
        const char* Name;
        size_t Bytes;
        std::string Line;
        uint32_t Written;
    };
    // Only whole sectors count, Bytes/512. Fewer than 10 are refused, 5119 bytes giving 9. 5420
    // bytes give 10, with the last 300 ignored. At most 4688 are accepted, so 4689 is refused.
    const Case Cases[] = {
        {"9 sectors and 511 bytes", 5119, "Слишком мало секторов: 9", 0},
        {"10 sectors", 5120, "", 10},
        {"trailing partial sector ignored", 5120 + 300, "", 10},
        {"whole slot 0", 4688 * 512, "", 4688},
        {"one sector too many", 4689 * 512, "Слишком много секторов: 4689", 0},
        {"sector 0 alone", 512, "Слишком мало секторов: 1", 0},
        {"empty", 0, "Слишком мало секторов: 0", 0},
    };
    for (const auto& C : Cases) {
        Log.Lines.clear();
        // The card is rewritten for each case, so a case that writes leaves nothing behind for the
        // next one.
        WriteWholeFile(Card, Sectors(0, CardSectors, 'c'));
        // Any content is written, signature or not.
        WriteWholeFile(Image,
                       Sectors(7000, static_cast<uint32_t>(C.Bytes / 512), 'i') + std::string(C.Bytes % 512, 'p'));
        // Image sectors are numbered from 7000 so they cannot be mistaken for card sectors
        // 0..4999.
        const auto Outcome = WriteFileSystemImage(Card, Image, Log.Fn());
        const auto After = ReadWholeFile(Card);
        ASSERT_EQ(After.size(), size_t{CardSectors} * 512) << C.Name;
        if (C.Written == 0) {
            EXPECT_EQ(Outcome.Kind, TImageOutcome::None) << C.Name;
            EXPECT_EQ(Log.Lines, std::vector<std::string>{C.Line}) << C.Name;
            EXPECT_EQ(After, Sectors(0, CardSectors, 'c')) << C.Name;
            continue;
        }
        EXPECT_EQ(Outcome.Kind, TImageOutcome::Info) << C.Name;
        EXPECT_EQ(Outcome.Text, "Файловая система успешно записана");
        EXPECT_EQ(Outcome.Caption, Image);
        EXPECT_TRUE(Log.Lines.empty()) << C.Name << ": " << Log.Lines.front();
        // The written part must hold the image's sectors from card sector 0, and the rest must
        // keep the card's own numbers from sector Written on.
        EXPECT_EQ(After.substr(0, size_t{C.Written} * 512), Sectors(7000, C.Written, 'i')) << C.Name;
        EXPECT_EQ(After.substr(size_t{C.Written} * 512), Sectors(C.Written, CardSectors - C.Written, 'c')) << C.Name;
    }
}

TEST_F(FsImageRestore, ImageOfFourGibibytesIsTooMany) {
    // Sparse: the size alone must refuse it, not its low 32 bits (which would say 10 sectors).
    WriteWholeFile(Image, "");
    // truncate makes a sparse file of 2^32+5120 bytes, which is 8388608+10 = 8388618 sectors. Its
    // low 32 bits, 5120, would read as 10 sectors and pass.
    ASSERT_EQ(truncate(Image.c_str(), (off_t{1} << 32) + 5120), 0);
    const auto Outcome = WriteFileSystemImage(Card, Image, Log.Fn());
    EXPECT_EQ(Outcome.Kind, TImageOutcome::None);
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"Слишком много секторов: 8388618"});
    EXPECT_EQ(ReadWholeFile(Card), Sectors(0, CardSectors, 'c'));
}

// An image larger than the card would take sectors 1 .. the card's end and
// then fail (on a device) or make the card file longer: it is refused before
// anything is written, naming both sizes.
TEST_F(FsImageRestore, ImageLargerThanTheCardIsRefused) {
    WriteWholeFile(Image, Sectors(7000, 20, 'i'));
    struct Case {
        uint32_t CardSectors;
        bool Fits;
    };
    // Against a 20-sector image, cards of 12 and 19 sectors are refused. A card of 20 is filled
    // exactly, and a card of 21 keeps its last sector.
    for (const Case& C : {Case{12, false}, Case{19, false}, Case{20, true}, Case{21, true}}) {
        Log.Lines.clear();
        const auto Before = Sectors(0, C.CardSectors, 'c');
        WriteWholeFile(Card, Before);
        const auto Outcome = WriteFileSystemImage(Card, Image, Log.Fn());
        if (C.Fits) {
            EXPECT_TRUE(Outcome.Succeeded()) << C.CardSectors << ": " << Log.Lines.front();
            // A 21-sector card ends with the image's 20 sectors followed by its own sector 20.
            EXPECT_EQ(ReadWholeFile(Card), Sectors(7000, 20, 'i') + Before.substr(20 * 512)) << C.CardSectors;
            continue;
        }
        const std::string Text = "Образ файловой системы не помещается на SD карту: в файле 20 секторов, на карте " +
                                 std::to_string(C.CardSectors) + ": " + Image;
        EXPECT_EQ(Outcome.Kind, TImageOutcome::Error) << C.CardSectors;
        EXPECT_EQ(Outcome.Text, Text);
        EXPECT_EQ(Log.Lines, std::vector<std::string>{Text});
        EXPECT_EQ(ReadWholeFile(Card), Before) << C.CardSectors;
    }
}

TEST_F(FsImageRestore, FailuresBeforeTheCopyAreLoggedAndARefusedCardIsShown) {
    WriteWholeFile(Image, Sectors(0, 10, 'i'));
    struct Case {
        const char* Name;
        std::string Card, Image;
        std::vector<std::string> Lines;
        TImageOutcome::TKind Kind;
    };
    // A missing image stops with kind None. With no drive, a valid image gets as far as opening
    // the card, which fails with two lines and an Error outcome. A too-small image is refused
    // before the card is opened.
    const Case Cases[] = {
        {"image missing",
         Card,
         Dir.File("absent.zrs"),
         {"Ошибка чтения файла " + Dir.File("absent.zrs")},
         TImageOutcome::None},
        {"no drive chosen",
         "",
         Image,
         {"Не удалось открыть диск для записи...", "Причина: No such file or directory"},
         TImageOutcome::Error},
        {"no drive, image too small", "", Dir.File("small.zrs"), {"Слишком мало секторов: 2"}, TImageOutcome::None},
    };
    // small.zrs has 1024 bytes, which is 2 sectors.
    WriteWholeFile(Dir.File("small.zrs"), std::string(1024, 's'));
    for (const auto& C : Cases) {
        Log.Lines.clear();
        const auto Outcome = WriteFileSystemImage(C.Card, C.Image, Log.Fn());
        EXPECT_EQ(Outcome.Kind, C.Kind) << C.Name;
        EXPECT_EQ(Log.Lines, C.Lines) << C.Name;
        if (C.Kind == TImageOutcome::Error) {
            // The error text joins the two log lines with a newline.
            EXPECT_EQ(Outcome.Text, C.Lines[0] + "\n" + C.Lines[1]) << C.Name;
            EXPECT_EQ(Outcome.Caption, "Ошибка") << C.Name;
        }
    }
    EXPECT_EQ(ReadWholeFile(Card), Sectors(0, CardSectors, 'c'));
}

// Root opens a read-only file for writing anyway, so under root the restore
// runs as the user "nobody".
TEST_F(FsImageRestore, ReadOnlyCardFileIsRefused) {
    WriteWholeFile(Image, Sectors(0, 10, 'i'));
    ASSERT_EQ(chmod(Card.c_str(), 0444), 0);
    ASSERT_EQ(chmod(Image.c_str(), 0444), 0);
    // The folder is set to 0755 so the unprivileged user can reach both files, while the card
    // itself stays read-only.
    ASSERT_EQ(chmod(Dir.Path().c_str(), 0755), 0);
    testkit::AsUnprivileged([&] {
        const auto Outcome = WriteFileSystemImage(Card, Image, Log.Fn());
        EXPECT_EQ(Outcome.Kind, TImageOutcome::Error);
        EXPECT_EQ(Outcome.Text, "Не удалось открыть диск для записи...\nПричина: Permission denied");
        ASSERT_EQ(Log.Lines.size(), 2u);
        EXPECT_EQ(Log.Lines[0], "Не удалось открыть диск для записи...");
        EXPECT_EQ(Log.Lines[1], "Причина: Permission denied");
    });
}

TEST_F(FsImageRestore, VerifyComparesTheCardWithTheImage) {
    const auto Pattern = Sectors(0, 20, 'v');
    WriteWholeFile(Image, Pattern);
    std::string Differs = Pattern;
    // Flips one bit at byte 100 of sector 7.
    Differs[7 * 512 + 100] ^= 1;
    struct Case {
        const char* Name;
        std::string Card;
        uint32_t First, Count;
        bool Ok;
        std::string Line;
    };
    // First and Count choose the range. 1..19 includes sector 7 and fails, while 8..19 excludes it
    // and passes. A 12-sector card fails at sector 12.
    const Case Cases[] = {
        {"equal", Pattern, 0, 20, true, ""},
        {"one bit in sector 7", Differs, 1, 19, false,
         "Проверка записи: сектор 7 на SD карте не совпадает с файлом " + Image},
        {"difference outside the range", Differs, 8, 12, true, ""},
        {"card ends early", Pattern.substr(0, 12 * 512), 1, 19, false,
         "Проверка записи: сектор 12 не прочитан с SD карты: "},
    };
    for (const auto& C : Cases) {
        Log.Lines.clear();
        WriteWholeFile(Card, C.Card);
        EXPECT_EQ(VerifyFileSystemImage(Card, Image, C.First, C.Count, Log.Fn()), C.Ok) << C.Name;
        if (C.Ok) {
            EXPECT_TRUE(Log.Lines.empty()) << C.Name;
        } else {
            ASSERT_EQ(Log.Lines.size(), 1u) << C.Name;
            // rfind(..., 0) == 0 checks for a prefix, because the unread-sector line goes on with
            // text that is not fixed here.
            EXPECT_EQ(Log.Lines[0].rfind(C.Line, 0), 0u) << C.Name << ": " << Log.Lines[0];
        }
    }
}

// An image cut short holds the sectors copied. Its own sector 0 promises
// the whole area, so restoring it would leave a partial area behind a valid
// table: it is refused, naming both counts, and the card stays as it was.
TEST_F(FsImageRestore, BackupCutShortIsRefused) {
    // (A failed backup no longer leaves such a file; a copy cut short, or a
    // backup of an older version, still can be one.)
    WriteWholeFile(Image, Sector0("Ei62", {{1, 100}, {2, 50}}) + Sectors(1, 99, 's'));

    // The table counts 1+100+50 = 151 sectors, but the file holds 100.
    Log.Lines.clear();
    const auto Outcome = WriteFileSystemImage(Card, Image, Log.Fn());
    const std::string Text = "Образ файловой системы неполный: по таблице 151 секторов, в файле 100: " + Image;
    EXPECT_EQ(Outcome.Kind, TImageOutcome::Error);
    EXPECT_EQ(Outcome.Text, Text);
    EXPECT_EQ(Outcome.Caption, "Ошибка");
    EXPECT_EQ(Log.Lines, std::vector<std::string>{Text});
    // The refused image leaves every card sector with its own number.
    EXPECT_EQ(ReadWholeFile(Card), Sectors(0, CardSectors, 'c'));

    // With the signature and as many sectors as the table counts (or more), or
    // without the signature, the image is written.
    struct Case {
        const char* Name;
        std::string Head;
        uint32_t Count;
    };
    // An image of 30 sectors with an area of 11 is written whole. An image without the signature
    // is written at its 100 sectors even though its table would count 151.
    const Case Cases[] = {
        {"complete area", Sector0("Ei62", {{1, 100}, {2, 50}}), 151},
        {"more than the area", Sector0("Ei62", {{1, 10}}), 30},
        {"no signature", Sector0("ei62", {{1, 100}, {2, 50}}), 100},
    };
    for (const auto& C : Cases) {
        Log.Lines.clear();
        WriteWholeFile(Card, Sectors(0, CardSectors, 'c'));
        // Head plus Count-1 numbered sectors make an image of exactly Count sectors.
        WriteWholeFile(Image, C.Head + Sectors(1, C.Count - 1, 'i'));
        EXPECT_TRUE(WriteFileSystemImage(Card, Image, Log.Fn()).Succeeded()) << C.Name;
        // The card's first Count sectors must equal the whole image.
        EXPECT_EQ(ReadWholeFile(Card).substr(0, size_t{C.Count} * 512), ReadWholeFile(Image)) << C.Name;
    }
}
