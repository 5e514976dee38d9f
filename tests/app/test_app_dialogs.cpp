// The program's dialogs driven as a user would: keys sent to the focused
// control of the open modal window, clicks, the close button; answers,
// remembered sizes across runs, and the wait cursor.
#include <QApplication>
#include <QCursor>
#include <QFileDialog>
#include <QLabel>
#include <QDir>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "app/Dialogs.h"
#include "app/Messageform.h"
#include "app/UFAbout.h"
#include "app/Uinptext.h"
#include "app/WaitCursor.h"
#include "app/ok_dialog.h"
#include "support/Func.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;

namespace {

// What a step saw of the window it drove.
struct TSeen {
    // Set when the step ran at all; it stays false when no visible modal QDialog ever became
    // active, so a test checks it before trusting the other fields.
    bool Ran = false;
    bool ClosedByStep = false; // the window was gone once the step returned
    bool ExtraWindow = false;  // another modal window opened on top of it
    // Size of the dialog when it was first found visible, before the step resized or closed it, so
    // it is the size the code under test chose.
    QSize Size;
    // Frame geometry taken at the same moment, window frame included; the placement checks compare
    // it against the owner and the screen.
    QRect Frame;
};

// Runs Step on the modal window as soon as it is shown, inside its modal loop.
// A window the step failed to close is closed afterwards so the test ends.
std::shared_ptr<TSeen> WhenShown(std::function<void(QDialog*)> Step) {
    // Shared with the timer lambda so the results outlive both the timer and this call; the caller
    // reads them after the modal call returns.
    auto seen = std::make_shared<TSeen>();
    // No parent: the timer deletes itself with deleteLater once it has found the dialog.
    auto* timer = new QTimer;
    // Polled every millisecond because the step must start as soon as the call under test shows
    // its window, and that call blocks the test until the window closes.
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, [timer, seen, Step] {
        // A modal widget that is not a QDialog, or a dialog not yet visible, is passed over and
        // looked for again on the next tick.
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        // Stopped before the step because steps spin event loops (QTRY, processEvents, clicks),
        // and a timer still running would start the step a second time on the same dialog.
        timer->stop();
        timer->deleteLater();
        seen->Ran = true;
        // Read before Step, so resizes done by the step do not change what is recorded.
        seen->Size = dialog->size();
        seen->Frame = dialog->frameGeometry();
        // Anything opening on top of the dialog (an overwrite question...) is noted and closed.
        auto* guard = new QTimer;
        // The guard polls only while Step runs, and fires only when the step lets events through.
        guard->setInterval(1);
        QObject::connect(guard, &QTimer::timeout, [seen, dialog, guard] {
            QWidget* top = QApplication::activeModalWidget();
            // The dialog itself and hidden windows are ignored; any other visible modal window
            // counts as extra and is closed so the step can go on.
            if (top && top != dialog && top->isVisible()) {
                seen->ExtraWindow = true;
                top->close();
            }
        });
        guard->start();
        // A QPointer turns null if the dialog is deleted during the step, so the check below never
        // touches a freed dialog.
        QPointer<QDialog> alive = dialog;
        Step(dialog);
        // Stopped right after the step so windows opened later are not closed by it.
        guard->stop();
        guard->deleteLater();
        // Deleted or hidden both count as closed: either way the step itself left the modal call.
        seen->ClosedByStep = !alive || !alive->isVisible();
        // Rejecting a window the step left open ends its modal loop, so the call under test
        // returns and the test reaches its checks; a failed QVERIFY inside the step also ends up
        // here.
        if (!seen->ClosedByStep) alive->reject();
    });
    timer->start();
    return seen;
}

// The control a key goes to: the dialog's focused control, else the dialog.
QWidget* KeyTarget(QDialog* Dialog) { return Dialog->focusWidget() ? Dialog->focusWidget() : Dialog; }

// keyClick sends a press and a release to the focused control, as a keyboard would; the dialog's
// own default and escape handling then decide the result.
void Key(QDialog* Dialog, Qt::Key K) { QTest::keyClick(KeyTarget(Dialog), K); }

// User actions on a dialog, by name, for the data tables.
using TAction = std::function<void(QDialog*)>;
TAction Action(const QString& Name) {
    // Return and the keypad's Enter are different keys in Qt, so both are tried.
    if (Name == "Enter") return [](QDialog* d) { Key(d, Qt::Key_Return); };
    if (Name == "KeypadEnter") return [](QDialog* d) { Key(d, Qt::Key_Enter); };
    if (Name == "Esc") return [](QDialog* d) { Key(d, Qt::Key_Escape); };
    // close() takes the same path as the title bar's close button: a close event the dialog may
    // handle.
    if (Name == "CloseButton") return [](QDialog* d) { d->close(); };
    if (Name == "Tab+Enter")
        return [](QDialog* d) {
            // Tab moves focus to the next control first, so Return activates that control instead
            // of the default one; the yes/no table expects this to answer no.
            Key(d, Qt::Key_Tab);
            Key(d, Qt::Key_Return);
        };
    // "click:<objectName>" clicks that button.
    if (Name.startsWith("click:")) {
        // The prefix is six characters, so "click:sBitBtn" gives the object name "sBitBtn".
        const QString button = Name.mid(6);
        return [button](QDialog* d) {
            auto* b = d->findChild<QPushButton*>(button);
            // A missing button fails the test here; the lambda returns and WhenShown rejects the
            // window.
            QVERIFY2(b, qPrintable("no button " + button));
            QTest::mouseClick(b, Qt::LeftButton);
        };
    }
    // Unknown names do nothing, so the window stays open, ClosedByStep comes out false and
    // WhenShown rejects it.
    return [](QDialog*) {};
}

// Removes zero-width spaces (U+200B) the panel text may hold, so it compares equal to the text
// passed in.
QString Plain(QString Text) { return Text.remove(QChar(0x200B)); }

struct TSettingsRun {
    // A settings store in a temporary work folder; a second run on the same
    // folder sees what the first wrote.
    explicit TSettingsRun(const std::string& Folder) {
        // The folder is set before opening so the store lands in it; the tests later read
        // ZorSD.ini from that same folder.
        WorkFolder = Folder;
        OpenSettings("ZorSD.ini");
    }
    ~TSettingsRun() {
        // The tests read ZorSD.ini only after this destructor has closed the store; WorkFolder is
        // cleared so the next test starts without one.
        CloseSettings();
        WorkFolder.clear();
    }
};

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function and every data row, so each row gets a fresh,
    // shown owner at a known place and size.
    void init() {
        Owner = new QWidget;
        // The fixed geometry gives the centring checks a known owner frame.
        Owner->setGeometry(200, 150, 900, 700);
        Owner->show();
    }
    void cleanup() {
        // Deleted after each row so no window from one row stays open into the next.
        delete Owner;
        Owner = nullptr;
    }

    void messageFormClosesOnEveryWay_data();
    void messageFormClosesOnEveryWay();
    void askYesNoAnswers_data();
    void askYesNoAnswers();
    void askTextAnswers_data();
    void askTextAnswers();
    void aboutBoxCloses_data();
    void aboutBoxCloses();
    void messageAndQuestionRememberTheirSize_data();
    void messageAndQuestionRememberTheirSize();
    void rememberedSizeLargerThanTheScreenStaysInReach_data();
    void rememberedSizeLargerThanTheScreenStaysInReach();
    void placementOffEveryScreenIsNotStored_data();
    void placementOffEveryScreenIsNotStored();
    void textInputKeepsNoPlacement();
    void nestedWaitCursorsRestoreInReverse();
    void saveFileDialog();
    void openFileDialogWantsAnExistingFile();
    void chooseFolderDialog();
    void chooseFolderTakesTheTypedFolder();

private:
    // Passed as owner to every dialog under test; the centring checks compare against its frame.
    QWidget* Owner = nullptr;
};

void TestDialogs::messageFormClosesOnEveryWay_data() {
    QTest::addColumn<bool>("isError");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("buttonText");
    // Each of the five ways is tried on both kinds of message, ten rows in all; "click:sBitBtn"
    // clicks the form's own button.
    for (const char* action : {"Enter", "KeypadEnter", "Esc", "CloseButton", "click:sBitBtn"}) {
        // The expected button text is compared exactly, leading spaces included.
        QTest::addRow("info %s", action) << false << action << QString::fromUtf8("  ОK");
        QTest::addRow("error %s", action) << true << action << QString::fromUtf8("  Закрыть");
    }
}

void TestDialogs::messageFormClosesOnEveryWay() {
    QFETCH(bool, isError);
    QFETCH(QString, action);
    QFETCH(QString, buttonText);
    QString text, caption, shownButton;
    // Whether the MessageForm global pointed at this form while it was shown; afterwards it must
    // be null again.
    bool globalWhileShown = false;
    const QString longText = QString::fromUtf8("Не удалось открыть файл /home/user/Документы/карта/образ.zrs");
    auto seen = WhenShown([&](QDialog* d) {
        auto* form = qobject_cast<TMessageForm*>(d);
        QVERIFY(form);
        globalWhileShown = MessageForm == form;
        // Plain strips zero-width spaces before the comparison with longText.
        text = Plain(form->Panel1->text());
        caption = form->windowTitle();
        shownButton = form->sBitBtn->text();
        Action(action)(d);
    });
    // Both calls block in the form's modal loop, where the step runs and must close it; for an
    // info message the third argument becomes the window title, as the caption check expects.
    if (isError)
        ShowErrorMessage(Owner, longText, QString::fromUtf8("Ошибка"));
    else
        ShowInfoMessage(Owner, longText, QString::fromUtf8("/tmp/образ.zrs"));
    QVERIFY(seen->Ran);
    QVERIFY(seen->ClosedByStep);
    QVERIFY(globalWhileShown);
    // The global is cleared when the form closes, whichever of the five ways closed it.
    QCOMPARE(MessageForm, nullptr);
    QCOMPARE(text, longText);
    QCOMPARE(caption, isError ? QString::fromUtf8("Ошибка") : QString::fromUtf8("/tmp/образ.zrs"));
    QCOMPARE(shownButton, buttonText);
    QCOMPARE(seen->Size, QSize(710, 399)); // no settings open: the design size
}

void TestDialogs::askYesNoAnswers_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");
    // Enter with nothing pressed before answers yes, so yes is the default button.
    QTest::newRow("Enter right away") << "Enter" << true;
    QTest::newRow("Да") << "click:sBitBtnOk" << true;
    QTest::newRow("Нет") << "click:sBitBtnCancel" << false;
    QTest::newRow("Esc") << "Esc" << false;
    QTest::newRow("close button") << "CloseButton" << false;
    // Tab moves from yes to no, and Return then answers no.
    QTest::newRow("Tab to Нет, Enter") << "Tab+Enter" << false;
}

void TestDialogs::askYesNoAnswers() {
    QFETCH(QString, action);
    QFETCH(bool, answer);
    bool globalWhileShown = false;
    QString question;
    auto seen = WhenShown([&](QDialog* d) {
        // FOkDialog must hold this dialog while it is open and be null again after AskYesNo
        // returns.
        globalWhileShown = FOkDialog == d;
        question = qobject_cast<TFOkDialog*>(d)->sPanel1->text();
        Action(action)(d);
    });
    // AskYesNo returns only after the step has closed the window, so result holds the answer the
    // step gave.
    const bool result = AskYesNo(Owner, QString::fromUtf8("Записать образ на карту?"), QString::fromUtf8("Внимание"));
    QVERIFY(seen->Ran);
    QVERIFY(seen->ClosedByStep);
    QCOMPARE(result, answer);
    QVERIFY(globalWhileShown);
    QCOMPARE(FOkDialog, nullptr);
    QCOMPARE(question, QString::fromUtf8("Записать образ на карту?"));
    // The design size, since no settings store is open in this test.
    QCOMPARE(seen->Size, QSize(475, 198));
}

void TestDialogs::askTextAnswers_data() {
    QTest::addColumn<QString>("typed");   // typed over the selected "0"; empty: nothing typed
    QTest::addColumn<bool>("clearFirst"); // empty the edit before typing
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("value"); // the caller's text afterwards
    // Rows ending on Enter or the button give what the edit holds; rows ending on Esc or close
    // keep the caller's "0" whatever was typed.
    QTest::newRow("Enter keeps the proposal") << "" << false << "Enter" << true << "0";
    // "4688" typed over the selected "0" gives "4688", not "04688", so the proposal must come
    // selected.
    QTest::newRow("typing replaces the selection") << "4688" << false << "Enter" << true << "4688";
    QTest::newRow("button confirms") << "12" << false << "click:sBitBtn" << true << "12";
    QTest::newRow("keypad Enter confirms") << "7" << false << "KeypadEnter" << true << "7";
    // Delete on the selected "0" empties the edit, and confirming an empty edit gives the caller
    // an empty string, not the old "0".
    QTest::newRow("empty edit confirmed") << "" << true << "Enter" << true << "";
    QTest::newRow("Esc after editing") << "999" << false << "Esc" << false << "0";
    QTest::newRow("close button after editing") << "999" << false << "CloseButton" << false << "0";
    QTest::newRow("Esc on an emptied edit") << "" << true << "Esc" << false << "0";
}

void TestDialogs::askTextAnswers() {
    QFETCH(QString, typed);
    QFETCH(bool, clearFirst);
    QFETCH(QString, action);
    QFETCH(bool, answer);
    QFETCH(QString, value);
    bool globalWhileShown = false, editHadFocus = false;
    QString prompt;
    auto seen = WhenShown([&](QDialog* d) {
        auto* form = qobject_cast<TFormInpText*>(d);
        globalWhileShown = FormInpText == form;
        // Checked before any key is sent: keys go to the focused control, so typed text reaches
        // the edit only if it has focus.
        editHadFocus = d->focusWidget() == form->Edit1;
        prompt = form->Label1->text();
        // Delete goes straight to Edit1 and removes the "0" only because it is selected.
        if (clearFirst) QTest::keyClick(form->Edit1, Qt::Key_Delete);
        // Typing goes through KeyTarget, as a user's keys would.
        if (!typed.isEmpty()) QTest::keyClicks(KeyTarget(d), typed);
        Action(action)(d);
    });
    // The proposal shown in the edit; the table expects it unchanged whenever the answer is no.
    QString text = "0";
    const bool result = AskText(Owner, QString::fromUtf8("Чтение сектора"), QString::fromUtf8("Номер сектора:"), text);
    QVERIFY(seen->Ran);
    QVERIFY(seen->ClosedByStep);
    QCOMPARE(result, answer);
    QCOMPARE(text, value);
    QVERIFY(globalWhileShown);
    QVERIFY(editHadFocus);
    QCOMPARE(FormInpText, nullptr);
    QCOMPARE(prompt, QString::fromUtf8("Номер сектора:"));
    QCOMPARE(seen->Size, QSize(447, 221));
}

void TestDialogs::aboutBoxCloses_data() {
    QTest::addColumn<QString>("action");
    // "OK" clicks the about box's button named sButton1; the other rows use keys or the close
    // path.
    QTest::newRow("OK") << "click:sButton1";
    QTest::newRow("Enter") << "Enter";
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("close button") << "CloseButton";
}

void TestDialogs::aboutBoxCloses() {
    QFETCH(QString, action);
    QStringList texts;
    bool globalWhileShown = false;
    auto seen = WhenShown([&](QDialog* d) {
        globalWhileShown = FormAboutBox == d;
        // The three labels hold the version and description lines compared below.
        for (const char* name : {"sLabel3", "sLabel4", "sLabel5"}) texts << d->findChild<QLabel*>(name)->text();
        Action(action)(d);
    });
    // ShowAbout blocks until the step has closed the box.
    RealDialogs().ShowAbout(Owner);
    QVERIFY(seen->Ran);
    QVERIFY(seen->ClosedByStep);
    QVERIFY(globalWhileShown);
    QCOMPARE(FormAboutBox, nullptr);
    QCOMPARE(texts,
             QStringList({QString::fromUtf8("Версия программы:  1.1"), QString::fromUtf8("Программа для работы с SDHC"),
                          QString::fromUtf8(" картой ZOR через кардридер")}));
    QCOMPARE(seen->Size, QSize(357, 274));
}

void TestDialogs::messageAndQuestionRememberTheirSize_data() {
    QTest::addColumn<QString>("form");
    QTest::addColumn<QSize>("designSize");
    // The same design sizes the single-dialog tests expect.
    QTest::newRow("message") << "MessageForm" << QSize(710, 399);
    QTest::newRow("question") << "FOkDialog" << QSize(475, 198);
}

void TestDialogs::messageAndQuestionRememberTheirSize() {
    QFETCH(QString, form);
    QFETCH(QSize, designSize);
    // One lambda opens either form, so the same steps run for both rows.
    const auto show = [&] {
        if (form == "MessageForm")
            ShowInfoMessage(Owner, "text", "caption");
        else
            AskYesNo(Owner, "text", "caption");
    };
    testkit::TempDir dir;
    QSize outer;
    {
        TSettingsRun run(dir.Path());
        auto first = WhenShown([&outer](QDialog* d) {
            d->resize(640, 480); // the user drags the frame
            // Outer size, window frame included, which is what the file is expected to hold.
            outer = d->frameGeometry().size();
            // Closed with Esc; the size given above must then come back in the next show of this
            // run and be in the file afterwards.
            Key(d, Qt::Key_Escape);
        });
        show();
        // With no placement stored yet, the first show uses the design size.
        QCOMPARE(first->Size, designSize);
        // Later in the same run the window opens at the size it was given.
        auto second = WhenShown([](QDialog* d) { Key(d, Qt::Key_Escape); });
        show();
        // Inner size, frame excluded, since Size is taken from dialog->size().
        QCOMPARE(second->Size, QSize(640, 480));
    }
    // Read only after the run's store has been closed at the end of the block.
    const std::string ini = testkit::ReadWholeFile(dir.File("ZorSD.ini"));
    // The form's section must come first with Left as its first key, lines ending in CR LF.
    QVERIFY2(ini.find("[" + form.toStdString() + "]\r\nLeft=") == 0, ini.c_str());
    // Stored as the outer size, frame included.
    QVERIFY2(ini.find("Width=" + std::to_string(outer.width()) + "\r\nHeight=" + std::to_string(outer.height()) +
                      "\r\n") != std::string::npos,
             ini.c_str());
    {
        // The next run: the stored size comes back, and the window is centred
        // over its owner whatever position was stored.
        TSettingsRun run(dir.Path());
        // A Left far off every screen; the check below shows the stored position is not used, only
        // the size.
        SettingsFile->WriteInteger(form.toStdString(), "Left", -3000);
        auto next = WhenShown([](QDialog* d) { d->close(); });
        show();
        QCOMPARE(next->Size, QSize(640, 480));
        // The centre of the dialog frame equals the centre of the owner frame, whatever Left
        // holds.
        QCOMPARE(next->Frame.center(), Owner->frameGeometry().center());
    }
}

void TestDialogs::rememberedSizeLargerThanTheScreenStaysInReach_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("message") << "MessageForm";
    QTest::newRow("question") << "FOkDialog";
}

// A size stored on a larger screen is applied as stored (the settings say what
// the user last gave the window); centring over the owner keeps its top left
// corner, caption and close button on this screen.
void TestDialogs::rememberedSizeLargerThanTheScreenStaysInReach() {
    QFETCH(QString, form);
    // The owner screen's available geometry, without areas a panel may reserve.
    const QRect desk = Owner->screen()->availableGeometry();
    // The owner at the screen's top left, as the main window starts.
    Owner->setGeometry(desk.left() + 20, desk.top() + 30, desk.width() / 2, desk.height() / 2);
    testkit::TempDir dir;
    TSettingsRun run(dir.Path());
    const std::string section = form.toStdString();
    // Each stored value lies past the screen: the placement 500 left of it and 70 above, the size
    // 600 wider and 400 taller.
    SettingsFile->WriteInteger(section, "Left", desk.left() - 500);
    SettingsFile->WriteInteger(section, "Top", desk.top() - 70);
    SettingsFile->WriteInteger(section, "Width", desk.width() + 600);
    SettingsFile->WriteInteger(section, "Height", desk.height() + 400);
    auto seen = WhenShown([](QDialog* d) { d->close(); });
    if (form == "MessageForm")
        ShowInfoMessage(Owner, "text", "caption");
    else
        AskYesNo(Owner, "text", "caption");
    QVERIFY(seen->Ran);
    // The stored size is kept as stored, frame included, although larger than the screen.
    QCOMPARE(seen->Frame.size(), QSize(desk.width() + 600, desk.height() + 400));
    // Only the top left corner must lie on the screen; on failure the message gives frame position
    // and size against the screen size.
    QVERIFY2(desk.contains(seen->Frame.topLeft()), qPrintable(QString("%1,%2 %3x%4 on %5x%6")
                                                                  .arg(seen->Frame.x())
                                                                  .arg(seen->Frame.y())
                                                                  .arg(seen->Frame.width())
                                                                  .arg(seen->Frame.height())
                                                                  .arg(desk.width())
                                                                  .arg(desk.height())));
}

void TestDialogs::placementOffEveryScreenIsNotStored_data() {
    QTest::addColumn<QString>("form");
    QTest::newRow("message") << "MessageForm";
    QTest::newRow("question") << "FOkDialog";
}

// A stored placement is applied as stored in every later run, so a window
// closed off every screen leaves the stored one as it was.
void TestDialogs::placementOffEveryScreenIsNotStored() {
    QFETCH(QString, form);
    testkit::TempDir dir;
    TSettingsRun run(dir.Path());
    const std::string section = form.toStdString();
    // A stored placement within reach, to see whether the close below overwrites it.
    const QRect stored(10, 20, 600, 400);
    SettingsFile->WriteInteger(section, "Left", stored.x());
    SettingsFile->WriteInteger(section, "Top", stored.y());
    SettingsFile->WriteInteger(section, "Width", stored.width());
    SettingsFile->WriteInteger(section, "Height", stored.height());
    auto seen = WhenShown([](QDialog* d) {
        // Resized and moved far off every screen before closing, so a write of either would change
        // the stored values.
        d->resize(500, 300);
        d->move(-5000, -5000);
        Key(d, Qt::Key_Escape);
    });
    if (form == "MessageForm")
        ShowInfoMessage(Owner, "text", "caption");
    else
        AskYesNo(Owner, "text", "caption");
    QVERIFY(seen->ClosedByStep);
    // Read with a default of 0, so a missing key also fails the comparison.
    const QRect now(static_cast<int>(SettingsFile->ReadInteger(section, "Left", 0)),
                    static_cast<int>(SettingsFile->ReadInteger(section, "Top", 0)),
                    static_cast<int>(SettingsFile->ReadInteger(section, "Width", 0)),
                    static_cast<int>(SettingsFile->ReadInteger(section, "Height", 0)));
    QCOMPARE(now, stored);
}

void TestDialogs::textInputKeepsNoPlacement() {
    testkit::TempDir dir;
    {
        TSettingsRun run(dir.Path());
        // A resize that would show in the second show if the text input stored its size.
        auto first = WhenShown([](QDialog* d) {
            d->resize(600, 400);
            Key(d, Qt::Key_Return);
        });
        QString value = "0";
        AskText(Owner, "c", "p", value);
        auto second = WhenShown([](QDialog* d) { Key(d, Qt::Key_Return); });
        AskText(Owner, "c", "p", value);
        // The second show is back at the design size 447x221 despite the resize in the first.
        QCOMPARE(second->Size, QSize(447, 221));
        // Nothing was written to the store during the run.
        QVERIFY(!SettingsFile->Modified);
    }
    // After the run closes, ZorSD.ini reads back as an empty string.
    QCOMPARE(testkit::ReadWholeFile(dir.File("ZorSD.ini")), std::string());
}

void TestDialogs::nestedWaitCursorsRestoreInReverse() {
    // No override cursor at the start, so the last check can tell every push was popped.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Pushed first so the checks see TWaitCursor return to it instead of to no override.
    QGuiApplication::setOverrideCursor(QCursor(Qt::PointingHandCursor)); // the cursor before
    {
        TWaitCursor outer;
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            TWaitCursor inner;
            QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        }
        QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor); // the inner one restored the hourglass
    }
    // After both scopes end, the cursor set before them is back, so each TWaitCursor undid only
    // its own push.
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::PointingHandCursor);
    // Pops the pointing hand pushed at the start, leaving no override for later tests.
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void TestDialogs::saveFileDialog() {
    testkit::TempDir dir;
    testkit::WriteWholeFile(dir.File("existing.zrs"), "old");
    // An empty title, the ZOR filter, and "zrs" as the suffix added to a bare name.
    const TFileDialogOptions options{"", QString::fromUtf8("Файловая система ZOR (*.zrs)"), "zrs"};
    struct Case {
        const char* Typed;
        const char* Expected;
    };
    // The default suffix completes a bare name; an existing file is taken
    // without an overwrite question.
    for (const Case c : {Case{"card", "card.zrs"}, Case{"existing.zrs", "existing.zrs"}}) {
        // A proposed name the step overrides by typing.
        QString name = QString::fromStdString(dir.File("proposed.zrs"));
        QString filter;
        auto seen = WhenShown([&](QDialog* d) {
            auto* fd = qobject_cast<QFileDialog*>(d);
            QVERIFY(fd);
            QCOMPARE(fd->acceptMode(), QFileDialog::AcceptSave);
            // The filter shown when the dialog opened, compared with options.Filter afterwards.
            filter = fd->selectedNameFilter();
            // The user types the name into the file name field and presses Enter.
            auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
            // The step relies on the dialog being Qt's widget-based QFileDialog, whose name field
            // is the child named fileNameEdit.
            QVERIFY(edit);
            // A full path into the temp folder, so the result does not depend on the folder the
            // dialog shows.
            edit->setText(QString::fromStdString(dir.File(c.Typed)));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QVERIFY(RealDialogs().SaveFile(Owner, options, name));
        QVERIFY(seen->ClosedByStep);
        // The guard in WhenShown would have noted and closed an overwrite question, so this proves
        // none appeared.
        QVERIFY(!seen->ExtraWindow);
        // "card" becomes card.zrs; "existing.zrs" stays as typed.
        QCOMPARE(name, QString::fromStdString(dir.File(c.Expected)));
        QCOMPARE(filter, options.Filter);
    }
    QString name = "unchanged";
    // Cancelled with Esc: SaveFile returns false and leaves name as it was.
    auto seen = WhenShown([](QDialog* d) { Key(d, Qt::Key_Escape); });
    QVERIFY(!RealDialogs().SaveFile(Owner, options, name));
    QCOMPARE(name, QString("unchanged"));
}

void TestDialogs::openFileDialogWantsAnExistingFile() {
    testkit::TempDir dir;
    testkit::WriteWholeFile(dir.File("card.zrs"), "image");
    const TFileDialogOptions options{QString::fromUtf8("Файловая система ZOR"),
                                     QString::fromUtf8("Файловая система ZOR (*.zrs)"), "zrs"};
    // Preset to a missing file; after the call it must name card.zrs.
    QString name = QString::fromStdString(dir.File("missing.zrs"));
    bool stayedOpenOnMissing = false;
    QString title;
    auto seen = WhenShown([&](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        QVERIFY(fd);
        title = fd->windowTitle();
        // A name that does not exist is selected and then accepted.
        fd->selectFile(QString::fromStdString(dir.File("missing.zrs")));
        // The call goes through QDialog's public accept; being virtual, it still runs
        // QFileDialog's own handling of the selection.
        static_cast<QDialog*>(fd)->accept(); // as the dialog's accept button does
        // Still visible means the accept was refused for the missing name.
        stayedOpenOnMissing = fd->isVisible();
        fd->selectFile(QString::fromStdString(dir.File("card.zrs")));
        // Accepting an existing file closes the dialog, so ClosedByStep comes out true.
        static_cast<QDialog*>(fd)->accept(); // as the dialog's accept button does
    });
    QVERIFY(RealDialogs().OpenFile(Owner, options, name));
    QVERIFY(stayedOpenOnMissing);
    QVERIFY(seen->ClosedByStep);
    // The window title comes from options.Title.
    QCOMPARE(title, options.Title);
    QCOMPARE(name, QString::fromStdString(dir.File("card.zrs")));
}

void TestDialogs::chooseFolderDialog() {
    testkit::TempDir dir;
    // The path with its last character, the trailing separator, dropped, to match absolutePath,
    // which ends without one.
    const QString start = QString::fromStdString(dir.Path()).chopped(1);
    QString folder = start;
    QString shownAt;
    auto seen = WhenShown([&](QDialog* d) {
        auto* fd = qobject_cast<QFileDialog*>(d);
        QVERIFY(fd);
        // The folder the dialog opened on, read before accepting.
        shownAt = fd->directory().absolutePath();
        static_cast<QDialog*>(fd)->accept(); // as the dialog's accept button does
    });
    QVERIFY(RealDialogs().ChooseFolder(Owner, "caption", folder));
    QCOMPARE(shownAt, start);
    QCOMPARE(folder, start);
    // A new step for the second call; reject answers no and ChooseFolder leaves folder as set.
    seen = WhenShown([](QDialog* d) { d->reject(); });
    folder = "kept";
    QVERIFY(!RealDialogs().ChooseFolder(Owner, "caption", folder));
    QCOMPARE(folder, QString("kept"));
}

// A folder typed in full and confirmed with Enter is the one chosen, not the
// folder the dialog was showing (the toolkit lists both).
void TestDialogs::chooseFolderTakesTheTypedFolder() {
    testkit::TempDir dir;
    const QString start = QString::fromStdString(dir.Path()).chopped(1);
    // The folder to type; "other" is made too, so the start folder lists two entries.
    const QString typed = start + "/out";
    QVERIFY(QDir().mkpath(typed));
    QVERIFY(QDir().mkpath(start + "/other"));
    QString folder = start;
    auto seen = WhenShown([&](QDialog* d) {
        auto* edit = d->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(edit);
        // Typed one letter at a time, as slowly as a person: the dialog has
        // listed the starting folder before the last name is typed. The
        // completion list under the field holds the focus meanwhile.
        auto* model = d->findChild<QFileSystemModel*>();
        QVERIFY(model);
        // Each prefix of the full path, from one character to the whole, so the dialog follows
        // every change as it would with typing.
        for (qsizetype n = 1; n <= typed.size(); ++n) {
            // Focus is cleared before each change; with the completion list holding focus
            // meanwhile, Return below is sent straight to the edit.
            edit->clearFocus();
            edit->setText(typed.left(n));
            // When the text is start plus "/", e.g. at n = 13 for a start of 12 characters, the
            // test waits until the model lists both out and other under the start folder.
            if (n == start.size() + 1) {
                const QModelIndex listed = model->index(start);
                // QTRY_VERIFY retries with events flowing; on timeout the step returns early and
                // WhenShown rejects the window.
                QTRY_VERIFY(model->rowCount(listed) == 2);
            }
            // Lets the dialog and its completer react to each new prefix before the next.
            QCoreApplication::processEvents();
        }
        QTest::keyClick(edit, Qt::Key_Return);
    });
    QVERIFY(RealDialogs().ChooseFolder(Owner, "caption", folder));
    QVERIFY(seen->ClosedByStep);
    // The typed folder comes back, not the start folder the dialog was showing.
    QCOMPARE(folder, typed);
}

QTEST_MAIN(TestDialogs)
#include "test_app_dialogs.moc"
