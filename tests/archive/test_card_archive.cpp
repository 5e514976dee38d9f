// The card archive checked from outside: `sha256sum -c` verifies it, Python's
// csv module reads its index, and hashlib recomputes every checksum.
#include "archive/CardArchive.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "card/CardLock.h"
#include "store/Scan.h"
#include "store/builder/CardImage.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/SmallTmpfs.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

namespace fs = std::filesystem;
using testkit::FilesIn;
using testkit::FixtureRecording;
using testkit::TempDir;

int Shell(const std::string& Command) {
    const int Status = std::system(Command.c_str());
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// Reads index.csv with the csv module and checks it against the files:
// rows with a file must have that file with the listed SHA-256, and the count
// of rows must be Rows. Exit status 0 when all holds.
int CheckIndexWithPython(const std::string& Folder, size_t Rows, const TempDir& Dir) {
    testkit::WriteWholeFile(Dir.File("check.py"), R"(
import csv, hashlib, json, os, sys
folder, rows = sys.argv[1], int(sys.argv[2])
with open(os.path.join(folder, 'index.csv'), encoding='utf-8-sig', newline='') as f:
    table = list(csv.reader(f, delimiter=';'))
head = table[0]
body = [r for r in table[1:] if r[0].isdigit()]
gaps = [r for r in table[1:] if not r[0].isdigit()]  # slots the scan never examined
assert head[0] == 'Слот' and head[9] == 'SHA-256 секторов' and len(head) == 11, head
assert len(body) == rows, (len(body), rows)
index = json.load(open(os.path.join(folder, 'index.json'), encoding='utf-8'))
scan = index['scan']
assert scan['whole'] == (not gaps), (scan, gaps)
for gap in gaps:
    assert len(gap) == 11 and gap[0].split('–')[0] == str(scan['first_slot_not_examined']) and gap[10], gap
    assert not index['complete']
assert len(index['records']) == rows
for row, rec in zip(body, index['records']):
    assert len(row) == 11, row
    assert int(row[0]) == rec['slot'] and int(row[1]) == rec['number'] and row[2] == rec['address'], (row, rec)
    if row[7]:
        data = open(os.path.join(folder, row[7]), 'rb').read()
        assert hashlib.sha256(data).hexdigest() == row[8] == rec['sha256_wav'], row[7]
        assert data[:4] == b'RIFF' and data[8:12] == b'WAVE'
    else:
        assert row[10] and rec['file'] is None, row
)");
    return Shell("python3 " + Dir.File("check.py") + " '" + Folder + "' " + std::to_string(Rows));
}

TArchiveRequest RequestFor(const std::string& Card, const TempDir& Dir) {
    fs::create_directories(Dir.File("archives"));
    return {Card, "card", Dir.File("archives"), "2026-12-13", TFormatSettings{}};
}

std::vector<TRecordRow> RowsOf(std::initializer_list<TCardRecording> Recordings) {
    std::vector<TRecordRow> Rows;
    for (const auto& R : Recordings) Rows.push_back({static_cast<int32_t>(R.Slot), R.Header});
    return Rows;
}

TEST(CardArchive, IsVerifiedBySha256sumAndReadByPython) {
    TempDir Dir;
    // A recording without sound, and one whose texts need quoting in the CSV.
    const std::string Card = testkit::TCardBuilder(3)
                                 .Recording(FixtureRecording(1, 1, 40, "Диспетчер", "ПУ-1"))
                                 .Recording(FixtureRecording(2, 2, 0, "Пусто", "ПУ-1")) // no sound
                                 .Recording(FixtureRecording(3, 3, 7, "101", "Console"))
                                 .Recording(FixtureRecording(4, 4, 3, "A;B \"C\"", "ПУ;2"))
                                 .Write(Dir.File("card.img"));
    const std::vector<TRecordRow> Rows =
        RowsOf({FixtureRecording(1, 1, 40, "Диспетчер", "ПУ-1"), FixtureRecording(2, 2, 0, "Пусто", "ПУ-1"),
                FixtureRecording(3, 3, 7, "101", "Console"), FixtureRecording(4, 4, 3, "A;B \"C\"", "ПУ;2")});

    std::vector<size_t> Reported;
    const std::atomic<bool> Cancel{false};
    const TArchiveResult Result = ArchiveCard(
        RequestFor(Card, Dir), Rows, TScanEnd{}, {}, [&](const TArchiveProgress& P) { Reported.push_back(P.Done); },
        Cancel);

    ASSERT_EQ(Result.Folder, Dir.File("archives/card 2026-12-13"));
    EXPECT_TRUE(Result.Complete()) << Result.FileSystemError;
    EXPECT_EQ(FilesIn(Result.Folder),
              (std::set<std::string>{"card.zrs", "index.csv", "index.json", "SHA256SUMS",
                                     "1_Диспетчер 14_07_00 25_Oct_2016.wav", "3_101 14_07_00 25_Oct_2016.wav",
                                     "4_A;B \"C\" 14_07_00 25_Oct_2016.wav"}));
    EXPECT_EQ(Result.Entries[1].Error, "нет звука");
    EXPECT_EQ(Reported, (std::vector<size_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(Shell("cd '" + Result.Folder + "' && sha256sum --quiet -c SHA256SUMS"), 0);
    EXPECT_EQ(CheckIndexWithPython(Result.Folder, 4, Dir), 0);
    // card.zrs is the backup of the file-system area: the builder's table counts 1 + 20 + 11 sectors.
    EXPECT_EQ(fs::file_size(Result.Folder + "/card.zrs"), 32u * 512u);

    // A second archive of the same day gets a folder of its own.
    const TArchiveResult Again = ArchiveCard(RequestFor(Card, Dir), Rows, TScanEnd{}, {}, {}, Cancel);
    EXPECT_EQ(Again.Folder, Dir.File("archives/card 2026-12-13 (2)"));
}

TEST(CardArchive, UnreadableRecordingIsListedWithItsErrorAndNoFile) {
    TempDir Dir;
    // Recording 9's audio lies past the end of a card cut short at slot 5.
    const TCardRecording Good1 = FixtureRecording(1, 1, 4), Lost = FixtureRecording(2, 9, 4),
                         Good2 = FixtureRecording(3, 3, 4);
    const std::string Card =
        testkit::TCardBuilder(3).Recording(Good1).Recording(Lost).Recording(Good2).CutAtSlot(5).Write(
            Dir.File("card.img"));
    std::vector<std::string> Log;
    const std::atomic<bool> Cancel{false};
    const TArchiveResult Result = ArchiveCard(
        RequestFor(Card, Dir), RowsOf({Good1, Lost, Good2}), TScanEnd{},
        [&](const std::string& Line) { Log.push_back(Line); }, {}, Cancel);

    EXPECT_FALSE(Result.Complete());
    ASSERT_EQ(Result.Entries.size(), 3u);
    EXPECT_EQ(Result.Entries[1].FileName, "");
    EXPECT_EQ(Result.Entries[1].Error.rfind("ошибка чтения с карты: Не удалось прочитать сектор", 0), 0u)
        << Result.Entries[1].Error;
    EXPECT_FALSE(Result.Entries[2].FileName.empty()) << "the recordings after it are archived";
    EXPECT_EQ(FilesIn(Result.Folder).size(), 4u + 2u);
    EXPECT_EQ(Shell("cd '" + Result.Folder + "' && sha256sum --quiet -c SHA256SUMS"), 0);
    EXPECT_EQ(CheckIndexWithPython(Result.Folder, 3, Dir), 0);
    EXPECT_NE(testkit::ReadWholeFile(Result.Folder + "/index.json").find("\"complete\": false"), std::string::npos);
}

TEST(CardArchive, CancelStopsAfterTheCurrentFileAndIndexesWhatWasWritten) {
    TempDir Dir;
    const std::string Card = testkit::TCardBuilder(3)
                                 .Recording(FixtureRecording(1, 1, 4))
                                 .Recording(FixtureRecording(2, 2, 4))
                                 .Recording(FixtureRecording(3, 3, 4))
                                 .Write(Dir.File("card.img"));
    std::atomic<bool> Cancel{false};
    // Cancelled while the first recording is being written.
    const TArchiveResult Result = ArchiveCard(
        RequestFor(Card, Dir),
        RowsOf({FixtureRecording(1, 1, 4), FixtureRecording(2, 2, 4), FixtureRecording(3, 3, 4)}), TScanEnd{}, {},
        [&](const TArchiveProgress& P) {
            if (P.Current == "Разговор 1") Cancel = true;
        },
        Cancel);

    EXPECT_TRUE(Result.Cancelled);
    EXPECT_FALSE(Result.Complete());
    ASSERT_EQ(Result.Entries.size(), 1u);
    EXPECT_EQ(FilesIn(Result.Folder), (std::set<std::string>{"card.zrs", "index.csv", "index.json", "SHA256SUMS",
                                                             "1_Адрес 14_07_00 25_Oct_2016.wav"}));
    EXPECT_EQ(Shell("cd '" + Result.Folder + "' && sha256sum --quiet -c SHA256SUMS"), 0);
    EXPECT_EQ(CheckIndexWithPython(Result.Folder, 1, Dir), 0);
    EXPECT_NE(testkit::ReadWholeFile(Result.Folder + "/index.json").find("\"cancelled\": true"), std::string::npos);
}

TEST(CardArchive, KeepsARestoreOffTheCardWhileItRuns) {
    TempDir Dir;
    const std::string Card = testkit::TCardBuilder(3)
                                 .Recording(FixtureRecording(1, 1, 4))
                                 .Recording(FixtureRecording(2, 2, 4))
                                 .Write(Dir.File("card.img"));
    const std::vector<TRecordRow> Rows = RowsOf({FixtureRecording(1, 1, 4), FixtureRecording(2, 2, 4)});
    const std::atomic<bool> Cancel{false};
    // A restore that comes between two files finds the card taken.
    bool RestoreBusy = false;
    TArchiveResult Result = ArchiveCard(
        RequestFor(Card, Dir), Rows, TScanEnd{}, {},
        [&](const TArchiveProgress& P) {
            if (P.Current == "Разговор 2") RestoreBusy = TCardLock(Card, TCardLock::Exclusive).Busy();
        },
        Cancel);
    EXPECT_TRUE(RestoreBusy);
    EXPECT_TRUE(Result.Complete());

    // An archive that finds a restore under way makes no folder and says why.
    const TCardLock Restore(Card, TCardLock::Exclusive);
    ASSERT_FALSE(Restore.Busy());
    std::vector<std::string> Log;
    Result = ArchiveCard(
        RequestFor(Card, Dir), Rows, TScanEnd{}, [&Log](const std::string& Line) { Log.push_back(Line); }, {}, Cancel);
    EXPECT_TRUE(Result.CardBusy);
    EXPECT_TRUE(Result.Folder.empty());
    EXPECT_EQ(Log, std::vector<std::string>{CardBusyText(TCardLock::Shared)});
    EXPECT_EQ(FilesIn(Dir.File("archives")).size(), 1u); // only the first archive's folder
}

// The rows and the end of a real scan of Card.
struct TScanned : TScanListener {
    std::vector<TRecordRow> Rows;
    TScanEnd End;
    int32_t Slot = 0;
    void ShowScanProgress(int32_t Progress) override { Slot = Progress; }
    void ShowScanMessage(const std::string&) override {}
    void AddRecordRow(const uint8_t* Sector) override { Rows.push_back({Slot, ParseRecordHeader(Sector)}); }
    void ShowScanStatistics() override {}
    explicit TScanned(const std::string& Card, int32_t TotalSectors) {
        const std::atomic<bool> Stop{false};
        End = RunScan(Card, TotalSectors, *this, Stop);
    }
};

// A list whose scan stopped at an unreadable header is not the card: every
// recording of the list is archived, but the archive is incomplete and its
// index names the slots never examined and why.
TEST(CardArchive, ListThatIsNotTheWholeCardIsIncompleteAndSaysWhichSlotsAreMissing) {
    TempDir Dir;
    testkit::TCardBuilder Builder(3); // 10 slots
    Builder.Recording(1).Recording(2).Recording(6).CutAtSlot(4);
    const std::string Card = Builder.Write(Dir.File("card.img"));
    const TScanned Scan(Card, Builder.TotalSectors());
    ASSERT_EQ(Scan.Rows.size(), 2u);
    ASSERT_EQ(Scan.End.Outcome, TScanOutcome::ReadError);

    const std::atomic<bool> Cancel{false};
    const TArchiveResult Result = ArchiveCard(RequestFor(Card, Dir), Scan.Rows, Scan.End, {}, {}, Cancel);
    EXPECT_FALSE(Result.Complete());
    EXPECT_EQ(Result.Entries.size(), 2u);
    EXPECT_EQ(
        Result.Shortcomings(),
        std::vector<std::string>{
            "список записей неполный: слоты 4–9 не просмотрены: Не удалось прочитать сектор 18752 (Запись 4) ..."});
    const std::string Json = testkit::ReadWholeFile(Result.Folder + "/index.json");
    EXPECT_NE(Json.find("\"complete\": false"), std::string::npos);
    EXPECT_NE(Json.find("\"outcome\": \"read_error\""), std::string::npos) << Json;
    EXPECT_NE(Json.find("\"first_slot_not_examined\": 4"), std::string::npos) << Json;
    EXPECT_NE(testkit::ReadWholeFile(Result.Folder + "/index.csv")
                  .find("4–9;;;;;;;;;;слоты 4–9 не просмотрены: Не удалось прочитать сектор 18752 (Запись 4) ...\r\n"),
              std::string::npos);
    EXPECT_EQ(CheckIndexWithPython(Result.Folder, 2, Dir), 0);
    EXPECT_EQ(Shell("cd '" + Result.Folder + "' && sha256sum --quiet -c SHA256SUMS"), 0);
}

// Every file of the archive counts: when the disk fills up after the last WAV,
// the index files that could not be written make the archive incomplete.
TEST(CardArchive, IndexFilesThatDoNotFitMakeItIncomplete) {
    TempDir Dir;
    const std::string Card = testkit::TCardBuilder(3)
                                 .Recording(FixtureRecording(1, 1, 40))
                                 .Recording(FixtureRecording(2, 2, 40))
                                 .Write(Dir.File("card.img"));
    const testkit::SmallTmpfs Target(Dir.File("full"), 1 << 20);
    if (!Target.Mounted()) ZORSD_MACHINE_SKIP() << "mounting a small tmpfs needs root";
    TArchiveRequest Request = RequestFor(Card, Dir);
    Request.ParentFolder = Target.Path();
    const std::atomic<bool> Cancel{false};
    std::vector<std::string> Log;
    const TArchiveResult Result = ArchiveCard(
        Request, RowsOf({FixtureRecording(1, 1, 40), FixtureRecording(2, 2, 40)}), TScanEnd{},
        [&Log](const std::string& Line) { Log.push_back(Line); },
        [&](const TArchiveProgress& P) {
            if (P.Current.empty()) Target.FillLeaving(0); // every recording is written; the index comes next
        },
        Cancel);
    EXPECT_EQ(Result.Entries.size(), 2u);
    EXPECT_FALSE(Result.Entries[1].FileName.empty());
    EXPECT_FALSE(Result.Complete());
    ASSERT_EQ(Result.IndexErrors.size(), 3u);
    EXPECT_EQ(Result.IndexErrors[0], "Ошибка записи в файл: " + Result.Folder + "/index.csv (No space left on device)");
    EXPECT_EQ(Result.Shortcomings().back(), Result.IndexErrors.back());
    EXPECT_FALSE(fs::exists(Result.Folder + "/index.json")) << "no index file is left half written";
    EXPECT_FALSE(fs::exists(Result.Folder + "/index.csv"));
}

// Texts from the card that a spreadsheet would evaluate (a formula, a phone
// number with +, a DDE call) get a leading apostrophe in index.csv; index.json
// keeps them exact, and the program's own numbers are left alone.
TEST(CardArchive, FormulaLikeTextsAreNeutralisedInTheCsvOnly) {
    const struct {
        const char* Address;
        const char* Console;
        const char* CsvFields; // address;console as written
    } Cases[] = {
        {"=HYPERLINK(\"x\")", "ПУ-1", "\"'=HYPERLINK(\"\"x\"\")\";ПУ-1"},
        {"=cmd|'/c calc'!A", "ПУ-1", "'=cmd|'/c calc'!A;ПУ-1"},
        {"+79161234567", "-1", "'+79161234567;'-1"},
        {"@SUM(A1:A9)", "\tTab", "'@SUM(A1:A9);'\tTab"},
        {"\rCR", "ПУ=2", "\"'\rCR\";ПУ=2"},
        {"1+1", "Диспетчер", "1+1;Диспетчер"},
    };
    TArchiveResult Result;
    Result.Folder = "/x";
    uint16_t Number = 1;
    for (const auto& C : Cases) {
        TArchiveEntry E;
        E.Row = {Number, FixtureRecording(Number, Number, 4, C.Address, C.Console).Header};
        E.Error = Number == 1 ? "-" : "";
        ++Number;
        Result.Entries.push_back(E);
    }
    const std::string Csv = ArchiveIndexCsv(Result, TFormatSettings{});
    const auto Json = nlohmann::json::parse(ArchiveIndexJson(Result, {"/dev/sdb", "sdb", "/x", "2026-12-13", {}}));
    for (size_t I = 0; I < std::size(Cases); ++I) {
        const std::string Row = std::to_string(I + 1) + ";" + std::to_string(I + 1) + ";" + Cases[I].CsvFields + ";";
        EXPECT_NE(Csv.find("\r\n" + Row), std::string::npos) << Cases[I].Address << "\n" << Csv;
        EXPECT_EQ(Json["records"][I]["address"], Cases[I].Address);
        EXPECT_EQ(Json["records"][I]["console"], Cases[I].Console);
    }
    EXPECT_NE(Csv.find(";'-\r\n"), std::string::npos) << "an error text from the card is a text cell too";
}

// A folder name holds at most 255 bytes: a long card name is cut at a whole
// UTF-8 character so that the date and a " (999)" still fit.
TEST(CardArchive, LongCardNameIsCutToWhatAFolderNameHolds) {
    // Whole characters: no lead byte without its continuation bytes at the cut.
    const auto Valid = [](const std::string& S) {
        for (size_t I = 0; I < S.size();) {
            const auto B = static_cast<unsigned char>(S[I]);
            const size_t N = B < 0x80 ? 1 : (B >> 5) == 6 ? 2 : (B >> 4) == 14 ? 3 : (B >> 3) == 30 ? 4 : 0;
            if (N == 0 || I + N > S.size()) return false;
            for (size_t K = 1; K < N; ++K)
                if ((static_cast<unsigned char>(S[I + K]) & 0xC0) != 0x80) return false;
            I += N;
        }
        return true;
    };
    std::string Letters;
    for (int I = 0; I < 130; ++I) Letters += "Ж";
    std::string Euros;
    for (int I = 0; I < 90; ++I) Euros += "€";
    for (const std::string& Name : {Letters, Euros, std::string(300, 'a')}) {
        const std::string Folder = ArchiveFolderName(Name, "2026-12-13");
        EXPECT_LE(Folder.size() + 6, 255u) << Folder;
        EXPECT_GE(Folder.size() + 6, 253u) << "no more is cut than needed: " << Folder;
        EXPECT_EQ(Folder.substr(Folder.size() - 11), " 2026-12-13");
        EXPECT_EQ(Name.rfind(Folder.substr(0, Folder.size() - 11), 0), 0u);
        EXPECT_TRUE(Valid(Folder)) << Folder;
    }

    // And a real archive of an image with a 125-letter name (250 bytes), twice.
    TempDir Dir;
    std::string Long;
    for (int I = 0; I < 125; ++I) Long += "Ж";
    const std::string Card =
        testkit::TCardBuilder(3).Recording(FixtureRecording(1, 1, 4)).Write(Dir.File(Long + ".img"));
    fs::create_directories(Dir.File("archives"));
    const TArchiveRequest Request{Card, ArchiveCardName(Card), Dir.File("archives"), "2026-12-13", TFormatSettings{}};
    const std::atomic<bool> Cancel{false};
    for (const char* Suffix : {"", " (2)"}) {
        const TArchiveResult Result = ArchiveCard(Request, RowsOf({FixtureRecording(1, 1, 4)}), TScanEnd{}, {}, {}, Cancel);
        ASSERT_FALSE(Result.Folder.empty()) << Result.FolderError;
        EXPECT_TRUE(Result.Complete());
        EXPECT_EQ(Result.Folder, Dir.File("archives/") + ArchiveFolderName(Long, "2026-12-13") + Suffix);
    }
}

TEST(CardArchive, FolderNameStaysOneFolderInsideTheParent) {
    EXPECT_EQ(ArchiveFolderName("sdb", "2026-12-13"), "sdb 2026-12-13");
    EXPECT_EQ(ArchiveFolderName("../../etc", "2026-12-13"), "_._.._etc 2026-12-13");
    EXPECT_EQ(ArchiveFolderName("a\nb", "2026-12-13"), "a_b 2026-12-13");
    EXPECT_EQ(ArchiveFolderName("", "2026-12-13"), "ZorSD 2026-12-13");
}

} // namespace
} // namespace zorsd
