// The window's places and sizes, the filter bar and the selection under a real
// X server with a window manager: keys and clicks come from xdotool, sizes are
// read from the X server (xwininfo, and the frame the manager reports in
// _NET_FRAME_EXTENTS) and from ZorSD.ini.
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "app/FilterBar.h"
#include "app/Messageform.h"
#include "app/RecordList.h"
#include "app/Umain.h"
#include "app/ok_dialog.h"
#include "support/Func.h"
#include "tests/app/aid_MainWindowRig.h"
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

bool MachineMustProvide() {
    return qEnvironmentVariableIsSet("CI") || qEnvironmentVariableIsSet("ZORSD_REQUIRE_MACHINE");
}

QString Output(const QString& Program, const QStringList& Arguments) {
    QProcess Tool;
    Tool.start(Program, Arguments);
    if (!Tool.waitForFinished(30000)) return {};
    return QString::fromUtf8(Tool.readAllStandardOutput());
}

// A window as the X server has it: the client area and the manager's frame.
struct TXPlace {
    QRect Client;
    QMargins Frame;
    bool Framed = false;
    QRect Outer() const { return Client.marginsAdded(Frame); }
};

TXPlace XPlaceOf(const QWidget* Window) {
    const QString Id = QString::number(Window->winId());
    const QString Info = Output("xwininfo", {"-id", Id});
    const auto Field = [&Info](const char* Name) {
        return QRegularExpression(QString::fromLatin1(Name) + ":\\s*(-?\\d+)").match(Info).captured(1).toInt();
    };
    TXPlace P;
    P.Client = QRect(Field("Absolute upper-left X"), Field("Absolute upper-left Y"), Field("Width"), Field("Height"));
    // left, right, top, bottom
    const auto M = QRegularExpression("= (\\d+), (\\d+), (\\d+), (\\d+)")
                       .match(Output("xprop", {"-id", Id, "_NET_FRAME_EXTENTS"}));
    P.Framed = M.hasMatch();
    if (P.Framed)
        P.Frame = QMargins(M.captured(1).toInt(), M.captured(3).toInt(), M.captured(2).toInt(), M.captured(4).toInt());
    return P;
}

// True once the X server shows the window framed at the size the window has.
bool SettledOnX(const QWidget* Window) {
    return QTest::qWaitFor(
        [Window] {
            if (!Window->windowHandle() || !Window->windowHandle()->isExposed()) return false;
            const TXPlace P = XPlaceOf(Window);
            return P.Framed && P.Client.size() == Window->size() && P.Client.topLeft() == Window->geometry().topLeft();
        },
        20000);
}

QRect StoredPlacement(const std::string& Section) {
    return QRect(static_cast<int>(SettingsFile->ReadInteger(Section, "Left", -1)),
                 static_cast<int>(SettingsFile->ReadInteger(Section, "Top", -1)),
                 static_cast<int>(SettingsFile->ReadInteger(Section, "Width", -1)),
                 static_cast<int>(SettingsFile->ReadInteger(Section, "Height", -1)));
}

QString Text(const QRect& R) { return QString("%1,%2 %3x%4").arg(R.x()).arg(R.y()).arg(R.width()).arg(R.height()); }

// Runs Step on the modal window once it is shown, framed and settled on X.
void WhenSettled(std::function<void(QWidget*)> Step) {
    auto* Poll = new QTimer;
    Poll->setInterval(10);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Step] {
        QWidget* Modal = QApplication::activeModalWidget();
        if (!Modal || !Modal->isVisible() || !Modal->windowHandle() || !Modal->windowHandle()->isExposed()) return;
        Poll->stop();
        Poll->deleteLater();
        QPointer<QWidget> Alive = Modal;
        Step(Modal);
        // Closed by the step's key; a step that failed half-way closes it here.
        (void)QTest::qWaitFor([&Alive] { return !Alive || !Alive->isVisible(); }, 10000);
        if (Alive && Alive->isVisible()) Alive->close();
    });
    Poll->start();
}

QModelIndex IndexOfRow(TFormMainSd& F, int Row, int Column = 0) {
    return F.ListView1()->ReportView()->model()->index(Row, Column);
}

// A click at a row's centre, as a person gives it (Ctrl held: added to the selection).
bool ClickRow(TFormMainSd& F, int Row, bool Ctrl = false) {
    QTableView* View = F.ListView1()->ReportView();
    const QPoint At = View->viewport()->mapTo(&F, View->visualRect(IndexOfRow(F, Row)).center());
    QStringList Args{"mousemove", "--window", QString::number(F.winId()), QString::number(At.x()),
                     QString::number(At.y())};
    if (Ctrl)
        Args << "keydown"
             << "ctrl";
    Args << "click"
         << "1";
    if (Ctrl)
        Args << "keyup"
             << "ctrl";
    return Xdo(Args);
}

QToolButton* ClearButtonOf(QLineEdit* Field) { return Field->findChild<QToolButton*>(); }

} // namespace

class TestRealWindow : public QObject {
    Q_OBJECT
    QString FSkip;

    struct TWindow {
        TempDir Dir;
        std::unique_ptr<TMainWindowRig> Rig;
        TFormMainSd* Form = nullptr;
    };
    // The window on a card of Count recordings, shown, active and scanned.
    bool Open(TWindow& W, int Count, const std::string& Root = {}) {
        TCardBuilder Card(Count > 10 ? 12 : 4);
        // Slot 1 the longest: sorted by duration it goes to the end of the list.
        for (int Slot = 1; Slot <= Count; ++Slot)
            Card.Recording(static_cast<uint32_t>(Slot), static_cast<uint16_t>(4 + Count - Slot));
        const std::string Folder = Root.empty() ? W.Dir.Path() : Root;
        W.Rig = std::make_unique<TMainWindowRig>(Folder,
                                                 QStringList{QString::fromStdString(Card.Write(Folder + "card.img"))});
        W.Form = &W.Rig->Start();
        W.Form->show();
        W.Form->activateWindow();
        return QTest::qWaitForWindowActive(W.Form, 30000) && W.Rig->WaitForScanEnd() &&
               W.Form->ListView1()->Count() == Count && SettledOnX(W.Form);
    }

private slots:
    void initTestCase() {
        if (!Session->Ok()) {
            if (MachineMustProvide()) QFAIL(Session->Why().c_str());
            FSkip = QString::fromStdString(Session->Why());
        }
    }

    // The message window and the question keep the size and place the person
    // saw, frame included, run after run: shown again, a window neither grows
    // nor shrinks by its frame, and opens on the screen over its owner; a size
    // the user gives it carries over.
    void dialogsStoreWhatWasSeen_data() {
        QTest::addColumn<QString>("Form");
        QTest::addColumn<QSize>("Design");
        QTest::newRow("message") << "MessageForm" << QSize(710, 399);
        QTest::newRow("question") << "FOkDialog" << QSize(475, 198);
    }
    void dialogsStoreWhatWasSeen() {
        if (!FSkip.isEmpty()) QSKIP(qPrintable(FSkip));
        QFETCH(QString, Form);
        QFETCH(QSize, Design);
        const std::string Section = Form.toStdString();
        enum TAction { Close, Resize, MovePartlyOff };
        TempDir Dir;
        QRect Kept; // the placement last stored
        const QRect Screen = QGuiApplication::primaryScreen()->geometry();
        const auto Show = [&](TFormMainSd& Owner, TAction Action, QSize Expected, const char* Step) {
            bool Ran = false;
            WhenSettled([&](QWidget* Modal) {
                Ran = true;
                QVERIFY2(SettledOnX(Modal), Step);
                const TXPlace Seen = XPlaceOf(Modal);
                QVERIFY2(Seen.Client.size() == Expected, qPrintable(QString("%1: %2 shown, %3x%4 expected")
                                                                        .arg(Step, Text(Seen.Client))
                                                                        .arg(Expected.width())
                                                                        .arg(Expected.height())));
                QVERIFY2(Screen.contains(Seen.Outer()), qPrintable(QString(Step) + ": " + Text(Seen.Outer())));
                const QString Id = QString::number(Modal->winId());
                if (Action == Resize) {
                    QVERIFY(Xdo({"windowsize", Id, "800", "450"}));
                    QVERIFY(QTest::qWaitFor([Modal] { return Modal->size() == QSize(800, 450); }, 20000));
                    QVERIFY(SettledOnX(Modal));
                }
                if (Action == MovePartlyOff) {
                    // The manager keeps a part of it on the screen: that is what was seen.
                    const QPoint Was = Modal->geometry().topLeft();
                    QVERIFY(Xdo({"windowmove", Id, "-3000", "-3000"}));
                    QVERIFY(QTest::qWaitFor([Modal, Was] { return Modal->geometry().topLeft() != Was; }, 20000));
                    QVERIFY(SettledOnX(Modal));
                }
                Kept = XPlaceOf(Modal).Outer();
                QVERIFY(Xdo({"key", "Escape"}));
            });
            if (Form == "MessageForm")
                ShowErrorMessage(&Owner, "text", QString::fromUtf8("Ошибка"));
            else
                AskYesNo(&Owner, "text", "caption");
            QVERIFY2(Ran, Step);
            QVERIFY2(
                StoredPlacement(Section) == Kept,
                qPrintable(QString("%1: stored %2, seen %3").arg(Step, Text(StoredPlacement(Section)), Text(Kept))));
        };
        {
            TWindow W;
            QVERIFY(Open(W, 3, Dir.Path()));
            Show(*W.Form, Close, Design, "first");
            Show(*W.Form, Close, Design, "second");
            Show(*W.Form, Close, Design, "third");
            Show(*W.Form, Resize, Design, "resized");
            Show(*W.Form, Close, QSize(800, 450), "after the resize");
            Show(*W.Form, MovePartlyOff, QSize(800, 450), "moved partly off the screen");
            W.Rig->Close();
        }
        const std::string Ini = testkit::ReadWholeFile(Dir.File("data/ZorSD/ZorSD.ini"));
        const std::string Expected =
            "[" + Section + "]\r\nLeft=" + std::to_string(Kept.x()) + "\r\nTop=" + std::to_string(Kept.y()) +
            "\r\nWidth=" + std::to_string(Kept.width()) + "\r\nHeight=" + std::to_string(Kept.height());
        QVERIFY2(Ini.find(Expected) != std::string::npos, Ini.c_str());
        {
            TWindow W; // the next run
            QVERIFY(Open(W, 3, Dir.Path()));
            Show(*W.Form, Close, QSize(800, 450), "next run");
            W.Rig->Close();
        }
    }

    // Ctrl+F shows the filter bar without widening the window, ✕ hides it
    // again, and the size stored is the size seen.
    void filterBarKeepsTheWindowsWidth() {
        if (!FSkip.isEmpty()) QSKIP(qPrintable(FSkip));
        TWindow W;
        QVERIFY(Open(W, 3));
        TFormMainSd& F = *W.Form;
        const QRect Before = XPlaceOf(&F).Outer();
        QVERIFY(Xdo({"key", "ctrl+f"}));
        QVERIFY(QTest::qWaitFor([&] { return F.FilterBar()->isVisible(); }, 10000));
        QVERIFY(SettledOnX(&F));
        QCOMPARE(Text(XPlaceOf(&F).Outer()), Text(Before));
        // Every field of the bar is on the window, none cut off.
        for (QLineEdit* Field : F.FilterBar()->findChildren<QLineEdit*>()) {
            const QRect At(Field->mapTo(&F, QPoint(0, 0)), Field->size());
            QVERIFY2(F.rect().contains(At), qPrintable(Text(At)));
            QVERIFY2(Field->width() >= Field->minimumSizeHint().width(), qPrintable(Field->placeholderText()));
        }
        auto* CloseBar = F.FilterBar()->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(CloseBar);
        const QPoint At = CloseBar->mapTo(&F, CloseBar->rect().center());
        QVERIFY(Xdo({"mousemove", "--window", QString::number(F.winId()), QString::number(At.x()),
                     QString::number(At.y()), "click", "1"}));
        QVERIFY(QTest::qWaitFor([&] { return F.FilterBar()->isHidden(); }, 10000));
        QVERIFY(SettledOnX(&F));
        const QRect After = XPlaceOf(&F).Outer();
        QCOMPARE(Text(After), Text(Before));
        W.Rig->Close();
        QCOMPARE(Text(StoredPlacementIn(W.Rig->SettingsPath(), "FormMainSd")), Text(After));
    }

    // Ctrl+A in a filter field selects the field's text only; rows the filter
    // hid come back selected; Esc takes the clear buttons away with the text;
    // a field marked red and mended keeps the bar's font; sorting brings the
    // selected row into sight.
    void filterFieldsAndTheSelection() {
        if (!FSkip.isEmpty()) QSKIP(qPrintable(FSkip));
        TWindow W;
        QVERIFY(Open(W, 30));
        TFormMainSd& F = *W.Form;
        const QString Id = QString::number(F.winId());
        QVERIFY(ClickRow(F, 0));
        QVERIFY(ClickRow(F, 2, true));
        QVERIFY(QTest::qWaitFor([&] { return F.ListView1()->SelectedCount() == 2; }, 10000));

        QVERIFY(Xdo({"key", "ctrl+f"}));
        const auto Fields = F.FilterBar()->findChildren<QLineEdit*>();
        QCOMPARE(Fields.size(), 5);
        QLineEdit* Text = Fields[0];
        QLineEdit* From = Fields[1];
        QVERIFY(QTest::qWaitFor([&] { return Text->hasFocus(); }, 10000));
        // Every console is "ПУ-1": the text keeps every row.
        QVERIFY(Xdo({"type", "-"}));
        QVERIFY(QTest::qWaitFor([&] { return Text->text() == "-"; }, 10000));
        QVERIFY(Xdo({"key", "ctrl+a"}));
        QVERIFY(QTest::qWaitFor([&] { return Text->selectedText() == Text->text(); }, 10000));
        QVERIFY(Xdo({"key", "BackSpace"}));
        QVERIFY(QTest::qWaitFor([&] { return Text->text().isEmpty(); }, 10000));
        QCOMPARE(F.ListView1()->Count(), 30);
        QCOMPARE(F.ListView1()->SelectedCount(), 2); // Ctrl+A took no rows

        // A duration keeps the longest recording (slot 1's) alone.
        Fields[3]->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return Fields[3]->hasFocus(); }, 10000));
        const double Longest = (4 + 30 - 1) * 64 / 1000.0;
        QVERIFY(Xdo({"type", QString::number(Longest - 0.01, 'f', 2)}));
        QVERIFY(QTest::qWaitFor([&] { return F.ListView1()->Count() == 1; }, 10000));
        QVERIFY(ClearButtonOf(Fields[3])->isVisible());
        QVERIFY(Xdo({"key", "Escape"}));
        QVERIFY(QTest::qWaitFor([&] { return F.ListView1()->Count() == 30; }, 10000));
        QCOMPARE(F.ListView1()->SelectedCount(), 2); // slot 3's row was hidden and is selected again
        QVERIFY(F.ListView1()->IsSelected(0) && F.ListView1()->IsSelected(2));
        for (QLineEdit* Field : Fields) {
            QToolButton* Clear = ClearButtonOf(Field);
            QVERIFY2(QTest::qWaitFor(
                         [Clear] { return !Clear->isVisible() || Clear->property("opacity").toReal() == 0; }, 10000),
                     qPrintable(Field->placeholderText()));
        }

        // A half-typed date is marked, and mended it looks as before.
        From->setFocus();
        QVERIFY(QTest::qWaitFor([&] { return From->hasFocus(); }, 10000));
        const QColor Plain = From->palette().color(QPalette::Base);
        const int PixelSize = QFontInfo(From->font()).pixelSize();
        QVERIFY(Xdo({"type", "2016-1"}));
        QVERIFY(QTest::qWaitFor([&] { return From->text() == "2016-1"; }, 10000));
        QVERIFY(From->palette().color(QPalette::Base) != Plain);
        QVERIFY(Xdo({"key", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"}));
        QVERIFY(QTest::qWaitFor([&] { return From->text().isEmpty(); }, 10000));
        QCOMPARE(From->palette().color(QPalette::Base), Plain);
        QCOMPARE(QFontInfo(From->font()).pixelSize(), PixelSize);
        QCOMPARE(QFontInfo(From->font()).pixelSize(), QFontInfo(Fields[2]->font()).pixelSize());

        // Sorted by duration, the row of slot 1 goes to the end: it is shown.
        QVERIFY(ClickRow(F, 0));
        QVERIFY(QTest::qWaitFor([&] { return F.ListView1()->SelectedCount() == 1; }, 10000));
        QHeaderView* Header = F.ListView1()->ReportView()->horizontalHeader();
        const QPoint At = Header->viewport()->mapTo(
            &F, QPoint(Header->sectionViewportPosition(4) + Header->sectionSize(4) / 2, Header->height() / 2));
        QVERIFY(Xdo({"mousemove", "--window", Id, QString::number(At.x()), QString::number(At.y()), "click", "1"}));
        QVERIFY(QTest::qWaitFor([&] { return F.ListView1()->SortColumn() == 4; }, 10000));
        QCOMPARE(F.ListView1()->CurrentRow(), 29);
        QTableView* View = F.ListView1()->ReportView();
        QVERIFY(QTest::qWaitFor([&] { return View->viewport()->rect().contains(View->visualRect(IndexOfRow(F, 29))); },
                                10000));
    }

private:
    static QRect StoredPlacementIn(const std::string& Path, const std::string& Section) {
        TFastIniFile Ini(Path);
        Ini.Load();
        return QRect(static_cast<int>(Ini.ReadInteger(Section, "Left", -1)),
                     static_cast<int>(Ini.ReadInteger(Section, "Top", -1)),
                     static_cast<int>(Ini.ReadInteger(Section, "Width", -1)),
                     static_cast<int>(Ini.ReadInteger(Section, "Height", -1)));
    }
};

int main(int argc, char* argv[]) {
    TXSession X;
    Session = &X;
    QApplication App(argc, argv);
    TestRealWindow Test;
    return QTest::qExec(&Test, argc, argv);
}

#include "test_app_real_window.moc"
