// The window with a card that misbehaves as real ones do (a slow or hanging
// reader, an unreadable header, a card pulled or swapped in its reader): it
// never reports "saved" or "complete" for work that was not all done, and
// never shows one card's list for another. Needs root for FUSE and loop
// devices; CI provides them.
#include <QLabel>
#include <QListWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "app/DebugPanel.h"
#include "app/DrivePanel.h"
#include "app/JobProgress.h"
#include "app/MainMenus.h"
#include "app/RecordList.h"
#include "card/CardLock.h"
#include "store/RecordHeader.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/MisbehavingCard.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using testaid::TMainWindowRig;
using testkit::TCardBuilder;
using testkit::TMisbehavingCard;

namespace {

bool MachineMustProvide() { return testkit::MachineMustProvide(); }

bool Logged(TFormMainSd& Form, const QString& Line) {
    const QListWidget* Log = Form.PanelDebug()->ListBox1();
    for (int Row = 0; Row < Log->count(); ++Row)
        if (Log->item(Row)->text() == Line) return true;
    return false;
}

int FilesIn(const std::string& Folder) {
    int Count = 0;
    for (const auto& E : std::filesystem::directory_iterator(Folder)) Count += E.is_regular_file() ? 1 : 0;
    return Count;
}

} // namespace

#define CARD_OR_SKIP(Card)                                                                                             \
    if (!(Card).Valid()) {                                                                                             \
        if (MachineMustProvide()) QFAIL(qPrintable(QString::fromStdString((Card).Missing())));                         \
        QSKIP(qPrintable(QString::fromStdString((Card).Missing())));                                                   \
    }

class TestAppMisbehavingCard : public QObject {
    Q_OBJECT

    std::unique_ptr<testkit::TempDir> Dir;
    std::unique_ptr<TMainWindowRig> Rig;

    // The window with the card at Path listed as a named device (no drive watch).
    TFormMainSd& Open(const std::string& Path) {
        Rig = std::make_unique<TMainWindowRig>(Dir->Path(), QStringList{QString::fromStdString(Path)});
        return Rig->Start();
    }

    // A window over the machine's own drives, following them, with every drive listed.
    TFormMainSd& OpenWatching() {
        Rig = std::make_unique<TMainWindowRig>(Dir->Path());
        return Rig->StartWatchingAllDrives();
    }

    std::string Folder(const std::string& Name) {
        const std::string Path = Dir->File(Name);
        std::filesystem::create_directory(Path);
        return Path;
    }

private slots:
    void init() { Dir = std::make_unique<testkit::TempDir>(); }
    void cleanup() {
        if (Rig) Rig->Close();
        Rig.reset();
        Dir.reset();
    }

    // The archive and a save of every row (Ctrl+A) are the card's recordings:
    // asked for while a slow scan still adds rows, they say why they wait and
    // do nothing; after the scan the archive is whole.
    void wholeCardCommandsWaitForTheScan() {
        TCardBuilder Builder(40); // 137 slots
        Builder.Recording(1).Recording(2).Recording(130);
        TMisbehavingCard Card(Builder.Write(Dir->File("card.img")));
        CARD_OR_SKIP(Card);
        QVERIFY(Card.SetDelayMs(50)); // 137 slot headers: several seconds
        TFormMainSd& Form = Open(Card.Path());
        QTRY_VERIFY_WITH_TIMEOUT(Form.ListView1()->Count() >= 2, 30000);
        QVERIFY(Card.Hold()); // the scan is stuck before its last slot
        QTRY_VERIFY_WITH_TIMEOUT(Card.HeldReads() > 0, 30000);
        QVERIFY(Form.ScanRunning());

        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Folder("archives"))};
        Form.mArchiveClick();
        Form.ListView1()->SelectAll(); // Ctrl+A, then the save
        Form.BitBtnSaveClick();
        QCOMPARE(Rig->Dialogs.CountOf("Folder"), 0); // nothing started: no folder asked for
        QVERIFY(!Form.Job());
        QCOMPARE(Rig->Dialogs.CountOf("Info"), 2);
        for (const auto& Call : Rig->Dialogs.CallsOf("Info"))
            QVERIFY2(Call.Text.startsWith("Просмотр карты ещё не закончен"), qPrintable(Call.Text));

        QVERIFY(Card.Release());
        QVERIFY(Card.SetDelayMs(0));
        QVERIFY(Rig->WaitForScanEnd());
        QCOMPARE(Form.ListView1()->Count(), 3);
        Rig->Dialogs.Clear();
        Form.mArchiveClick();
        QVERIFY(Form.Job());
        QTRY_VERIFY_WITH_TIMEOUT(!Form.Job()->Running(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(Rig->Dialogs.CountOf("Info"), 1, 5000);
        QVERIFY2(Rig->Dialogs.CallsOf("Info")[0].Text.startsWith(QString("Архив карты сохранён в папку ")),
                 qPrintable(Rig->Dialogs.CallsOf("Info")[0].Text));
    }

    // A header that cannot be read ends the scan early; the archive of that
    // list says "неполный" and which slots were never examined.
    void archiveOfAScanEndedByAReadErrorIsIncomplete() {
        TCardBuilder Builder(4); // 13 slots
        Builder.Recording(1).Recording(2).Recording(8);
        TMisbehavingCard Card(Builder.Write(Dir->File("card.img")));
        CARD_OR_SKIP(Card);
        QVERIFY(Card.FailSectors(5 * RecordSlotSectors, 1));
        TFormMainSd& Form = Open(Card.Path());
        QVERIFY(Rig->WaitForScanEnd());
        QCOMPARE(Form.ListView1()->Count(), 2);
        QCOMPARE(Form.ListScanEnd().Outcome, TScanOutcome::ReadError);

        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Folder("archives"))};
        Form.mArchiveClick();
        QVERIFY(Form.Job());
        QTRY_VERIFY_WITH_TIMEOUT(!Form.Job()->Running(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(Rig->Dialogs.CountOf("Error"), 1, 5000);
        QCOMPARE(Rig->Dialogs.CountOf("Info"), 0);
        const QString Text = Rig->Dialogs.CallsOf("Error")[0].Text;
        QVERIFY2(Text.startsWith("Архив карты неполный"), qPrintable(Text));
        QVERIFY2(Text.contains("не просмотрены"), qPrintable(Text));
        QVERIFY2(Text.contains("5"), qPrintable(Text));
    }

    // The card pulled while a save of every row runs: nothing more can be
    // read, and the end says how many were saved and how many not, with the
    // reasons (the first ten in the message, every one in the log).
    void saveOfACardPulledMidSaveSaysWhatWasNotSaved() {
        TCardBuilder Builder(20); // 68 slots
        for (uint32_t Slot = 1; Slot <= 12; ++Slot) Builder.Recording(Slot);
        TMisbehavingCard Card(Builder.Write(Dir->File("card.img")));
        CARD_OR_SKIP(Card);
        TFormMainSd& Form = Open(Card.Path());
        QVERIFY(Rig->WaitForScanEnd());
        QCOMPARE(Form.ListView1()->Count(), 12);

        const std::string Target = Folder("saved");
        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Target)};
        Form.ListView1()->SelectAll();
        QVERIFY(Card.Hold()); // the save's first read waits in the reader
        Form.BitBtnSaveClick();
        QVERIFY(Form.Job());
        QVERIFY(Card.WaitForHeldRead());
        QVERIFY(Card.Pull());
        QVERIFY(Card.Release());
        QTRY_VERIFY_WITH_TIMEOUT(!Form.Job()->Running(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(Rig->Dialogs.CountOf("Error"), 1, 5000);
        const QStringList Lines = Rig->Dialogs.CallsOf("Error")[0].Text.split('\n');
        QCOMPARE(Lines[0], QString("Сохранено файлов: 0 из 12, не сохранено: 12"));
        QCOMPARE(Lines.size(), 12); // the count, ten reasons, and where the rest are
        QVERIFY2(Lines[1].startsWith("Запись "), qPrintable(Lines[1]));
        QVERIFY2(Lines[11].contains("ещё 2"), qPrintable(Lines[11]));
        QVERIFY(Logged(Form, Lines[0]));
        QCOMPARE(FilesIn(Target), 0);
    }

    // Another card in the same reader (its size differs), or the same loop
    // device attached to another image: the old list goes, the log says the
    // card was taken out, and the new card is read.
    void anotherCardInTheSameDriveIsReadAgain() {
        const std::string Second = TCardBuilder(6).Recording(1).Recording(2).Recording(3).Write(Dir->File("b.img"));
        const std::string Third = TCardBuilder(6).Recording(4).Write(Dir->File("c.img"));
        TMisbehavingCard Card(TCardBuilder(4).Recording(1).Write(Dir->File("a.img")));
        CARD_OR_SKIP(Card);
        TFormMainSd& Form = OpenWatching();
        const QString Path = QString::fromStdString(Card.Path());
        QTRY_VERIFY_WITH_TIMEOUT(Form.PanelTop()->MakeCurrent(Path), 5000);
        Form.ListBoxDiskClick();
        QVERIFY(Rig->WaitForScanEnd());
        QCOMPARE(Form.ListView1()->Count(), 1);

        QVERIFY(Card.SwapTo(Second));
        QTRY_VERIFY_WITH_TIMEOUT(Logged(Form, QStringLiteral("Карта извлечена: ") + Path), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Form.ListView1()->Count(), 3, 30000);
        QVERIFY(Rig->WaitForScanEnd());
        QCOMPARE(Form.PanelTop()->ChosenPath(), Path);

        Form.pmDbgClearClick();
        QVERIFY(Card.ReattachTo(Third)); // the same size: only the kernel's disk sequence tells
        QTRY_VERIFY_WITH_TIMEOUT(Logged(Form, QStringLiteral("Карта извлечена: ") + Path), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(Form.ListView1()->Count() == 1 && Form.ListView1()->Text(0, 0) == "Разговор 4", 30000);
        QVERIFY(Rig->WaitForScanEnd());
    }

    // A card swapped without any sign the window sees: a row of the old list
    // is neither saved nor played; the log and a message say the card changed.
    void rowOfASwappedCardIsNotPlayed() {
        const std::string Other = TCardBuilder(4).Recording(1, 8).Recording(2, 8).Write(Dir->File("b.img"));
        TMisbehavingCard Card(TCardBuilder(4).Recording(1).Recording(2).Write(Dir->File("a.img")));
        CARD_OR_SKIP(Card);
        TFormMainSd& Form = Open(Card.Path());
        QVERIFY(Rig->WaitForScanEnd());
        QCOMPARE(Form.ListView1()->Count(), 2);
        QVERIFY(Card.SwapTo(Other));
        Rig->Dialogs.Clear();
        Form.ListView1()->ClearSelection();
        Form.ListView1()->SelectRow(1);
        QVERIFY(!Form.ExtractRecord(1));
        QCOMPARE(Rig->Dialogs.CountOf("Error"), 1);
        QVERIFY2(Rig->Dialogs.CallsOf("Error")[0].Text.contains("Карта изменилась"),
                 qPrintable(Rig->Dialogs.CallsOf("Error")[0].Text));
        QVERIFY(!std::filesystem::exists(Rig->WorkFolderPath() + "record.wav"));
    }

    // A card that could not be read (here: a restore holds it) is no empty
    // card: the status bar keeps its texts and a message says so.
    void unreadableCardSaysSo() {
        const std::string Image = TCardBuilder(4).Recording(1).Write(Dir->File("card.img"));
        const TCardLock Restore(Image, TCardLock::Exclusive);
        QVERIFY(!Restore.Busy());
        TFormMainSd& Form = Open(Image);
        QVERIFY(Rig->WaitForScanEnd());
        QTRY_COMPARE_WITH_TIMEOUT(Rig->Dialogs.CountOf("Error"), 1, 10000);
        QVERIFY2(Rig->Dialogs.CallsOf("Error")[0].Text.startsWith("Карта не прочитана"),
                 qPrintable(Rig->Dialogs.CallsOf("Error")[0].Text));
        QCOMPARE(Form.ListScanEnd().Outcome, TScanOutcome::CardBusy);
        QCOMPARE(Form.ListView1()->Count(), 0);
    }

    // "Использовано" is the share of slots holding a recording, whatever a
    // filter shows: 3 of 13 slots, also after a rescan with one row shown.
    void usedShareCountsEveryRecording() {
        const std::string Image = TCardBuilder(4)
                                      .Recording(testkit::FixtureRecording(1, 1, 4, "Охрана"))
                                      .Recording(testkit::FixtureRecording(2, 2, 4, "Диспетчер"))
                                      .Recording(testkit::FixtureRecording(3, 3, 4, "Диспетчер"))
                                      .Write(Dir->File("card.img"));
        TFormMainSd& Form = Open(Image);
        QVERIFY(Rig->WaitForScanEnd());
        QCOMPARE(Form.StatusPanel(2)->text(), QString("Использовано: 23.1 %"));
        TRecordFilter Filter;
        Filter.Text = "Охрана";
        Form.ListView1()->SetFilter(Filter);
        Form.ButtonFindSDClick();
        QVERIFY(Rig->WaitForScanEnd());
        QCOMPARE(Form.ListView1()->Count(), 1);
        QCOMPARE(Form.StatusPanel(0)->text(), QString("Записей: 1 из 3"));
        QCOMPARE(Form.StatusPanel(2)->text(), QString("Использовано: 23.1 %"));
    }
};

QTEST_MAIN(TestAppMisbehavingCard)
#include "test_app_misbehaving_card.moc"
