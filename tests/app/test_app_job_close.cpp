// The progress form of long work under a real X server with a window manager:
// closing it as a person does (Esc, Alt+F4, which the manager turns into the
// same close request as the title bar's button) is "Отмена". The form stays
// until the work has stopped, so it can still be seen; it never hides while
// the work goes on. The card hangs in its reader (a held read), so the work
// is surely under way when the form is closed. Needs root for the card.
#include <QApplication>
#include <QProcess>
#include <QtTest>

#include <filesystem>
#include <memory>

#include "app/JobProgress.h"
#include "app/Umain.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/app/aid_XSession.h"
#include "tests/app/aid_Xdo.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/MisbehavingCard.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using namespace zorsd::testaid;

namespace {

TXSession* Session = nullptr;

} // namespace

class TestJobClose : public QObject {
    Q_OBJECT

private slots:
    void closingTheProgressFormCancels_data() {
        QTest::addColumn<QStringList>("Keys");
        QTest::newRow("Esc") << QStringList{"Escape"};
        QTest::newRow("Alt+F4") << QStringList{"alt+F4"};
    }

    void closingTheProgressFormCancels() {
        QFETCH(QStringList, Keys);
        const bool Must = testkit::MachineMustProvide();
        if (!Session->Ok()) {
            if (Must) QFAIL(Session->Why().c_str());
            QSKIP(Session->Why().c_str());
        }
        testkit::TempDir Dir;
        testkit::TCardBuilder Builder(4);
        for (uint32_t Slot = 1; Slot <= 6; ++Slot) Builder.Recording(Slot);
        testkit::TMisbehavingCard Card(Builder.Write(Dir.File("card.img")));
        if (!Card.Valid()) {
            if (Must) QFAIL(Card.Missing().c_str());
            QSKIP(Card.Missing().c_str());
        }
        TMainWindowRig Rig(Dir.Path(), QStringList{QString::fromStdString(Card.Path())});
        TFormMainSd& Form = Rig.Start();
        Form.show();
        QVERIFY(Rig.WaitForScanEnd());
        const std::string Parent = Dir.File("archives");
        std::filesystem::create_directory(Parent);
        Rig.Dialogs.FolderAnswers = {QString::fromStdString(Parent)};

        QVERIFY(Card.Hold());
        Form.mArchiveClick();
        QVERIFY(Form.Job());
        TJobProgress* Job = Form.Job();
        QVERIFY(QTest::qWaitForWindowExposed(Job, 30000));
        QVERIFY(Card.WaitForHeldRead());
        QVERIFY(Xdo(QStringList{"windowactivate", "--sync", QString::number(Job->winId()), "key"} + Keys));
        QTRY_VERIFY_WITH_TIMEOUT(Job->CancelAsked(), 10000);
        QVERIFY(Job->Running());
        QVERIFY(Job->isVisible()); // still there while the current file ends

        QVERIFY(Card.Release());
        QTRY_VERIFY_WITH_TIMEOUT(!Job->Running(), 60000);
        QVERIFY(Job->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(Rig.Dialogs.CountOf("Error"), 1, 5000);
        QVERIFY2(Rig.Dialogs.CallsOf("Error")[0].Text.startsWith("Архив карты прерван"),
                 qPrintable(Rig.Dialogs.CallsOf("Error")[0].Text));
        Rig.Close();
    }
};

int main(int argc, char* argv[]) {
    TXSession X;
    Session = &X;
    QApplication App(argc, argv);
    TestJobClose Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "test_app_job_close.moc"
