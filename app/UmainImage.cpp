// Backup and restore of the card's file-system area (Ctrl+R, Ctrl+W): the
// questions, the image dialogs and the "Zrs" setting here, the copy in the core.
#include "app/Umain.h"

#include <QEventLoop>
#include <QFile>
#include <QPointer>

#include <thread>

#include "app/Dialogs.h"
#include "app/JobProgress.h"
#include "app/WaitCursor.h"
#include "store/FsImage.h"
#include "support/Func.h"

namespace zorsd {

namespace {

const QString ZrsFilter = QStringLiteral("Файловая система ZOR (*.zrs)");

QString SettingText(const char* Key) {
    return SettingsFile ? QString::fromStdString(SettingsFile->ReadString("FormMainSd", Key, "")) : QString();
}

void StoreSettingText(const char* Key, const QString& Value) {
    if (SettingsFile) SettingsFile->WriteString("FormMainSd", Key, Value.toStdString());
}

} // namespace

// The hourglass covers the copy; the message that ends the command is shown
// with the normal cursor, as it waits for the user.
static void ShowImageOutcome(TFormMainSd* Window, const TImageOutcome& Outcome) {
    const QString Text = QString::fromStdString(Outcome.Text);
    const QString Caption = QFile::decodeName(QByteArray::fromStdString(Outcome.Caption));
    if (Outcome.Kind == TImageOutcome::Info)
        Window->Dialogs().ShowInfoMessage(Window, Text, Caption);
    else if (Outcome.Kind == TImageOutcome::Error)
        Window->Dialogs().ShowErrorMessage(Window, Text, Caption);
}

void TFormMainSd::ReadFileSystemImage() {
    if (!Dialogs().AskYesNo(this, QStringLiteral("Прочитать файловую систему с SD карты?"), QStringLiteral("Внимание")))
        return;
    QString Name = SettingText("Zrs");
    const TFileDialogOptions Options{QString(), ZrsFilter, QStringLiteral("zrs")};
    if (!Dialogs().SaveFile(this, Options, Name)) return;
    StoreSettingText("Zrs", Name);

    TImageOutcome Outcome;
    {
        TWaitCursor Wait;
        Outcome = zorsd::ReadFileSystemImage(DrivePath, QFile::encodeName(Name).toStdString(),
                                             [this](const std::string& Line) { AddDebugLine(Line); });
    }
    ShowImageOutcome(this, Outcome);
}

void TFormMainSd::WriteFileSystemImage() {
    // A save or archive of this card is under way: the card stays as it is
    // until it is done (its card lock would refuse the restore anyway).
    if (FJob && FJob->Running() && FJobCard == DrivePath) {
        const QString Busy =
            QStringLiteral("SD карта занята: с неё сохраняются записи. Повторите, когда сохранение закончится");
        AddDebugLine(Busy.toStdString());
        JobRunning();
        Dialogs().ShowErrorMessage(this, Busy, QStringLiteral("Ошибка"));
        return;
    }
    if (!Dialogs().AskYesNo(this, QStringLiteral("Записать файловую систему на SD карту?"), QStringLiteral("Внимание")))
        return;
    QString Name = SettingText("Zrs");
    // "сисьме" is the dialog's caption as the program has always shown it; keep it.
    const TFileDialogOptions Options{QStringLiteral("Файловая сисьме ZOR"), ZrsFilter, QStringLiteral("zrs")};
    if (!Dialogs().OpenFile(this, Options, Name)) return;
    StoreSettingText("Zrs", Name);

    // The exclusive open may wait for a password question (minutes): the copy
    // runs on a worker while the window keeps painting; its input waits, as
    // it always has during a restore, and closing waits for the end.
    TImageOutcome Outcome;
    {
        TWaitCursor Wait;
        const std::string Image = QFile::encodeName(Name).toStdString();
        const QPointer<TFormMainSd> Self(this);
        const TDebugLog Log = [Self](const std::string& Line) {
            QMetaObject::invokeMethod(
                Self, [Self, Line] { Self->AddDebugLine(Line); }, Qt::QueuedConnection);
        };
        QEventLoop Done;
        FCardWriting = true;
        std::thread Worker([&] {
            Outcome = zorsd::WriteFileSystemImage(DrivePath, Image, Log);
            QMetaObject::invokeMethod(&Done, "quit", Qt::QueuedConnection); // after the log lines
        });
        Done.exec(QEventLoop::ExcludeUserInputEvents);
        Worker.join();
        FCardWriting = false;
    }
    ShowImageOutcome(this, Outcome);
    if (FCloseWaiting)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
}

} // namespace zorsd
