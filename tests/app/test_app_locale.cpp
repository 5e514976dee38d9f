// Dates, decimal separators and month names in the list and in save names
// follow the process locale, with the same values the CLI gives, whether or
// not that locale is generated on the machine.
#include <QLabel>
#include <QtTest>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/JobProgress.h"
#include "app/RecordList.h"
#include "store/Zortime.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using testaid::TMainWindowRig;

namespace {

// Twelve recordings, one in each month of 2016, on the 15th at 09:08:07.
std::string WriteYearCard(const testkit::TempDir& Dir) {
    // With four passed here the card has 13 slots. Twelve recordings in 13 slots give the expected
    // share 12 / 13 = 0.923, shown as 92,3 or 92.3.
    testkit::TCardBuilder Card(4); // 13 slots
    for (int Month = 1; Month <= 12; ++Month) {
        const uint32_t Start = DateTimeToDeviceTime({2016, Month, 15, 9, 8, 7});
        // The expected save names pair number N with month N and carry "Адрес", so each
        // recording's number follows its month.
        Card.Recording(testkit::FixtureRecording(Month, static_cast<uint16_t>(Month), 4, "Адрес", "ПУ-1", Start));
    }
    return Card.Write(Dir.File("card.img"));
}

void SetLocaleEnvironment(const char* Name) {
    // Clearing LANG and the category variables first leaves LC_ALL as the only locale source the
    // process sees. This holds for this row and for any later row in the same run.
    for (const char* Var : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"}) ::unsetenv(Var);
    ::setenv("LC_ALL", Name, 1);
}

// Returns bare file names in whatever order the directory gives, so callers sort before comparing.
QStringList FilesIn(const std::string& Folder) {
    QStringList Names;
    for (const auto& E : std::filesystem::directory_iterator(Folder))
        Names << QString::fromStdString(E.path().filename().string());
    return Names;
}

} // namespace

class TestAppLocale : public QObject {
    Q_OBJECT

private slots:
    void listAndSaveNamesFollowTheLocale_data() {
        QTest::addColumn<QString>("Locale");
        QTest::addColumn<QString>("Date");  // separator of the list's date
        QTest::addColumn<QString>("Share"); // the used share, 12 of 13 slots
        QTest::addColumn<QStringList>("Months");
        // Russian uses a decimal comma, a dot between the date's parts and short Cyrillic month
        // names. The row name says this must hold even where that locale is not generated.
        QTest::newRow("Russian, not generated here")
            << "ru_RU.UTF-8"
            << "."
            << "Использовано: 92,3 %"
            << QStringList{"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
        // The C locale uses a slash in the list's date, a decimal point and English month
        // abbreviations.
        QTest::newRow("C") << "C"
                           << "/"
                           << "Использовано: 92.3 %" << QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    }

    void listAndSaveNamesFollowTheLocale() {
        QFETCH(QString, Locale);
        QFETCH(QString, Date);
        QFETCH(QString, Share);
        QFETCH(QStringList, Months);
        // The locale must be set before the rig starts, so the window built afterwards formats
        // with it.
        SetLocaleEnvironment(Locale.toUtf8().constData());

        testkit::TempDir Dir;
        const std::string Card = WriteYearCard(Dir);
        TMainWindowRig Rig(Dir.Path(), {QString::fromStdString(Card)});
        // FixedFormatSettings is turned off before Start, so the window formats with the locale
        // just set and not with the rig's own settings.
        Rig.FixedFormatSettings = false;
        TFormMainSd& Form = Rig.Start();
        QVERIFY(Rig.WaitForScanEnd());
        QCOMPARE(Form.ListView1()->Count(), 12);
        QCOMPARE(Form.StatusPanel(2)->text(), Share);

        QStringList Expected;
        for (int Row = 0; Row < 12; ++Row) {
            // The month is zero-padded to two digits, so row 0 gives "01" and row 11 gives "12".
            const QString Month = QString("%1").arg(Row + 1, 2, 10, QChar('0'));
            // Row 0 reads "15.01.2016 09:08" under Russian and "15/01/2016 09:08" under C. The
            // list drops the seconds, but the save name below keeps them.
            QCOMPARE(Form.ListView1()->Text(Row, 3), "15" + Date + Month + Date + "2016 09:08");
            // Row 0 under Russian gives "1_Адрес 09_08_07 15_янв_2016.wav".
            Expected << QString("%1_Адрес 09_08_07 15_%2_2016.wav").arg(Row + 1).arg(Months[Row]);
        }

        const std::string Folder = Dir.File("saved");
        std::filesystem::create_directory(Folder);
        // Every row is selected, so the save writes all twelve files.
        Form.ListView1()->SelectAll();
        Rig.Dialogs.FolderAnswers = {QString::fromStdString(Folder)};
        Form.BitBtnSaveClick();
        // The job may not exist at the first poll, so both conditions are polled together until
        // the work ends.
        QTRY_VERIFY_WITH_TIMEOUT(Form.Job() && !Form.Job()->Running(), 60000); // saved on a worker
        QStringList Saved = FilesIn(Folder);
        // Directory order is unspecified, so both lists are sorted before the comparison.
        Saved.sort();
        Expected.sort();
        QCOMPARE(Saved, Expected);
        Rig.Close();
    }

    // Only LC_ALL is removed here. The other variables cleared by SetLocaleEnvironment stay unset
    // for the rest of the process.
    void cleanupTestCase() { ::unsetenv("LC_ALL"); }
};

QTEST_MAIN(TestAppLocale)
#include "test_app_locale.moc"
