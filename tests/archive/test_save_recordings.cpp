// The save of many recordings into one folder: each under its save name, the
// work files in a folder of the save's own, a cancel between recordings, and
// every failure worded.
#include "archive/SaveRecordings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/Extract.h"
#include "card/CardLock.h"
#include "support/File.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

namespace fs = std::filesystem;
using testkit::FilesIn;
using testkit::FixtureRecording;
using testkit::TempDir;

struct TSaveRig {
    TempDir Dir;
    std::vector<TRecordRow> Rows;
    TSaveRecordingsRequest Request;
    std::vector<std::string> Log;
    std::vector<TArchiveProgress> Reports;

    explicit TSaveRig(std::initializer_list<TCardRecording> Recordings) {
        testkit::TCardBuilder Card(3);
        for (const TCardRecording& R : Recordings) {
            Card.Recording(R);
            Rows.push_back({static_cast<int32_t>(R.Slot), R.Header});
        }
        fs::create_directories(Dir.File("saved"));
        fs::create_directories(Dir.File("work"));
        Request = {Card.Write(Dir.File("card.img")), Dir.File("saved"), Dir.File("work") + "/", TFormatSettings{}};
    }
    TSaveRecordingsResult Run(const std::atomic<bool>& Cancel, const std::function<void()>& OnReport = {}) {
        return SaveRecordings(
            Request, Rows, [this](const std::string& Line) { Log.push_back(Line); },
            [this, &OnReport](const TArchiveProgress& P) {
                Reports.push_back(P);
                if (OnReport) OnReport();
            },
            Cancel);
    }
    std::string NameOf(size_t I) const { return MakeSaveFileName(Rows[I].Header, Request.Fs); }
};

TEST(SaveRecordings, EachUnderItsSaveNameWithoutTouchingThePlayersFiles) {
    TSaveRig Rig({FixtureRecording(1, 1, 40, "Диспетчер"), FixtureRecording(2, 2, 0, "Пусто"),
                  FixtureRecording(3, 3, 7, "../../x")});
    testkit::WriteWholeFile(Rig.Dir.File("work/record.wav"), "the player's recording");
    const std::atomic<bool> Cancel{false};
    const TSaveRecordingsResult Result = Rig.Run(Cancel);

    EXPECT_EQ(Result.Saved, 2u); // the empty recording has no sound to save
    EXPECT_TRUE(Result.Failures.empty());
    EXPECT_FALSE(Result.Cancelled);
    EXPECT_EQ(FilesIn(Rig.Dir.File("saved")), (std::set<std::string>{Rig.NameOf(0), Rig.NameOf(2)}));
    EXPECT_EQ(fs::file_size(FsPath(Rig.Dir.File("saved") + "/" + Rig.NameOf(0))), 46u + 40 * 512 * 2);
    // The window's work folder keeps its own files and nothing of the save.
    EXPECT_EQ(FilesIn(Rig.Dir.File("work")), std::set<std::string>{"record.wav"});
    EXPECT_EQ(testkit::ReadWholeFile(Rig.Dir.File("work/record.wav")), "the player's recording");
    // One report before each recording and one at the end, bytes by sectors.
    ASSERT_EQ(Rig.Reports.size(), 4u);
    EXPECT_EQ(Rig.Reports[0].Current, "Разговор 1");
    EXPECT_EQ(Rig.Reports[0].Total, 3u);
    EXPECT_EQ(Rig.Reports[0].BytesTotal, uint64_t{47} * 512);
    EXPECT_EQ(Rig.Reports[2].BytesDone, uint64_t{40} * 512);
    EXPECT_EQ(Rig.Reports[3].Done, 3u);
    EXPECT_EQ(Rig.Reports[3].Current, "");
}

TEST(SaveRecordings, CancelFinishesTheCurrentRecordingOnly) {
    TSaveRig Rig({FixtureRecording(1, 1, 40), FixtureRecording(2, 2, 40), FixtureRecording(3, 3, 40)});
    std::atomic<bool> Cancel{false};
    const TSaveRecordingsResult Result = Rig.Run(Cancel, [&Cancel] { Cancel = true; }); // during the first

    EXPECT_TRUE(Result.Cancelled);
    EXPECT_EQ(Result.Saved, 1u);
    EXPECT_EQ(FilesIn(Rig.Dir.File("saved")), std::set<std::string>{Rig.NameOf(0)});
    EXPECT_EQ(fs::file_size(FsPath(Rig.Dir.File("saved") + "/" + Rig.NameOf(0))), 46u + 40 * 512 * 2);
    EXPECT_TRUE(FilesIn(Rig.Dir.File("work")).empty());
}

TEST(SaveRecordings, FailuresAreWordedAndTheRestSaved) {
    TSaveRig Rig({FixtureRecording(1, 1, 4), FixtureRecording(2, 2, 4)});
    const std::atomic<bool> Cancel{false};

    // The card itself lies in the folder under the first save name: refused,
    // the card is kept, the second is saved.
    const std::string Named = Rig.Dir.File("saved") + "/" + Rig.NameOf(0);
    fs::copy_file(FsPath(Rig.Request.DrivePath), FsPath(Named));
    const std::string CardBytes = testkit::ReadWholeFile(Named);
    Rig.Request.DrivePath = Named;
    TSaveRecordingsResult Result = Rig.Run(Cancel);
    EXPECT_EQ(Result.Saved, 1u);
    EXPECT_EQ(Result.Failures, std::vector<std::string>{"Файл записи совпадает с картой: " + Named});
    EXPECT_EQ(testkit::ReadWholeFile(Named), CardBytes);

    // A folder that is gone is said at once, before any recording is read.
    Rig.Request.Folder = Rig.Dir.File("gone");
    Rig.Log.clear();
    Rig.Reports.clear();
    Result = Rig.Run(Cancel);
    EXPECT_TRUE(Result.FolderRefused);
    EXPECT_EQ(Result.Saved, 0u);
    // The system's reason in brackets: its words differ between systems.
    const std::string Refused = "Нет доступа к папке: " + Rig.Dir.File("gone") + " (";
    ASSERT_EQ(Result.Failures.size(), 1u);
    EXPECT_EQ(Result.Failures[0].substr(0, Refused.size()), Refused);
    EXPECT_GT(Result.Failures[0].size(), Refused.size() + 1);
    EXPECT_EQ(Result.Failures[0].back(), ')');
    EXPECT_EQ(Rig.Log, Result.Failures);
    EXPECT_TRUE(Rig.Reports.empty());

    // No work folder: nothing is tried.
    Rig.Request.Folder = Rig.Dir.File("saved");
    Rig.Request.WorkParent = Rig.Dir.File("no-such-folder") + "/";
    Rig.Log.clear();
    Result = Rig.Run(Cancel);
    EXPECT_TRUE(Result.NoWorkFolder);
    EXPECT_EQ(Result.Saved, 0u);
    ASSERT_EQ(Rig.Log.size(), 1u);
    EXPECT_EQ(Rig.Log[0].rfind("Не удалось создать рабочую папку в " + Rig.Request.WorkParent, 0), 0u);
}

// Recordings that cannot be saved are failures of the save, each with its
// reason, and the end counts them: a card cut short, a slot whose header
// changed since the list was made (another card in the reader).
TEST(SaveRecordings, RecordingsNotSavedAreCountedWithTheirReason) {
    TempDir Dir;
    const TCardRecording Good1 = FixtureRecording(1, 1, 4, "Один"), Lost = FixtureRecording(2, 9, 4, "Потерян"),
                         Good3 = FixtureRecording(3, 3, 4, "Три"), Swapped = FixtureRecording(4, 4, 4, "Старая");
    // Recording 9's audio lies past the end; slot 4 now holds another call.
    testkit::TCardBuilder Card(3);
    Card.Recording(Good1).Recording(Lost).Recording(Good3).Recording(FixtureRecording(4, 4, 4, "Новая")).CutAtSlot(5);
    fs::create_directories(Dir.File("saved"));
    const TSaveRecordingsRequest Request{Card.Write(Dir.File("card.img")), Dir.File("saved"), Dir.File(""),
                                         TFormatSettings{}};
    const std::vector<TRecordRow> Rows = {{1, Good1.Header}, {2, Lost.Header}, {3, Good3.Header}, {4, Swapped.Header}};
    std::vector<std::string> Log;
    const std::atomic<bool> Cancel{false};
    const TSaveRecordingsResult Result = SaveRecordings(
        Request, Rows, [&Log](const std::string& Line) { Log.push_back(Line); }, {}, Cancel);

    EXPECT_EQ(Result.Saved, 2u);
    EXPECT_EQ(Result.Failures, (std::vector<std::string>{"Запись 9 не сохранена: ошибка чтения с карты",
                                                         "Запись 4 не сохранена: карта изменилась"}));
    EXPECT_FALSE(Result.AllSaved());
    EXPECT_EQ(SaveSummaryText(Result), "Сохранено файлов: 2 из 4, не сохранено: 2");
    EXPECT_NE(std::find(Log.begin(), Log.end(), CardChangedText(Rows[3])), Log.end());
    EXPECT_EQ(FilesIn(Dir.File("saved")), (std::set<std::string>{MakeSaveFileName(Good1.Header, TFormatSettings{}),
                                                                 MakeSaveFileName(Good3.Header, TFormatSettings{})}));
}

// A card may hold several recordings with one number and the same texts:
// within one save none of them replaces another.
TEST(SaveRecordings, TwoRecordingsNeverWriteOneFile) {
    TSaveRig Rig({FixtureRecording(1, 7, 4), FixtureRecording(2, 7, 4), FixtureRecording(3, 7, 4)});
    const std::atomic<bool> Cancel{false};
    const TSaveRecordingsResult Result = Rig.Run(Cancel);
    EXPECT_EQ(Result.Saved, 3u);
    EXPECT_TRUE(Result.AllSaved());
    EXPECT_EQ(FilesIn(Rig.Dir.File("saved")),
              (std::set<std::string>{"7_Адрес 14_07_00 25_Oct_2016.wav", "7_Адрес 14_07_00 25_Oct_2016 (слот 2).wav",
                                     "7_Адрес 14_07_00 25_Oct_2016 (слот 3).wav"}));
    // A file left by an earlier save is replaced, as a single save replaces it.
    const TSaveRecordingsResult Again = Rig.Run(Cancel);
    EXPECT_EQ(Again.Saved, 3u);
    EXPECT_EQ(FilesIn(Rig.Dir.File("saved")).size(), 3u);
}

TEST(SaveRecordings, KeepsARestoreOffTheCardWhileItRuns) {
    TSaveRig Rig({FixtureRecording(1, 1, 4), FixtureRecording(2, 2, 4)});
    const std::atomic<bool> Cancel{false};
    // A restore that comes between the two recordings finds the card taken.
    int Reports = 0;
    bool RestoreBusy = false;
    Rig.Run(Cancel, [&] {
        if (++Reports == 2) RestoreBusy = TCardLock(Rig.Request.DrivePath, TCardLock::Exclusive).Busy();
    });
    EXPECT_TRUE(RestoreBusy);
    EXPECT_EQ(FilesIn(Rig.Dir.File("saved")).size(), 2u);

    // A save that finds a restore under way does nothing and says why.
    const TCardLock Restore(Rig.Request.DrivePath, TCardLock::Exclusive);
    ASSERT_FALSE(Restore.Busy());
    Rig.Log.clear();
    const TSaveRecordingsResult Result = Rig.Run(Cancel);
    EXPECT_EQ(Result.Saved, 0u);
    EXPECT_EQ(Result.Failures, std::vector<std::string>{CardBusyText(TCardLock::Shared)});
    EXPECT_EQ(Rig.Log, std::vector<std::string>{CardBusyText(TCardLock::Shared)});
}

TEST(IsSingleFileName, OnlyOnePlainName) {
    const struct {
        std::string Name;
        bool Single;
    } Cases[] = {
        {"12_5501 14_05_09 24_окт_2016.wav", true},
        {"", false},
        {".", false},
        {"..", false},
        {"..wav", true},
        {"a/b.wav", false},
        {std::string("a\0b", 3), false},
        {"tab\t.wav", false},
#ifdef _WIN32
        {"a\\b.wav", false},
        {"c:x.wav", false},
#else
        {"a\\b.wav", true}, // a backslash is an ordinary byte of a Linux name
#endif
    };
    for (const auto& C : Cases) EXPECT_EQ(IsSingleFileName(C.Name), C.Single) << C.Name;
}

} // namespace
} // namespace zorsd
