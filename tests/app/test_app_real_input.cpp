// The window under a real X server with a window manager: the mouse and the
// keys come from xdotool as a person gives them, the sound goes to a private
// PulseAudio server. Qt Test's synthetic events are not what X delivers: a
// double click ends with a release after the double-click event, and a held
// key arrives as repeated release/press pairs without Qt's auto-repeat flag.
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QtTest>

#include <map>
#include <memory>

#include "app/PlayPanel.h"
#include "app/RecordList.h"
#include "app/Umain.h"
#include "audio/qt/MediaPlayer.h"
#include "tests/app/aid_MainWindowRig.h"
#include "tests/app/aid_PulseServer.h"
#include "tests/app/aid_XSession.h"
#include "tests/app/aid_Xdo.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using namespace zorsd::testaid;
using zorsd::testkit::TCardBuilder;
using zorsd::testkit::TempDir;

namespace {

TXSession* Session = nullptr;

// Counts the real (spontaneous) events one widget gets first: mouse releases
// and key presses and releases by key.
class TEventCount : public QObject {
public:
    explicit TEventCount(QWidget* Target) : FTarget(Target) { qApp->installEventFilter(this); }
    ~TEventCount() override { qApp->removeEventFilter(this); }

    int MouseReleases = 0;
    std::map<int, int> Presses;
    std::map<int, int> Releases;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Watched != FTarget || !Event->spontaneous()) return false;
        if (Event->type() == QEvent::MouseButtonRelease) ++MouseReleases;
        if (Event->type() == QEvent::KeyPress || Event->type() == QEvent::KeyRelease) {
            auto* Key = static_cast<QKeyEvent*>(Event);
            ++(Event->type() == QEvent::KeyPress ? Presses : Releases)[Key->key()];
        }
        return false;
    }

private:
    QWidget* FTarget;
};

} // namespace

class TestRealInput : public QObject {
    Q_OBJECT
    std::unique_ptr<TPulseServer> FPulse;
    QString FSkip;

    // The window on a card of Count recordings of Sectors each, shown,
    // active, scanned, the list focused, playing through the real player.
    struct TWindow {
        TempDir Dir;
        TMediaPlayer Player;
        std::unique_ptr<TMainWindowRig> Rig;
        TFormMainSd* Form = nullptr;
        QAbstractItemView* View = nullptr;
        int Prepared = 0;
        int LastPrepared = -1;
    };
    bool Open(TWindow& W, int Count, uint16_t Sectors) {
        TCardBuilder Card(Count > 10 ? 12 : 4);
        for (int Slot = 1; Slot <= Count; ++Slot) Card.Recording(static_cast<uint32_t>(Slot), Sectors);
        W.Rig = std::make_unique<TMainWindowRig>(
            W.Dir.Path(), QStringList{QString::fromStdString(Card.Write(W.Dir.File("card.img")))});
        W.Rig->Services.Player = &W.Player;
        W.Form = &W.Rig->Start();
        connect(W.Form, &TFormMainSd::RecordPrepared, W.Form, [&W](int Row) {
            ++W.Prepared;
            W.LastPrepared = Row;
        });
        W.Form->show();
        W.Form->activateWindow();
        if (!QTest::qWaitForWindowActive(W.Form, 30000) || !W.Rig->WaitForScanEnd()) return false;
        W.View = qobject_cast<QAbstractItemView*>(W.Form->ListView1()->ActiveView());
        W.View->setFocus();
        return QTest::qWaitFor([&] { return W.View->hasFocus(); }) && W.Form->ListView1()->Count() == Count;
    }

private slots:
    void initTestCase() {
        if (!Session->Ok())
            FSkip = QString::fromStdString(Session->Why());
        else if (FPulse = std::make_unique<TPulseServer>(); !FPulse->Ok())
            FSkip = FPulse->Why();
        // Keys repeat while held, as on a desktop.
        else if (!RunTool({"xset", "r", "on"}) || !RunTool({"xset", "r", "rate", "250", "30"}))
            FSkip = "xset could not switch on the key repeat";
    }

    // Each double click plays the row clicked; the release that ends it is no
    // click of its own, which would close the player just opened.
    void doubleClickPlaysEveryTime() {
        if (!FSkip.isEmpty()) QSKIP(qPrintable(FSkip));
        TWindow W;
        QVERIFY(Open(W, 3, 2000));
        TFormMainSd& F = *W.Form;
        TEventCount Events(W.View->viewport());
        for (int Try = 0; Try < 6; ++Try) {
            const int Row = Try % 3;
            F.BitBtnStopClick();
            QVERIFY(W.Player.Mode() != TPlayerMode::Playing);
            QVERIFY(QTest::qWaitFor([&] { return FPulse->StreamCount() == 0; }, 10000));
            const QPoint At =
                W.View->viewport()->mapTo(&F, W.View->visualRect(W.View->model()->index(Row, 0)).center());
            Events.MouseReleases = 0;
            // A person holds the button down a while; the player may be
            // started before the last release comes, or after it.
            const QString Hold = Try < 3 ? "0.12" : "0.01";
            QVERIFY(Xdo({"mousemove", "--window", QString::number(F.winId()), QString::number(At.x()),
                         QString::number(At.y()), "mousedown", "1", "sleep", Hold, "mouseup", "1", "sleep", "0.05",
                         "mousedown", "1", "sleep", Hold, "mouseup", "1"}));
            QVERIFY(QTest::qWaitFor([&] { return Events.MouseReleases == 2; }, 10000));
            QCOMPARE(F.ListView1()->CurrentRow(), Row);
            QVERIFY2(QTest::qWaitFor([&] { return W.Player.Mode() == TPlayerMode::Playing; }, 5000),
                     qPrintable(QStringLiteral("double click %1 played nothing").arg(Try + 1)));
            QVERIFY(QTest::qWaitFor([&] { return FPulse->StreamCount() == 1; }, 10000));
        }
    }

    // Held down, Down moves through the rows at the key-repeat rate; only the
    // row reached when it is let go is prepared (each preparation reads the
    // whole recording from the card).
    void heldArrowKeyPreparesOnlyTheRowReached() {
        if (!FSkip.isEmpty()) QSKIP(qPrintable(FSkip));
        TWindow W;
        QVERIFY(Open(W, 30, 4));
        TFormMainSd& F = *W.Form;
        QCOMPARE(F.ListView1()->CurrentRow(), 0);
        TEventCount Events(W.View);
        W.Prepared = 0;
        QVERIFY(Xdo({"keydown", "Down"}));
        QVERIFY(QTest::qWaitFor([&] { return F.ListView1()->CurrentRow() >= 8; }, 30000));
        // Shift after the release marks the end of what xdotool sent.
        QVERIFY(Xdo({"keyup", "Down", "key", "shift"}));
        QVERIFY(QTest::qWaitFor([&] { return Events.Releases[Qt::Key_Shift] == 1; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return W.Prepared > 0; }, 10000));
        QVERIFY(Events.Presses[Qt::Key_Down] >= 8); // the key did repeat
        QCOMPARE(W.Prepared, 1);
        QCOMPARE(W.LastPrepared, F.ListView1()->CurrentRow());
        QVERIFY(!F.PanelPlay()->isHidden());
    }

    // Held down, Space starts the playback once; the next press and release stops it.
    void heldSpaceActsOncePerPressAndRelease() {
        if (!FSkip.isEmpty()) QSKIP(qPrintable(FSkip));
        TWindow W;
        QVERIFY(Open(W, 3, 2000));
        TFormMainSd& F = *W.Form;
        QVERIFY(W.Player.Mode() != TPlayerMode::Playing);
        TEventCount Events(W.View);
        W.Prepared = 0;
        QVERIFY(Xdo({"keydown", "space"}));
        QVERIFY(QTest::qWaitFor([&] { return Events.Presses[Qt::Key_Space] >= 8; }, 30000));
        QVERIFY(Xdo({"keyup", "space", "key", "shift"}));
        QVERIFY(QTest::qWaitFor([&] { return Events.Releases[Qt::Key_Shift] == 1; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return W.Player.Mode() == TPlayerMode::Playing; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return FPulse->StreamCount() == 1; }, 10000));
        QCOMPARE(W.Prepared, 1);
        QCOMPARE(W.LastPrepared, F.ListView1()->CurrentRow());

        QVERIFY(Xdo({"key", "space", "key", "shift"}));
        QVERIFY(QTest::qWaitFor([&] { return Events.Releases[Qt::Key_Shift] == 2; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return W.Player.Mode() != TPlayerMode::Playing; }, 10000));
        QVERIFY(QTest::qWaitFor([&] { return FPulse->StreamCount() == 0; }, 10000));
        QCOMPARE(W.Prepared, 1);
    }
};

int main(int argc, char* argv[]) {
    TXSession X;
    Session = &X;
    QApplication App(argc, argv);
    TestRealInput Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "test_app_real_input.moc"
