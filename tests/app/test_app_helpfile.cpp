// Where the window finds its manual: the current folder, the program's folder,
// then the data folder of an installed program (bin/../share/zorsd/), else the
// program's folder. The layout is the default one of GNUInstallDirs.
#include <QDir>
#include <QtTest>

#include <filesystem>

#include "app/HelpFile.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::TempDir;

class TestHelpFile : public QObject {
    Q_OBJECT
private slots:
    void firstExistingManualWins();
};

void TestHelpFile::firstExistingManualWins() {
    const struct {
        const char* Case;
        bool InCurrent, BesideProgram, Installed;
        const char* Expected; // relative to the temporary folder
    } Cases[] = {
        {"none: beside the program", false, false, false, "usr/bin/ZorSD.chm"},
        {"installed only", false, false, true, "usr/share/zorsd/ZorSD.chm"},
        {"beside the program before installed", false, true, true, "usr/bin/ZorSD.chm"},
        {"current folder first", true, true, true, "work/ZorSD.chm"},
    };
    const QString Before = QDir::currentPath();
    for (const auto& C : Cases) {
        TempDir Dir;
        const std::string Root = Dir.Path();
        std::filesystem::create_directories(Root + "usr/bin");
        std::filesystem::create_directories(Root + "work");
        if (C.InCurrent) std::filesystem::create_directories(Root + "work/ZorSD.chm");
        if (C.BesideProgram) std::filesystem::create_directories(Root + "usr/bin/ZorSD.chm");
        if (C.Installed) std::filesystem::create_directories(Root + "usr/share/zorsd/ZorSD.chm");
        QVERIFY(QDir::setCurrent(QString::fromStdString(Root + "work")));
        const QString Found = FindHelpFile(QString::fromStdString(Root + "usr/bin/"));
        QDir::setCurrent(Before);
        const QString Expected = QDir::cleanPath(QString::fromStdString(Root + C.Expected));
        QVERIFY2(QDir::cleanPath(Found) == Expected, qPrintable(QString("%1: %2").arg(C.Case, Found)));
    }
}

QTEST_GUILESS_MAIN(TestHelpFile)
#include "test_app_helpfile.moc"
