// The window's sector dumps, file-system image commands and recording saves,
// driven through scripted dialogs on card image files.
#include <QListWidget>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "app/DebugPanel.h"
#include "app/JobProgress.h"
#include "app/RecordList.h"
#include "audio/Extract.h"
#include "store/FsImage.h"
#include "store/RecordHeader.h"
#include "support/Func.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/SmallTmpfs.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using testaid::TMainWindowRig;
using testkit::ReadWholeFile;
using testkit::WriteWholeFile;

namespace {

// Gathers the debug panel's lines from index From to the end. Tests take the list's count as a
// Mark before an action and pass it here, so they compare only the lines that action added.
QStringList LogLines(TFormMainSd& Form, int From = 0) {
    QStringList Lines;
    for (int I = From; I < Form.PanelDebug()->ListBox1()->count(); ++I)
        Lines << Form.PanelDebug()->ListBox1()->item(I)->text();
    return Lines;
}

QString Setting(const char* Key) {
    return SettingsFile ? QString::fromStdString(SettingsFile->ReadString("FormMainSd", Key, "<none>")) : QString();
}

// Sorted so that comparisons do not depend on the order in which the directory is listed.
QStringList FilesIn(const std::string& Folder) {
    QStringList Names;
    for (const auto& E : std::filesystem::directory_iterator(Folder))
        Names << QString::fromStdString(E.path().filename().string());
    Names.sort();
    return Names;
}

} // namespace

// Each slot gets a fresh temporary folder from init, builds its window through Open, and loses
// both in cleanup. Every window file, card image and saved file lives under that folder.
class TestAppImage : public QObject {
    Q_OBJECT

    std::unique_ptr<testkit::TempDir> Dir;
    // Owns the window under test. Tests that close and reset it themselves leave it null, and
    // cleanup then skips the close.
    std::unique_ptr<TMainWindowRig> Rig;
    // Path of the card image written by the last Open with a card. An Open without a card leaves
    // it as it was.
    std::string Card;

    // A window over a card with recordings in slots 1 to 4 (or over no card).
    TFormMainSd&
    Open(bool WithCard,
         testkit::TCardBuilder Builder = testkit::TCardBuilder().Recording(1).Recording(2).Recording(3).Recording(4)) {
        // Stays empty when there is no card, so the rig starts a window with no drive to scan.
        QStringList Images;
        if (WithCard) {
            // The builder writes the image into the test's folder and returns its path, which
            // tests later compare byte for byte against.
            Card = Builder.Write(Dir->File("card.img"));
            Images << QString::fromStdString(Card);
        }
        // The rig is rooted in the test's folder, so the window's settings and work files land
        // there and go with it.
        Rig = std::make_unique<TMainWindowRig>(Dir->Path(), Images);
        TFormMainSd& Form = Rig->Start();
        if (WithCard) {
            // Only a window with a card scans. Waiting here makes sure the list is filled before
            // any step acts on rows. qFatal stops the whole run, because no later check would mean
            // anything.
            if (!Rig->WaitForScanEnd()) qFatal("scan did not end");
        }
        // Drops the dialog calls made while starting and scanning, so CountOf and CallsOf in the
        // tests see only the test's own steps.
        Rig->Dialogs.Clear();
        return Form;
    }

private slots:
    // Runs before every slot, including each data row of readSector, so no files leak from one
    // test to the next.
    void init() { Dir = std::make_unique<testkit::TempDir>(); }
    // The window is closed before the folder is removed, since its work and settings files are
    // inside that folder.
    void cleanup() {
        if (Rig) Rig->Close();
        Rig.reset();
        Dir.reset();
    }

    // Each row sets whether the record-header command or the sector command runs, the text typed
    // (nullopt means the dialog is cancelled), the expected first log line, how many lines are
    // added, and how the first dump line starts. A full dump is 33 lines: a title, then 32 lines
    // of 16 bytes each, which covers the 512-byte sector.
    void readSector_data() {
        QTest::addColumn<bool>("Header");
        QTest::addColumn<std::optional<QString>>("Typed");
        QTest::addColumn<QString>("First");
        QTest::addColumn<int>("Lines");
        QTest::addColumn<QString>("DumpStart");
        // Leading digits are taken and the rest ignored. Letters only, or nothing at all, fall
        // back to sector 0, and leading blanks are skipped.
        QTest::newRow("12 then letters") << false << std::optional<QString>("12abc") << "Sector 12" << 33 << "0000:  ";
        QTest::newRow("letters only") << false << std::optional<QString>("abc") << "Sector 0" << 33
                                      << "0000:  45 69 36 32 ";
        QTest::newRow("nothing") << false << std::optional<QString>("") << "Sector 0" << 33 << "0000:  45 69 36 32 ";
        QTest::newRow("blanks first") << false << std::optional<QString>("  7") << "Sector 7" << 33 << "0000:  ";
        // A negative number reaches the read, which fails. That adds one error line and no dump.
        QTest::newRow("minus one") << false << std::optional<QString>("-1")
                                   << "Ошибка ReadSector: No such device or address" << 1 << "";
        // A cancelled question adds nothing to the log, but the question itself is still asked
        // once.
        QTest::newRow("cancelled") << false << std::optional<QString>() << "" << 0 << "";
        QTest::newRow("header 3") << true << std::optional<QString>("3") << "Sector 14064" << 33
                                  << "0000:  41 55 44 49 4F 52 45 43 4F 52 44 ";
        QTest::newRow("header 0") << true << std::optional<QString>("0") << "Sector 0" << 33 << "0000:  45 69 36 32 ";
        // A record number large enough that its sector overflows 32 bits is expected to fail the
        // read just as -1 does.
        QTest::newRow("header wraps in 32 bits")
            << true << std::optional<QString>("458129") << "Ошибка ReadSector: No such device or address" << 1 << "";
        QTest::newRow("header cancelled") << true << std::optional<QString>() << "" << 0 << "";
    }
    void readSector() {
        QFETCH(bool, Header);
        QFETCH(std::optional<QString>, Typed);
        QFETCH(QString, First);
        QFETCH(int, Lines);
        QFETCH(QString, DumpStart);
        TFormMainSd& Form = Open(true);
        const int Mark = Form.PanelDebug()->ListBox1()->count();
        Rig->Dialogs.TextAnswers.push_back(Typed);
        // The scripted answer is queued before the command runs, because the command asks its
        // question synchronously.
        Header ? Form.pmAudioHdrClick() : Form.pmReadSectorClick();

        // Exactly one text question is asked for every row, whatever was typed.
        const auto Asked = Rig->Dialogs.CallsOf("Text");
        QCOMPARE(Asked.size(), size_t{1});
        QCOMPARE(Asked[0].Caption, Header ? QString("Чтение заголовка") : QString("Чтение сектора"));
        QCOMPARE(Asked[0].Text, Header ? QString("Введите номер записи...") : QString("Введите номер сектора..."));
        const QStringList Added = LogLines(Form, Mark);
        QCOMPARE(Added.size(), Lines);
        // Cancelled rows end here, after only the question has been checked.
        if (Lines == 0) return;
        QCOMPARE(Added[0], First);
        // For a full dump, the first data line must match the expected bytes and the last must
        // start at offset 01F0, which is 31 × 16.
        if (Lines == 33) {
            QVERIFY2(Added[1].startsWith(DumpStart), qPrintable(Added[1]));
            QVERIFY(Added[32].startsWith("01F0:  "));
        }
    }

    // Mark is taken once, so the second comparison also proves the first call added nothing.
    void dumpNeedsGeometryAndDrive() {
        TFormMainSd& Form = Open(true);
        int Mark = Form.PanelDebug()->ListBox1()->count();
        // A zero sector size means the geometry is unknown, and DumpSector then neither opens the
        // drive nor logs.
        Form.Geometry.BytesPerSector = 0; // no geometry: nothing at all
        Form.DumpSector(0);
        QCOMPARE(LogLines(Form, Mark), QStringList());

        // With a size set but a drive path that does not exist, the open fails and its reason is
        // logged.
        Form.DrivePath = Dir->File("gone.img");
        Form.Geometry.BytesPerSector = 512;
        Form.DumpSector(0);
        QCOMPARE(LogLines(Form, Mark), QStringList{"Ошибка CreateFile: No such file or directory"});
    }

    // Twenty bytes make two lines. The first holds 16 bytes at offset 0000, and the second holds
    // the last 4 at 0010, padded with dots in the text column up to 16 characters.
    void hexDumpOfTwentyBytes() {
        TFormMainSd& Form = Open(false);
        const int Mark = Form.PanelDebug()->ListBox1()->count();
        const uint8_t Bytes[20] = {'A', 'B', 0x20, 0x00, 0xC0, 0xE0, 0x7F, 0x98, 'x',  'y',
                                   'z', '1', '2',  '3',  '4',  '5',  0x21, 0x7E, 0x0A, 0xFF};
        Form.AddDebugHexDump(Bytes, 20);
        // A zero length adds no line at all, not even an empty one.
        Form.AddDebugHexDump(Bytes, 0);
        QCOMPARE(LogLines(Form, Mark),
                 (QStringList{"0000:  41 42 20 00 C0 E0 7F 98 78 79 7A 31 32 33 34 35       AB..Аа..xyz12345",
                              "0010:  21 7E 0A FF       !~.я............"}));
    }

    // The backup asks three things in order: a confirmation, a file name, then an Info message
    // captioned with the image path. The path is also stored under Zrs for the next time.
    void backupAndRestore() {
        TFormMainSd& Form = Open(true);
        const std::string Image = Dir->File("area.zrs");
        const QString ImageQ = QString::fromStdString(Image);

        // One scripted answer for each question. An answer queue left unanswered would make the
        // dialog double act as cancelled.
        Rig->Dialogs.YesNoAnswers = {true};
        Rig->Dialogs.SaveAnswers = {ImageQ};
        Form.ReadFileSystemImage();
        auto Calls = Rig->Dialogs.Calls;
        QCOMPARE(Calls.size(), size_t{3});
        QCOMPARE(Calls[0].Kind, QString("YesNo"));
        QCOMPARE(Calls[0].Text, QString("Прочитать файловую систему с SD карты?"));
        QCOMPARE(Calls[0].Caption, QString("Внимание"));
        QCOMPARE(Calls[1].Kind, QString("Save"));
        QCOMPARE(Calls[1].Text, QString());          // no earlier image
        QCOMPARE(Calls[1].Options.Title, QString()); // the toolkit's default title
        QCOMPARE(Calls[1].Options.Filter, QString("Файловая система ZOR (*.zrs)"));
        QCOMPARE(Calls[1].Options.DefaultSuffix, QString("zrs"));
        QCOMPARE(Calls[2].Kind, QString("Info"));
        QCOMPARE(Calls[2].Text, QString("Файловая система успешно прочитана"));
        QCOMPARE(Calls[2].Caption, ImageQ);
        QCOMPARE(Setting("Zrs"), ImageQ);
        // The fixture's table (1,20),(2,11): 32 sectors.
        QCOMPARE(ReadWholeFile(Image), ReadWholeFile(Card).substr(0, 32 * 512));

        // Restore an edited image: the proposed name is the last one.
        std::string Edited = ReadWholeFile(Image);
        // Six bytes inside sector 5 are changed, so a later comparison shows that the restore
        // really wrote to the card.
        Edited.replace(5 * 512, 6, "edited");
        WriteWholeFile(Image, Edited);
        Rig->Dialogs.Clear();
        Rig->Dialogs.YesNoAnswers = {true};
        // The restore's Open dialog must be pre-filled with the image just saved, read back from
        // the stored Zrs setting.
        Rig->Dialogs.OpenAnswers = {ImageQ};
        Form.WriteFileSystemImage();
        Calls = Rig->Dialogs.Calls;
        QCOMPARE(Calls.size(), size_t{3});
        QCOMPARE(Calls[0].Text, QString("Записать файловую систему на SD карту?"));
        QCOMPARE(Calls[0].Caption, QString("Внимание"));
        QCOMPARE(Calls[1].Kind, QString("Open"));
        QCOMPARE(Calls[1].Text, ImageQ);
        QCOMPARE(Calls[1].Options.Title, QString("Файловая сисьме ZOR"));
        QCOMPARE(Calls[1].Options.Filter, QString("Файловая система ZOR (*.zrs)"));
        QCOMPARE(Calls[2].Kind, QString("Info"));
        QCOMPARE(Calls[2].Text, QString("Файловая система успешно записана"));
        QCOMPARE(Calls[2].Caption, ImageQ);
        // After the restore, the card's first 32 sectors equal the edited image.
        QCOMPARE(ReadWholeFile(Card).substr(0, 32 * 512), Edited);
    }

    // The restore's exclusive open may wait minutes for a password question:
    // it runs on a worker while the window goes on serving its events (here a
    // call queued before the command runs before the command returns).
    void theWindowServesItsEventsWhileTheRestoreWrites() {
        TFormMainSd& Form = Open(true);
        const std::string Image = Dir->File("area.zrs");
        // The image is made by calling the library directly, so the only dialogs counted are the
        // restore's.
        QVERIFY(zorsd::ReadFileSystemImage(Card, Image, {}).Succeeded());
        std::string Edited = ReadWholeFile(Image);
        Edited.replace(5 * 512, 6, "edited");
        WriteWholeFile(Image, Edited);
        Rig->Dialogs.YesNoAnswers = {true};
        Rig->Dialogs.OpenAnswers = {QString::fromStdString(Image)};
        bool Served = false;
        // The queued call can only run if the event loop turns while WriteFileSystemImage is still
        // working. Served being true afterwards shows that the window kept serving events during
        // the write.
        QMetaObject::invokeMethod(
            &Form, [&Served] { Served = true; }, Qt::QueuedConnection);
        Form.WriteFileSystemImage();
        QVERIFY(Served);
        QCOMPARE(Rig->Dialogs.CallsOf("Info").size(), size_t{1});
        // Only the image's length of the card is compared, because the rest of the card is not
        // part of the restore.
        QCOMPARE(ReadWholeFile(Card).substr(0, Edited.size()), Edited);
    }

    void declinedOrCancelledLeavesNoTrace() {
        TFormMainSd& Form = Open(true);
        // An earlier image path is stored, so the test can check that the dialogs start from it
        // and that a cancel keeps it.
        SettingsFile->WriteString("FormMainSd", "Zrs", "/earlier.zrs");
        const std::string Before = ReadWholeFile(Card);
        const int Mark = Form.PanelDebug()->ListBox1()->count();

        // Answering No to both questions makes each command stop right after its question.
        Rig->Dialogs.YesNoAnswers = {false, false};
        Form.ReadFileSystemImage();
        Form.WriteFileSystemImage();
        QCOMPARE(Rig->Dialogs.Calls.size(), size_t{2}); // the two questions only

        Rig->Dialogs.Clear();
        Rig->Dialogs.YesNoAnswers = {true, true};
        // Yes to the question but a cancelled file dialog. Again nothing may be written, stored or
        // logged.
        Rig->Dialogs.SaveAnswers = {std::nullopt};
        Rig->Dialogs.OpenAnswers = {std::nullopt};
        Form.ReadFileSystemImage();
        Form.WriteFileSystemImage();
        QCOMPARE(Rig->Dialogs.CountOf("Save"), 1);
        QCOMPARE(Rig->Dialogs.CallsOf("Save")[0].Text, QString("/earlier.zrs"));
        QCOMPARE(Rig->Dialogs.CallsOf("Open")[0].Text, QString("/earlier.zrs"));
        QCOMPARE(Rig->Dialogs.CountOf("Info") + Rig->Dialogs.CountOf("Error"), 0);
        QCOMPARE(Setting("Zrs"), QString("/earlier.zrs"));
        QCOMPARE(LogLines(Form, Mark), QStringList());
        QVERIFY(ReadWholeFile(Card) == Before);
    }

    // The backup without a card only logs; a restore that cannot open the
    // card for writing (also a mounted or read-only one) says why in a message.
    void withoutADriveTheRestoreSaysWhyInAMessage() {
        // With no card, the backup can only fail at sector 0.
        TFormMainSd& Form = Open(false);
        const std::string Image = Dir->File("empty.zrs");
        // The existing contents must survive the failed backup, which shows the image is not
        // truncated before the card is read.
        WriteWholeFile(Image, "old contents");
        const int Mark = Form.PanelDebug()->ListBox1()->count();
        Rig->Dialogs.YesNoAnswers = {true};
        Rig->Dialogs.SaveAnswers = {QString::fromStdString(Image)};
        Form.ReadFileSystemImage();
        QCOMPARE(ReadWholeFile(Image), std::string("old contents")); // a failed backup keeps the old image
        QCOMPARE(LogLines(Form, Mark), QStringList{"Не удалось прочитать сектор 0 ..."});

        const std::string Area = Dir->File("ten.zrs");
        // A ten-sector image, so the restore gets past reading its file and fails only on opening
        // the drive.
        WriteWholeFile(Area, std::string(10 * 512, 'a'));
        Rig->Dialogs.YesNoAnswers = {true};
        Rig->Dialogs.OpenAnswers = {QString::fromStdString(Area)};
        Form.WriteFileSystemImage();
        // Mark+1 skips the backup's line. The two lines give the message and then the system's
        // reason.
        QCOMPARE(LogLines(Form, Mark + 1),
                 (QStringList{"Не удалось открыть диск для записи...", "Причина: No such file or directory"}));
        QCOMPARE(Rig->Dialogs.CountOf("Info"), 0);
        const auto Errors = Rig->Dialogs.CallsOf("Error");
        QCOMPARE(Errors.size(), size_t{1});
        // The message joins the same two log lines with a newline.
        QCOMPARE(Errors[0].Text, QString("Не удалось открыть диск для записи...\nПричина: No such file or directory"));
        QCOMPARE(Errors[0].Caption, QString("Ошибка"));
    }

    void cardWithoutFileSystemIsAnError() {
        // A card with recordings but no file system must be refused before any image file is
        // created.
        TFormMainSd& Form = Open(true, testkit::TCardBuilder().NoFileSystem().Recording(1));
        const int Mark = Form.PanelDebug()->ListBox1()->count();
        const std::string Image = Dir->File("nofs.zrs");
        Rig->Dialogs.YesNoAnswers = {true};
        Rig->Dialogs.SaveAnswers = {QString::fromStdString(Image)};
        Form.ReadFileSystemImage();
        const auto Errors = Rig->Dialogs.CallsOf("Error");
        QCOMPARE(Errors.size(), size_t{1});
        QCOMPARE(Errors[0].Text, QString("Нет файловой системы на SD..."));
        QCOMPARE(Errors[0].Caption, QString("Ошибка"));
        QCOMPARE(LogLines(Form, Mark), QStringList{"Нет файловой системы на SD..."});
        QVERIFY(!std::filesystem::exists(Image)); // no image of sector 0 alone
    }

    // Even with no rows the folder is asked for, with a count of 0 in the caption, and the folder
    // chosen is stored under Path.
    void folderSaveWithoutRows() {
        TFormMainSd& Form = Open(false);
        const std::string Folder = Dir->File("out");
        std::filesystem::create_directory(Folder);
        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Folder)};
        Form.BitBtnSaveClick();
        auto Asked = Rig->Dialogs.CallsOf("Folder");
        QCOMPARE(Asked.size(), size_t{1});
        QCOMPARE(Asked[0].Caption, QString("Выбор папки для сохранения 0 файлов"));
        QCOMPARE(Setting("Path"), QString::fromStdString(Folder));
        QCOMPARE(FilesIn(Folder), QStringList());

        // Cancelled: the dialog starts at the stored folder, which stays.
        Rig->Dialogs.Clear();
        // Cancelling keeps Path, and the dialog opened at the folder stored by the previous save.
        Rig->Dialogs.FolderAnswers = {std::nullopt};
        Form.BitBtnSaveClick();
        Asked = Rig->Dialogs.CallsOf("Folder");
        QCOMPARE(Asked.size(), size_t{1});
        QCOMPARE(Asked[0].Text, QString::fromStdString(Folder));
        QCOMPARE(Setting("Path"), QString::fromStdString(Folder));
    }

    void folderSaveOfThreeRows() {
        TFormMainSd& Form = Open(true);
        QCOMPARE(Form.ListView1()->Count(), 4);
        const std::string Folder = Dir->File("saved");
        std::filesystem::create_directory(Folder);
        Form.ListView1()->ClearSelection();
        // Rows 0, 2 and 3 are selected, leaving row 1 out, so the test also shows that unselected
        // rows are not saved.
        for (int Row : {0, 2, 3}) Form.ListView1()->SelectRow(Row);
        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Folder)};
        // The player's state is taken before the save, to show the worker does not touch the
        // window's own work files.
        const std::string PlayerFileName = Form.SaveFileName;
        const std::string PlayerWav = ReadWholeFile(WorkFolder + "record.wav");
        Form.BitBtnSaveClick();
        QVERIFY(Form.Job()); // saved on a worker with the progress form
        QTRY_VERIFY_WITH_TIMEOUT(!Form.Job()->Running(), 60000);

        QCOMPARE(Rig->Dialogs.CallsOf("Folder")[0].Caption, QString("Выбор папки для сохранения 3 файлов"));
        QStringList Expected;
        // The expected names come from the same naming function the save uses, applied to each
        // row's raw header.
        for (int Row : {0, 2, 3}) {
            const auto Bytes = Form.ListView1()->Header(Row);
            Expected << QString::fromStdString(MakeSaveFileName(ParseRecordHeader(Bytes.data()), Form.FormatSettings));
        }
        Expected.sort();
        QCOMPARE(FilesIn(Folder), Expected);
        // Each file is that recording's WAV: 46-byte header + 4 sectors of 16-bit samples.
        for (const QString& Name : Expected) {
            const std::string Wav = ReadWholeFile(Folder + "/" + Name.toStdString());
            // 4 sectors of 512 bytes become 16-bit samples, 4096 bytes, and with the 46-byte
            // header the file is 4142 bytes.
            QCOMPARE(Wav.size(), size_t{46 + 4 * 512 * 2});
            QCOMPARE(Wav.substr(0, 4), std::string("RIFF"));
        }
        // The window's work files stay the player's: the save had a work folder
        // of its own inside the window's, gone at the end.
        QCOMPARE(Form.SaveFileName, PlayerFileName);
        QVERIFY(ReadWholeFile(WorkFolder + "record.wav") == PlayerWav);
        // No subfolder is left in the work folder, so the save's own work folder was removed at
        // the end.
        for (const auto& E : std::filesystem::directory_iterator(WorkFolder))
            QVERIFY2(!E.is_directory(), E.path().c_str());
    }

    // With one row the save asks for a file, not a folder, and replaces a file that already exists
    // there.
    void singleSaveReplacesTheChosenFile() {
        TFormMainSd& Form = Open(true);
        Form.ListView1()->ClearSelection();
        Form.ListView1()->SelectRow(1);
        const std::string Target = Dir->File("mine.wav");
        WriteWholeFile(Target, "an older file");
        Rig->Dialogs.SaveAnswers = {QString::fromStdString(Target)};
        Form.BitBtnSaveClick();

        const auto Asked = Rig->Dialogs.CallsOf("Save");
        QCOMPARE(Asked.size(), size_t{1});
        // The dialog is pre-filled with the name prepared for the row now in the player.
        QCOMPARE(Asked[0].Text, QString::fromStdString(Form.SaveFileName));
        QVERIFY(!Form.SaveFileName.empty());
        QCOMPARE(Asked[0].Options.Filter, QString("Wave files (*.wav)"));
        QCOMPARE(Asked[0].Options.DefaultSuffix, QString("wav"));
        QCOMPARE(Rig->Dialogs.CountOf("Folder"), 0);
        // The saved file is a copy of the work WAV that the player uses.
        QVERIFY(ReadWholeFile(Target) == ReadWholeFile(WorkFolder + "record.wav"));
        QCOMPARE(ReadWholeFile(Target).size(), size_t{46 + 4 * 512 * 2});
    }

    // A copy that fails on a full disk is reported, and the file it was to
    // replace stays as it was.
    void singleSaveThatFailsKeepsTheOldFileAndSaysSo() {
        // Skipped unless run as root, because mounting a tmpfs needs root.
        if (!testkit::RunningAsRoot()) QSKIP("mounting a tmpfs needs root");
        TFormMainSd& Form = Open(true);
        // A 64 KiB tmpfs holds the target, so a write to it can run out of space.
        testkit::SmallTmpfs Disk(Dir->File("full"), 64 * 1024);
        QVERIFY(Disk.Mounted());
        const std::string Target = Disk.Path() + "mine.wav";
        WriteWholeFile(Target, "an older file");
        // 1024 bytes are left free, fewer than the 4142 the WAV needs, so the copy must fail
        // partway.
        Disk.FillLeaving(1024); // less than the 4142 bytes of the WAV
        Form.ListView1()->ClearSelection();
        Form.ListView1()->SelectRow(1);
        Rig->Dialogs.SaveAnswers = {QString::fromStdString(Target)};
        const int Mark = Form.PanelDebug()->ListBox1()->count();
        Form.BitBtnSaveClick();

        const QString Reason = QString::fromStdString("Ошибка записи в файл: " + Target + " (No space left on device)");
        const auto Errors = Rig->Dialogs.CallsOf("Error");
        QCOMPARE(Errors.size(), size_t{1});
        QCOMPARE(Errors[0].Text, Reason);
        QVERIFY(LogLines(Form, Mark).contains(Reason));
        QCOMPARE(ReadWholeFile(Target), std::string("an older file"));
        // Only the filler and the old file remain, so no partial copy or temporary file is left
        // behind.
        QCOMPARE(FilesIn(Disk.Path()), (QStringList{"filler", "mine.wav"})); // no half copy left
        // The window is closed and released while the tmpfs is still mounted, before Disk goes out
        // of scope at the end of the function.
        Rig->Close();
        Rig.reset();
    }

    void singleSaveOfAnUnreadableRowAsksNothing() {
        TFormMainSd& Form = Open(true);
        Form.ListView1()->ClearSelection();
        Form.ListView1()->SelectRow(0);
        // Pointing the drive at a missing file makes extraction of the row fail before any
        // question is asked.
        Form.DrivePath = Dir->File("gone.img"); // the card is gone: extraction fails
        Rig->Dialogs.SaveAnswers = {QString::fromStdString(Dir->File("never.wav"))};
        Form.BitBtnSaveClick();
        QCOMPARE(Rig->Dialogs.CountOf("Save"), 0);
        QVERIFY(!std::filesystem::exists(Dir->File("never.wav")));
    }

    // The chosen card, the settings file and the work files are never
    // replaced: the backup and the saves say why and write nothing.
    void protectedFilesAreRefused() {
        TFormMainSd& Form = Open(true);
        // Known contents are written to the settings file, so the test can see afterwards that no
        // refused backup touched it.
        const std::string Settings = Rig->SettingsPath();
        WriteWholeFile(Settings, "[FormMainSd]\r\nHints=1\r\n");
        const std::string CardBefore = ReadWholeFile(Card);
        struct TCase {
            std::string Target, Text;
        };
        // The second target names the card through a "./" path, so the refusal must compare the
        // files themselves and not the path text.
        const TCase Backups[] = {
            {Card, "Файл образа совпадает с картой: " + Card},
            {Dir->Path() + "./card.img", "Файл образа совпадает с картой: " + Dir->Path() + "./card.img"},
            {Settings, "Файл образа совпадает с файлом настроек: " + Settings},
        };
        // Each refused target gives one Error dialog and the same line in the log, and nothing is
        // written.
        for (const TCase& C : Backups) {
            const int Mark = Form.PanelDebug()->ListBox1()->count();
            Rig->Dialogs.Clear();
            Rig->Dialogs.YesNoAnswers = {true};
            Rig->Dialogs.SaveAnswers = {QString::fromStdString(C.Target)};
            Form.ReadFileSystemImage();
            const auto Errors = Rig->Dialogs.CallsOf("Error");
            QCOMPARE(Errors.size(), size_t{1});
            QCOMPARE(Errors[0].Text, QString::fromStdString(C.Text));
            QCOMPARE(Errors[0].Caption, QString("Ошибка"));
            QCOMPARE(LogLines(Form, Mark), QStringList{QString::fromStdString(C.Text)});
        }
        QVERIFY(ReadWholeFile(Card) == CardBefore);
        QCOMPARE(ReadWholeFile(Settings), std::string("[FormMainSd]\r\nHints=1\r\n"));

        // Single save onto the card or onto the work file it is copied from.
        Form.ListView1()->ClearSelection();
        Form.ListView1()->SelectRow(1);
        const std::string RecordWav = WorkFolder + "record.wav";
        // Targets for a single save: the card itself, and record.wav, the work file the save
        // copies from.
        const TCase Saves[] = {
            {Card, "Файл записи совпадает с картой: " + Card},
            {RecordWav, "Файл записи совпадает с рабочим файлом программы: " + RecordWav},
        };
        for (const TCase& C : Saves) {
            const int Mark = Form.PanelDebug()->ListBox1()->count();
            Rig->Dialogs.Clear();
            Rig->Dialogs.SaveAnswers = {QString::fromStdString(C.Target)};
            Form.BitBtnSaveClick();
            const auto Errors = Rig->Dialogs.CallsOf("Error");
            QCOMPARE(Errors.size(), size_t{1});
            QCOMPARE(Errors[0].Text, QString::fromStdString(C.Text));
            QCOMPARE(LogLines(Form, Mark), QStringList{QString::fromStdString(C.Text)});
        }
        QVERIFY(ReadWholeFile(Card) == CardBefore);
        // The work WAV is still whole at 4142 bytes after the refused copy onto itself.
        QCOMPARE(ReadWholeFile(RecordWav).size(), size_t{46 + 4 * 512 * 2});

        // Folder save where the chosen card lies under a recording's save name:
        // that row is refused, the other one saved.
        const std::string Folder = Dir->File("saved");
        std::filesystem::create_directory(Folder);
        const auto Row0 = Form.ListView1()->Header(0);
        const std::string Name0 = MakeSaveFileName(ParseRecordHeader(Row0.data()), Form.FormatSettings);
        const std::string Named = Folder + "/" + Name0;
        // The card is copied under row 0's save name and made the drive, so saving row 0 into this
        // folder would overwrite the drive.
        std::filesystem::copy_file(Card, Named);
        Form.DrivePath = Named;
        Form.ListView1()->ClearSelection();
        Form.ListView1()->SelectRow(0);
        Form.ListView1()->SelectRow(1);
        Rig->Dialogs.Clear();
        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Folder)};
        Form.BitBtnSaveClick();
        // Rows 0 and 1 are saved on a worker. The summary names the refused row and its reason.
        QTRY_VERIFY_WITH_TIMEOUT(!Form.Job()->Running(), 60000);
        const auto Errors = Rig->Dialogs.CallsOf("Error");
        QCOMPARE(Errors.size(), size_t{1});
        QCOMPARE(Errors[0].Text, QString::fromStdString("Сохранено файлов: 1 из 2, не сохранено: 1\n"
                                                        "Файл записи совпадает с картой: " +
                                                        Named));
        QVERIFY(ReadWholeFile(Named) == CardBefore);
        // Two files remain: the unchanged card copy and row 1's WAV.
        QCOMPARE(FilesIn(Folder).size(), 2);
    }

    // The work folder on a full disk: the recording fails with the reason in
    // the log, no WAV is made and nothing is offered or saved.
    void fullWorkFolderFailsTheRecording() {
        if (!testkit::RunningAsRoot()) QSKIP("mounting a tmpfs needs root");
        // The work folder is made a 256 KiB tmpfs before the window starts, so the window puts its
        // work files there, as the next check confirms.
        std::filesystem::create_directories(Dir->File("data/ZorSD"));
        testkit::SmallTmpfs Disk(Dir->File("data/ZorSD"), 256 * 1024);
        QVERIFY(Disk.Mounted());
        // Each recording has 4687 sectors, so the raw file alone needs 4687 × 512 = 2,399,744
        // bytes, far more than the tmpfs holds.
        TFormMainSd& Form = Open(true, testkit::TCardBuilder().Recording(1, 4687).Recording(2, 4687));
        const std::string Raw = WorkFolder + "sdrecord.raw";
        QCOMPARE(WorkFolder, Disk.Path());
        const QString Reason = QString::fromStdString("Ошибка записи в файл: " + Raw + " (No space left on device)");
        // The scan prepares the first row when it ends, so its failure is already in the log.
        QVERIFY(LogLines(Form).contains(Reason)); // the first row, prepared at the end of the scan

        Form.ListView1()->ClearSelection();
        Form.ListView1()->SelectRow(1);
        int Mark = Form.PanelDebug()->ListBox1()->count();
        Rig->Dialogs.SaveAnswers = {QString::fromStdString(Dir->File("never.wav"))};
        // Extracting row 1 fails, so no Save dialog appears, the only line logged is the reason,
        // and no record.wav is made.
        Form.BitBtnSaveClick();
        QCOMPARE(Rig->Dialogs.CountOf("Save"), 0);
        QCOMPARE(LogLines(Form, Mark), QStringList{Reason});
        QVERIFY(!std::filesystem::exists(WorkFolder + "record.wav"));

        const std::string Folder = Dir->File("saved");
        std::filesystem::create_directory(Folder);
        // Row 0 is added to the selected row 1 without clearing, so the folder save covers two
        // rows.
        Form.ListView1()->SelectRow(0);
        Mark = Form.PanelDebug()->ListBox1()->count();
        Rig->Dialogs.FolderAnswers = {QString::fromStdString(Folder)};
        Form.BitBtnSaveClick();
        QTRY_VERIFY_WITH_TIMEOUT(!Form.Job()->Running(), 60000);
        // The folder save extracts in a work folder of its own on the same disk.
        // Each failure as it happens, then the save's end: the count and each recording not saved.
        const QStringList Lines = LogLines(Form, Mark);
        // Five lines: two extraction failures as they happen, the summary, then one line for each
        // recording not saved.
        QCOMPARE(Lines.size(), 5);
        for (const QString& Line : Lines.mid(0, 2)) {
            // Each failure is in a folder named "save." under the window's work folder, on the
            // same full disk.
            QVERIFY2(Line.startsWith(QString::fromStdString("Ошибка записи в файл: " + WorkFolder + "save.")),
                     qPrintable(Line));
            QVERIFY2(Line.endsWith("/sdrecord.raw (No space left on device)"), qPrintable(Line));
        }
        QCOMPARE(Lines[2], QStringLiteral("Сохранено файлов: 0 из 2, не сохранено: 2"));
        for (const QString& Line : Lines.mid(3))
            QVERIFY2(Line.endsWith(QStringLiteral(" не сохранена: не удалось записать рабочий файл")),
                     qPrintable(Line));
        QCOMPARE(FilesIn(Folder), QStringList());
        Rig->Close();
        Rig.reset();
    }
};

// Creates the application the window needs and runs every private slot, together with its init and
// cleanup.
QTEST_MAIN(TestAppImage)
#include "test_app_image.moc"
