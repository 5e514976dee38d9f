// Backup and restore of the card's file-system area (Ctrl+R, Ctrl+W): the
// questions, the image dialogs and the "Zrs" setting here, the copy in the core.
#include "app/Umain.h"

#include <QFile>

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

    TImageOutcome Outcome;
    {
        TWaitCursor Wait;
        Outcome = zorsd::WriteFileSystemImage(DrivePath, QFile::encodeName(Name).toStdString(),
                                              [this](const std::string& Line) { AddDebugLine(Line); });
    }
    ShowImageOutcome(this, Outcome);
}

} // namespace zorsd
