// Finding a call and keeping the card in the window: a click on a column
// header sorts, the filter bar (Ctrl+F) narrows the list as the user types,
// and the card archive is written off the window thread while it stays usable.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/DebugPanel.h"
#include "app/FilterBar.h"
#include "app/JobProgress.h"
#include "app/RecordList.h"
#include "audio/Extract.h"
#include "store/RecordHeader.h"
#include "store/Zortime.h"
#include "support/Func.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using testaid::TMainWindowRig;
using testkit::FixtureRecording;

namespace {

uint32_t At(int Y, int Mo, int D, int H) { return DateTimeToDeviceTime({Y, Mo, D, H, 0, 0}); }

QStringList Captions(TFormMainSd& Form) {
    QStringList Out;
    for (int Row = 0; Row < Form.ListView1()->Count(); ++Row) Out << Form.ListView1()->Text(Row, 0);
    return Out;
}

// Typed key by key, Cyrillic too (QTest::keyClicks takes Latin-1 only).
void Type(QWidget* Field, const QString& Text) {
    for (const QChar C : Text) QTest::sendKeyEvent(QTest::Click, Field, Qt::Key_unknown, QString(C), Qt::NoModifier);
}

void ClickHeader(TFormMainSd& Form, int Column) {
    QHeaderView* Header = Form.ListView1()->ReportView()->horizontalHeader();
    const QPoint At(Header->sectionViewportPosition(Column) + Header->sectionSize(Column) / 2, Header->height() / 2);
    QTest::mouseClick(Header->viewport(), Qt::LeftButton, {}, At);
}

} // namespace

class TestAppFind : public QObject {
    Q_OBJECT

    std::unique_ptr<testkit::TempDir> Dir;
    std::unique_ptr<TMainWindowRig> Rig;

    // Four calls: number, address, console, start, sectors.
    TFormMainSd& Open(int Sectors = 0) {
        Dir = std::make_unique<testkit::TempDir>();
        const int S = Sectors;
        const std::string Card =
            testkit::TCardBuilder(4)
                .Recording(FixtureRecording(1, 7, S ? S : 300, "Охрана", "ПУ-2", At(2016, 10, 26, 9)))
                .Recording(FixtureRecording(2, 3, S ? S : 40, "Диспетчер", "ПУ-1", At(2016, 10, 25, 14)))
                .Recording(FixtureRecording(3, 12, S ? S : 125, "ёлка", "Пульт", At(2017, 1, 1, 0)))
                .Recording(FixtureRecording(4, 5, S ? S : 125, "Адрес", "пу-1", At(2015, 5, 5, 5)))
                .Write(Dir->File("card.img"));
        Rig = std::make_unique<TMainWindowRig>(Dir->Path(), QStringList{QString::fromStdString(Card)});
        TFormMainSd& Form = Rig->Start();
        if (!Rig->WaitForScanEnd()) qFatal("scan did not end");
        return Form;
    }

private slots:
    void cleanup() {
        if (Rig) Rig->Close();
        Rig.reset();
        Dir.reset();
    }

    void headerClicksSortAndKeepTheSelection() {
        TFormMainSd& Form = Open();
        const QStringList Slots{"Разговор 7", "Разговор 3", "Разговор 12", "Разговор 5"};
        QCOMPARE(Captions(Form), Slots); // unsorted until a header is clicked
        QVERIFY(!Form.ListView1()->ReportView()->horizontalHeader()->isSortIndicatorShown());
        Form.ListView1()->ClearSelection();
        Form.ListView1()->SelectRow(2); // Разговор 12

        ClickHeader(Form, 4); // duration: by sector count, equal ones in slot order
        QCOMPARE(Captions(Form), (QStringList{"Разговор 3", "Разговор 12", "Разговор 5", "Разговор 7"}));
        QCOMPARE(Form.ListView1()->Text(Form.ListView1()->CurrentRow(), 0), QString("Разговор 12"));
        ClickHeader(Form, 4); // again: reversed, equal ones still in slot order
        QCOMPARE(Captions(Form), (QStringList{"Разговор 7", "Разговор 12", "Разговор 5", "Разговор 3"}));
        ClickHeader(Form, 0); // captions by record number, not as text
        QCOMPARE(Captions(Form), (QStringList{"Разговор 3", "Разговор 5", "Разговор 7", "Разговор 12"}));
        ClickHeader(Form, 1); // addresses in Russian order
        QCOMPARE(Captions(Form), (QStringList{"Разговор 5", "Разговор 3", "Разговор 12", "Разговор 7"}));
        ClickHeader(Form, 3); // times by device time
        QCOMPARE(Captions(Form), (QStringList{"Разговор 5", "Разговор 3", "Разговор 7", "Разговор 12"}));
        QCOMPARE(Form.ListView1()->Text(Form.ListView1()->CurrentRow(), 0), QString("Разговор 12"));
        // The icon views show the same order.
        Form.SetViewStyle(TRecordList::vsIcon);
        QCOMPARE(Captions(Form), (QStringList{"Разговор 5", "Разговор 3", "Разговор 7", "Разговор 12"}));
    }

    void filterBarNarrowsAsTheUserTypes() {
        TFormMainSd& Form = Open();
        QVERIFY(Form.FilterBar()->isHidden());
        Form.mFilterClick();
        QVERIFY(!Form.FilterBar()->isHidden());
        auto Fields = Form.FilterBar()->findChildren<QLineEdit*>();
        QVERIFY(Fields.size() == 5);
        Type(Fields[0], QStringLiteral("ПУ-1")); // text: address or console, any case
        QCOMPARE(Captions(Form), (QStringList{"Разговор 3", "Разговор 5"}));
        QCOMPARE(Form.StatusPanel(0)->text(), QString("Записей: 2 из 4"));
        Form.ListView1()->SelectAll(); // Ctrl+A and the saves act on the rows shown
        QCOMPARE(Form.ListView1()->SelectedCount(), 2);

        Type(Fields[1], QStringLiteral("2016-01-01")); // from
        QCOMPARE(Captions(Form), (QStringList{"Разговор 3"}));
        Type(Fields[2], QStringLiteral("2016-10-2")); // a half-typed date is left out
        QCOMPARE(Captions(Form), (QStringList{"Разговор 3"}));
        Type(Fields[2], QStringLiteral("4")); // to 2016-10-24: nothing left
        QCOMPARE(Form.ListView1()->Count(), 0);
        QCOMPARE(Form.StatusPanel(0)->text(), QString("Записей: 0 из 4"));

        QTest::keyClick(Fields[0], Qt::Key_Escape); // Esc in the bar clears it
        QCOMPARE(Form.ListView1()->Count(), 4);
        QCOMPARE(Form.StatusPanel(0)->text(), QString("Записей: 4"));
        Type(Fields[3], QStringLiteral("8")); // at least 8 s (125 sectors)
        QCOMPARE(Captions(Form), (QStringList{"Разговор 7", "Разговор 12", "Разговор 5"}));
    }

    void archiveRunsWhileTheWindowStaysUsable() {
        TFormMainSd& Form = Open(2500); // about 10 MB of WAV in all
        const std::string Parent = Dir->File("archives");
        std::filesystem::create_directory(Parent);
        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Parent)};
        int Ticks = 0;
        QTimer Clock;
        connect(&Clock, &QTimer::timeout, [&Ticks] { ++Ticks; });
        Clock.start(5);

        Form.mArchiveClick();
        QVERIFY(Form.Job());
        QTRY_VERIFY_WITH_TIMEOUT(!Form.Job()->Running(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(Rig->Dialogs.CountOf("Info"), 1, 5000);
        QVERIFY(Ticks > 0); // the event loop went on while the archive was written
        // The folder is said in the text, not only in the title bar.
        const QString Said = Rig->Dialogs.CallsOf("Info")[0].Text;
        const QString Lead = QStringLiteral("Архив карты сохранён в папку ");
        QVERIFY2(Said.startsWith(Lead + QString::fromStdString(Parent) + "/card "), qPrintable(Said));
        QCOMPARE(Rig->Dialogs.CallsOf("Info")[0].Caption, QString("Архив карты"));
        const QString Folder = Said.mid(Lead.size());
        const std::string Check = "cd '" + Folder.toStdString() + "' && sha256sum --quiet -c SHA256SUMS";
        QCOMPARE(std::system(Check.c_str()), 0);
        int Wavs = 0;
        for (const auto& E : std::filesystem::directory_iterator(Folder.toStdString()))
            Wavs += E.path().extension() == ".wav";
        QCOMPARE(Wavs, 4);
    }

    void cancelledArchiveKeepsOnlyCompleteFiles() {
        TFormMainSd& Form = Open(4000);
        const std::string Parent = Dir->File("archives");
        std::filesystem::create_directory(Parent);
        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Parent)};
        Form.mArchiveClick();
        QVERIFY(Form.Job());
        auto* Cancel = Form.Job()->findChild<QPushButton*>();
        QVERIFY(Cancel);
        QTest::mouseClick(Cancel, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Form.Job()->Running(), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(Rig->Dialogs.CountOf("Error"), 1, 5000);
        QVERIFY(Rig->Dialogs.CallsOf("Error")[0].Text.startsWith("Архив карты прерван"));
        std::string Folder;
        for (const auto& E : std::filesystem::directory_iterator(Parent)) Folder = E.path().string();
        // Every file left is whole and listed; the index tells what was written.
        QVERIFY(std::filesystem::exists(Folder + "/index.json"));
        const std::string Sums = testkit::ReadWholeFile(Folder + "/SHA256SUMS");
        if (!Sums.empty()) QCOMPARE(std::system(("cd '" + Folder + "' && sha256sum --quiet -c SHA256SUMS").c_str()), 0);
        for (const auto& E : std::filesystem::directory_iterator(Folder)) {
            const std::string Name = E.path().filename().string();
            if (Name != "index.csv" && Name != "index.json" && Name != "SHA256SUMS")
                QVERIFY2(Sums.find("  " + Name + "\n") != std::string::npos, Name.c_str());
        }
        QVERIFY(testkit::ReadWholeFile(Folder + "/index.json").find("\"cancelled\": true") != std::string::npos);
    }

    // A save of several rows runs on a worker: meanwhile the window's event
    // loop goes on and another row is prepared and played from the window's
    // own work files, which the save does not touch.
    void multiSaveRunsWhileAnotherRowPlays() {
        TFormMainSd& Form = Open(2500); // about 10 MB of WAV in all
        const std::string Folder = Dir->File("saved");
        std::filesystem::create_directory(Folder);
        Form.ListView1()->SelectAll();
        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Folder)};
        int Ticks = 0;
        QTimer Clock;
        connect(&Clock, &QTimer::timeout, [&Ticks] { ++Ticks; });
        Clock.start(5);

        Form.BitBtnSaveClick();
        QVERIFY(Form.Job() && Form.Job()->Running());
        QVERIFY(!Form.Job()->isHidden());
        // A restore of the card being saved is refused at once, with the reason.
        Form.WriteFileSystemImage();
        QCOMPARE(Rig->Dialogs.CountOf("YesNo"), 0);
        QCOMPARE(Rig->Dialogs.CallsOf("Error").size(), size_t{1});
        QCOMPARE(Rig->Dialogs.CallsOf("Error")[0].Text,
                 QString("SD карта занята: с неё сохраняются записи. Повторите, когда сохранение закончится"));
        Form.ListView1()->ClearSelection();
        Form.ListView1()->SelectRow(1);
        Form.ListView1Click();
        Form.BitBtnPlayClick();
        QVERIFY(Rig->Player.IsOpen());
        QTRY_VERIFY_WITH_TIMEOUT(!Form.Job()->Running(), 60000);
        QVERIFY(Ticks > 0);
        QVERIFY(Form.Job()->isHidden());

        QStringList Expected;
        for (int Row = 0; Row < 4; ++Row) {
            const auto Bytes = Form.ListView1()->Header(Row);
            Expected << QString::fromStdString(MakeSaveFileName(ParseRecordHeader(Bytes.data()), Form.FormatSettings));
        }
        QStringList Saved;
        for (const auto& E : std::filesystem::directory_iterator(Folder)) {
            Saved << QString::fromStdString(E.path().filename().string());
            QCOMPARE(std::filesystem::file_size(E.path()), std::uintmax_t{46 + 2500 * 512 * 2});
        }
        Saved.sort();
        Expected.sort();
        QCOMPARE(Saved, Expected);
        // The player still has row 1's recording, the same bytes as its saved file.
        QCOMPARE(Form.SaveFileName,
                 MakeSaveFileName(ParseRecordHeader(Form.ListView1()->Header(1).data()), Form.FormatSettings));
        QVERIFY(testkit::ReadWholeFile(WorkFolder + "record.wav") ==
                testkit::ReadWholeFile(Folder + "/" + Form.SaveFileName));
        QCOMPARE(Rig->Dialogs.CountOf("Error"), 1); // the restore's, nothing of the save
    }

    void cancelledMultiSaveKeepsOnlyWholeFiles() {
        TFormMainSd& Form = Open(4000);
        const std::string Folder = Dir->File("saved");
        std::filesystem::create_directory(Folder);
        Form.ListView1()->SelectAll();
        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Folder)};
        const int Mark = Form.PanelDebug()->ListBox1()->count();
        Form.BitBtnSaveClick();
        QVERIFY(Form.Job());
        QTest::mouseClick(Form.Job()->findChild<QPushButton*>(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Form.Job()->Running(), 60000);

        int Whole = 0;
        for (const auto& E : std::filesystem::directory_iterator(Folder)) {
            QVERIFY2(E.path().extension() == ".wav", E.path().c_str()); // no half-copied temporary file
            QCOMPARE(std::filesystem::file_size(E.path()), std::uintmax_t{46 + 4000 * 512 * 2});
            ++Whole;
        }
        QVERIFY(Whole < 4);
        QStringList Lines;
        for (int I = Mark; I < Form.PanelDebug()->ListBox1()->count(); ++I)
            Lines << Form.PanelDebug()->ListBox1()->item(I)->text();
        QCOMPARE(Lines.last(), QString("Сохранение прервано: сохранено файлов %1 из 4").arg(Whole));
        // And in the window: the log may be hidden.
        QCOMPARE(Rig->Dialogs.CountOf("Info"), 1);
        QCOMPARE(Rig->Dialogs.CallsOf("Info")[0].Text, Lines.last());
        QCOMPARE(Rig->Dialogs.CountOf("Error"), 0);
        // Nothing of the save is left in the window's work folder.
        for (const auto& E : std::filesystem::directory_iterator(WorkFolder))
            QVERIFY2(!E.is_directory(), E.path().c_str());
    }

    // Closing the window during a save waits for the file being written and
    // leaves only whole files; the work files go, the settings stay.
    void closingDuringAMultiSaveLeavesOnlyWholeFiles() {
        TFormMainSd& Form = Open(4000);
        const std::string Folder = Dir->File("saved");
        std::filesystem::create_directory(Folder);
        Form.ListView1()->SelectAll();
        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Folder)};
        Form.BitBtnSaveClick();
        QVERIFY(Form.Job() && Form.Job()->Running());
        Rig->Close();
        QVERIFY(!Form.Job()); // the worker has ended
        for (const auto& E : std::filesystem::directory_iterator(Folder))
            QCOMPARE(std::filesystem::file_size(E.path()), std::uintmax_t{46 + 4000 * 512 * 2});
        QCOMPARE(testkit::FilesIn(WorkFolder), std::set<std::string>{"ZorSD.ini"}); // the settings alone
        Rig.reset();
    }
};

QTEST_MAIN(TestAppFind)
#include "test_app_find.moc"
