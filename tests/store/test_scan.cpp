/*
 * Checks RunScan against card images made by TCardBuilder, with TJournalListener turning every
 * listener callback into one text line so a whole run compares at once. The cases show this
 * sequence: each slot from 1 upward is announced by progress, and a row follows when that slot's
 * first sector holds a recording header. The run then ends with "progress -1", an optional
 * ShowScanEnd and the statistics. Other cases cover read and open failures, how the sector total
 * limits the slots read, stopping through the atomic flag, the TScanEnd result and random header
 * bytes.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "card/CardLock.h"
#include "store/builder/CardImage.h"
#include "store/RecordHeader.h"
#include "store/Scan.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::TCardBuilder;
using zorsd::testkit::TempDir;

namespace {

// Writes every report as one line, so a test compares the whole conversation
// between the scan and its window in one go.
class TJournalListener : public TScanListener {
public:
    // Every callback in arrival order, so a test can compare the exact interleaving of progress,
    // rows and messages.
    std::vector<std::string> Events;
    std::vector<std::string> Rows; // captions in the order added
    // Lets a test check which slot each row came from, since a caption shows the record number and
    // not the slot.
    std::vector<int32_t> RowSlots; // the slot announced before each row
    // Runs inside ShowScanProgress, so a test can set the termination flag at the moment a given
    // slot is announced.
    std::function<void(int32_t)> OnProgress;

    void ShowScanProgress(int32_t Progress) override {
        // The closing "progress -1" must not overwrite the last real slot.
        if (Progress >= 0) LastSlot = Progress;
        Events.push_back("progress " + std::to_string(Progress));
        if (OnProgress) OnProgress(Progress);
    }
    void ShowScanMessage(const std::string& Message) override { Events.push_back("message " + Message); }
    // The caption comes from the header parsed out of the sector the scan passes in.
    void AddRecordRow(const uint8_t* SectorBuffer) override {
        const TAudioRecordHeader H = ParseRecordHeader(SectorBuffer);
        Rows.push_back(RecordCaption(H));
        RowSlots.push_back(LastSlot);
        Events.push_back("row " + RecordCaption(H));
    }
    void ShowScanStatistics() override { Events.push_back("statistics"); }

private:
    // Stays -1 if a row arrives before any slot is announced.
    int32_t LastSlot = -1;
};

// Runs a scan whose termination flag is never set.
void Scan(const std::string& Path, int32_t TotalSectors, TJournalListener& L) {
    const std::atomic<bool> Terminated{false};
    RunScan(Path, TotalSectors, L, Terminated);
}

} // namespace

// Card(2) gives 32130 sectors; 32130 / 4688 = 6 slots, and 1..5 are scanned. Recordings are added
// out of order, and slot 3 is empty, so it gets a progress line and no row.
TEST(Scan, ReportsEverySlotAndEachHeaderInSlotOrder) {
    TempDir Dir;
    TCardBuilder Card(2); // 32130 sectors: 6 slots, 1..5 can hold recordings
    Card.Recording(4).Recording(1).Recording(2);
    const std::string Path = Card.Write(Dir.File("card.img"));

    TJournalListener L;
    Scan(Path, Card.TotalSectors(), L);
    const std::vector<std::string> Expected = {"progress 1",  "row Разговор 1", "progress 2",     "row Разговор 2",
                                               "progress 3",  "progress 4",     "row Разговор 4", "progress 5",
                                               "progress -1", "statistics"};
    EXPECT_EQ(L.Events, Expected);
    EXPECT_EQ(L.RowSlots, (std::vector<int32_t>{1, 2, 4}));
}

// FixtureRecording(5, 7, …) lands in slot 5 but is captioned 7, so the rows follow slot order (2,
// then 5), while the captions follow the header's number.
TEST(Scan, ListsTheRecordNumberNotTheSlot) {
    TempDir Dir;
    TCardBuilder Card(3);
    Card.Recording(testkit::FixtureRecording(5, 7, 3)).Recording(testkit::FixtureRecording(2, 0, 1));
    const std::string Path = Card.Write(Dir.File("card.img"));

    TJournalListener L;
    Scan(Path, Card.TotalSectors(), L);
    EXPECT_EQ(L.Rows, (std::vector<std::string>{"Разговор 0", "Разговор 7"}));
    EXPECT_EQ(L.RowSlots, (std::vector<int32_t>{2, 5}));
}

// A header written into slot 0 is never listed, even with no file system there.
TEST(Scan, NeverLooksAtSlotZero) {
    TempDir Dir;
    TCardBuilder Card(2);
    Card.NoFileSystem().Recording(testkit::FixtureRecording(0, 0, 0)).Recording(3);
    const std::string Path = Card.Write(Dir.File("card.img"));

    TJournalListener L;
    Scan(Path, Card.TotalSectors(), L);
    EXPECT_EQ(L.Rows, (std::vector<std::string>{"Разговор 3"}));
}

// CutAtSlot(3) ends the image at sector 3 × 4688 = 14064. Slot 3 fails, the scan stops, and the
// recording in slot 4 is never reported.
TEST(Scan, ReadFailureEndsTheScanAndKeepsTheRowsFound) {
    TempDir Dir;
    TCardBuilder Card(2);
    Card.Recording(1).Recording(2).Recording(4).CutAtSlot(3);
    const std::string Path = Card.Write(Dir.File("card.img"));

    TJournalListener L;
    Scan(Path, Card.TotalSectors(), L);
    const std::vector<std::string> Expected = {
        "progress 1",     "row Разговор 1", "progress 2",
        "row Разговор 2", "progress 3",     "message Не удалось прочитать сектор 14064 (Запись 3) ...",
        "progress -1",    "statistics"};
    EXPECT_EQ(L.Events, Expected);
}

// Opening fails before any slot is read, so no slot progress appears before the end.
TEST(Scan, CardThatCannotBeOpened) {
    TempDir Dir;
    TJournalListener L;
    Scan(Dir.File("missing.img"), 16065 * 4, L);
    // The designed line, then the system's reason.
    const std::vector<std::string> Expected = {"message Не удалось открыть диск для чтения...",
                                               "message Причина: No such file or directory", "progress -1",
                                               "statistics"};
    EXPECT_EQ(L.Events, Expected);
}

// Counts below two slots leave nothing to read; the largest count reads the
// last whole slot and ignores the partial one after it.
TEST(Scan, SlotCountDecidesWhichSlotsAreRead) {
    // The slot count is TotalSectors / 4688, and only slots 1 to count−1 are read. For example, 2
    // × 4688 − 1 = 9375 gives 1 slot and nothing to read. 3 × 4688 + 4687 = 18751 gives 3 slots,
    // so slots 1 and 2 are read.
    TempDir Dir;
    TCardBuilder Card(2);
    Card.Recording(1).Recording(2);
    const std::string Path = Card.Write(Dir.File("card.img"));
    struct TCase {
        int32_t TotalSectors;
        std::vector<std::string> Events;
    };
    const std::vector<std::string> End = {"progress -1", "statistics"};
    // The total passed in, not the image size, decides the count, so the same six-slot image
    // serves every case.
    const TCase Cases[] = {
        {0, End},
        {4687, End}, // SlotCount 0
        {4688, End}, // SlotCount 1: only slot 0, never read
        {2 * 4688 - 1, End},
        {2 * 4688, {"progress 1", "row Разговор 1", "progress -1", "statistics"}},
        {3 * 4688 + 4687,
         {"progress 1", "row Разговор 1", "progress 2", "row Разговор 2", "progress -1", "statistics"}},
    };
    for (const auto& C : Cases) {
        TJournalListener L;
        Scan(Path, C.TotalSectors, L);
        EXPECT_EQ(L.Events, C.Events) << "TotalSectors " << C.TotalSectors;
    }
}

// Setting the flag while slot 2 is announced still lets slot 2 be read and its row added. The flag
// is then seen before slot 3.
TEST(Scan, TerminationIsNoticedBetweenSlots) {
    TempDir Dir;
    TCardBuilder Card(2);
    Card.Recording(1).Recording(2).Recording(3).Recording(4);
    const std::string Path = Card.Write(Dir.File("card.img"));

    std::atomic<bool> Terminated{false};
    TJournalListener L;
    L.OnProgress = [&](int32_t Slot) {
        if (Slot == 2) Terminated = true; // the window asks while slot 2 is announced
    };
    RunScan(Path, Card.TotalSectors(), L, Terminated);
    const std::vector<std::string> Expected = {"progress 1",     "row Разговор 1", "progress 2",
                                               "row Разговор 2", "progress -1",    "statistics"};
    EXPECT_EQ(L.Events, Expected);

    TJournalListener Before;
    // The flag is left set from the first run.
    RunScan(Path, Card.TotalSectors(), Before, Terminated); // already set: no slot is read
    EXPECT_EQ(Before.Events, (std::vector<std::string>{"progress -1", "statistics"}));
}

// A list knows whether it is the whole card: the end says how the scan ended
// and which slots it never examined, and comes between the progress's end and
// the statistics.
TEST(Scan, SaysHowItEndedAndWhichSlotsWereNotExamined) {
    TempDir Dir;
    const std::string Whole = TCardBuilder(2).Recording(1).Recording(4).Write(Dir.File("whole.img"));
    const std::string CutAt3 = TCardBuilder(2).Recording(1).Recording(4).CutAtSlot(3).Write(Dir.File("cut3.img"));
    const std::string CutAt5 = TCardBuilder(2).Recording(1).CutAtSlot(5).Write(Dir.File("cut5.img"));
    const std::string Busy = TCardBuilder(2).Recording(1).Write(Dir.File("busy.img"));
    // NextSlot is the first slot never examined. A whole scan reaches SlotCount (6). A failure at
    // slot 3 gives 3, and open or lock failures give 1.
    const int32_t Sectors = TCardBuilder(2).TotalSectors(); // 6 slots
    struct TCase {
        std::string Path;
        // Progress is never announced for slot 0, so 0 never triggers a stop.
        int32_t StopAtSlot; // 0: never
        TScanOutcome Outcome;
        int32_t NextSlot;
        std::string Missing;
    };
    const TCase Cases[] = {
        {Whole, 0, TScanOutcome::Whole, 6, ""},
        {CutAt3, 0, TScanOutcome::ReadError, 3,
         "слоты 3–5 не просмотрены: Не удалось прочитать сектор 14064 (Запись 3) ..."},
        {CutAt5, 0, TScanOutcome::ReadError, 5,
         "слот 5 не просмотрен: Не удалось прочитать сектор 23440 (Запись 5) ..."},
        {Whole, 2, TScanOutcome::Stopped, 3, "слоты 3–5 не просмотрены: просмотр прерван"},
        {Dir.File("missing.img"), 0, TScanOutcome::NotOpened, 1,
         "слоты 1–5 не просмотрены: Не удалось открыть диск для чтения... Причина: No such file or directory"},
        {Busy, 0, TScanOutcome::CardBusy, 1, "слоты 1–5 не просмотрены: " + CardBusyText(TCardLock::Shared)},
    };
    // Holding an exclusive TCardLock on the busy image makes the scan's shared lock fail, which
    // gives the CardBusy case. The assert checks the lock was actually taken.
    const TCardLock Restore(Busy, TCardLock::Exclusive);
    ASSERT_FALSE(Restore.Busy());
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Path + " stop at " + std::to_string(C.StopAtSlot));
        struct TEndListener : TJournalListener {
            std::vector<TScanEnd> Ends;
            void ShowScanEnd(const TScanEnd& End) override {
                Ends.push_back(End);
                Events.push_back("end");
            }
        } L;
        std::atomic<bool> Terminated{false};
        L.OnProgress = [&](int32_t Slot) {
            if (Slot == C.StopAtSlot) Terminated = true;
        };
        const TScanEnd End = RunScan(C.Path, Sectors, L, Terminated);
        EXPECT_EQ(End.Outcome, C.Outcome);
        EXPECT_EQ(End.Whole(), C.Outcome == TScanOutcome::Whole);
        EXPECT_EQ(End.SlotCount, 6);
        EXPECT_EQ(End.NextSlot, C.NextSlot);
        EXPECT_EQ(End.MissingText(), C.Missing);
        ASSERT_EQ(L.Ends.size(), 1u);
        EXPECT_EQ(L.Ends[0].Outcome, End.Outcome);
        // The last three events show ShowScanEnd falling between the end of progress and the
        // statistics.
        ASSERT_GE(L.Events.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(L.Events.end() - 3, L.Events.end()),
                  (std::vector<std::string>{"progress -1", "end", "statistics"}));
    }
}

// Card(3) gives 48195 sectors; 48195 / 4688 = 10 slots, so slots 1..9 are all filled and listed.
TEST(Scan, AFullCardListsEverySlot) {
    TempDir Dir;
    TCardBuilder Card(3); // 48195 sectors: 10 slots
    for (uint32_t Slot = 1; Slot < 10; ++Slot) Card.Recording(Slot, 1);
    const std::string Path = Card.Write(Dir.File("card.img"));

    TJournalListener L;
    Scan(Path, Card.TotalSectors(), L);
    ASSERT_EQ(L.Rows.size(), 9u);
    for (size_t i = 0; i < L.Rows.size(); ++i) EXPECT_EQ(L.Rows[i], "Разговор " + std::to_string(i + 1));
}

// Headers with the magic and random bytes after it: every text the window
// derives from them is made without a fault and is valid UTF-8.
TEST(Scan, HostileHeadersAreListedAndFormattedSafely) {
    TempDir Dir;
    TCardBuilder Card(2);
    const std::string Path = Card.Write(Dir.File("card.img"));
    // A fixed seed makes the random headers the same on every run.
    std::mt19937 Random(20161025);
    const int Fd = open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(Fd, 0);
    for (uint32_t Slot = 1; Slot < 6; ++Slot) {
        uint8_t Sector[512];
        for (uint8_t& B : Sector) B = static_cast<uint8_t>(Random());
        // Slot 3 gets random bytes without the magic, so it is not listed, and RowSlots skips 3.
        if (Slot != 3) std::memcpy(Sector, "AUDIORECORD", 11);
        // A slot starts at sector Slot × 4688, which is byte Slot × 4688 × 512.
        ASSERT_EQ(pwrite(Fd, Sector, sizeof Sector, static_cast<off_t>(Slot) * 4688 * 512), 512);
    }
    close(Fd);

    struct TFormatting : TJournalListener {
        std::vector<std::string> Texts;
        void AddRecordRow(const uint8_t* SectorBuffer) override {
            TJournalListener::AddRecordRow(SectorBuffer);
            const TAudioRecordHeader H = ParseRecordHeader(SectorBuffer);
            TFormatSettings Fs;
            for (const std::string& T : {AddressText(H), ConsoleText(H), StartTimeText(H, Fs), DurationText(H, Fs),
                                         SizeText(H), RecordCaption(H)})
                Texts.push_back(T);
        }
    } L;
    Scan(Path, Card.TotalSectors(), L);
    EXPECT_EQ(L.RowSlots, (std::vector<int32_t>{1, 2, 4, 5}));
    // Four rows, with six texts formatted from each.
    ASSERT_EQ(L.Texts.size(), 4u * 6u);
    for (const std::string& T : L.Texts) {
        // Well-formed UTF-8: lead bytes followed by the right number of continuation bytes.
        for (size_t i = 0; i < T.size();) {
            const auto B = static_cast<uint8_t>(T[i]);
            // Only 1- to 3-byte sequences are accepted; any other lead byte, including a 4-byte
            // lead, fails the test.
            const size_t Len = B < 0x80 ? 1 : (B & 0xE0) == 0xC0 ? 2 : (B & 0xF0) == 0xE0 ? 3 : 0;
            ASSERT_NE(Len, 0u) << T;
            ASSERT_LE(i + Len, T.size()) << T;
            for (size_t k = 1; k < Len; ++k) ASSERT_EQ(static_cast<uint8_t>(T[i + k]) & 0xC0, 0x80) << T;
            i += Len;
        }
    }
}
