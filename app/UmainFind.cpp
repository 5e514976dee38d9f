// Finding a call and keeping the card: the filter bar and the card archive.
// The archive runs off the window thread; the window stays usable (play
// another recording, scroll) and the progress form can cancel it.
#include "app/Umain.h"

#include <QDate>
#include <QFile>
#include <QPointer>

#include <memory>

#include "app/Dialogs.h"
#include "app/FilterBar.h"
#include "app/JobProgress.h"
#include "app/MainMenus.h"
#include "app/RecordList.h"
#include "archive/CardArchive.h"
#include "support/Func.h"

namespace zorsd {

// Shows the filter bar and puts the typing focus in its text field, so the user can type at once.
void TFormMainSd::mFilterClick() {
    FFilterBar->show();
    FFilterBar->FocusText();
}

// Starts the whole-card archive as a progress-form job. It does nothing with no card chosen; if a
// job already runs, JobRunning brings that job's form to the front instead.
void TFormMainSd::mArchiveClick() {
    if (DrivePath.empty() || JobRunning()) return;
    // The archive is the whole card: a list still being read is not.
    if (ScanRunning()) {
        // The list is the whole card only once its scan has ended, so the command waits and says
        // why.
        Dialogs().ShowInfoMessage(this, ScanNotDoneText(), QStringLiteral("Архив карты"));
        return;
    }
    // The archive folder is remembered in the settings under this section; with no settings file
    // the dialog starts from an empty folder.
    const std::string Section = "FormMainSd";
    QString Folder =
        SettingsFile ? QString::fromStdString(SettingsFile->ReadString(Section, "ArchivePath", "")) : QString();
    // A cancelled folder dialog ends the command before anything is stored or started.
    if (!Dialogs().ChooseFolder(this, QStringLiteral("Выбор папки для архива карты"), Folder)) return;
    if (SettingsFile) SettingsFile->WriteString(Section, "ArchivePath", Folder.toStdString());

    // The request is built on the window thread: the card path, its archive name, the folder in
    // the file-system encoding, and today's date in year-month-day form.
    const TArchiveRequest Request{DrivePath, ArchiveCardName(DrivePath), QFile::encodeName(Folder).toStdString(),
                                  QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString(),
                                  FormatSettings};
    // The rows and the scan's end are copied into the work closure, so the worker reads no widget
    // while the window stays usable.
    const std::vector<TRecordRow> Rows = FListView1->AllRows();
    // The worker fills Result, and the Done closure, run on the window thread after the work
    // returns, reads it.
    auto Result = std::make_shared<TArchiveResult>();
    StartJob(
        QStringLiteral("Архив карты"),
        [Request, Rows, Scan = FListScanEnd, Result](const TDebugLog& Log, const TArchiveProgressFn& Progress,
                                                     const std::atomic<bool>& Cancel) {
            *Result = ArchiveCard(Request, Rows, Scan, Log, Progress, Cancel);
        },
        [this, Result] {
            // Exactly one message is chosen, in this order: card busy, archive folder not made
            // (Folder empty), complete, cancelled, or else incomplete.
            const QString Where = QFile::decodeName(QByteArray::fromStdString(Result->Folder));
            if (Result->CardBusy)
                Dialogs().ShowErrorMessage(this, QString::fromStdString(Result->FolderError), QStringLiteral("Ошибка"));
            else if (Result->Folder.empty())
                Dialogs().ShowErrorMessage(this,
                                           QStringLiteral("Не удалось создать папку архива: ") +
                                               QString::fromStdString(Result->FolderError),
                                           QStringLiteral("Ошибка"));
            else if (Result->Complete())
                Dialogs().ShowInfoMessage(this, QStringLiteral("Архив карты сохранён в папку ") + Where,
                                          QStringLiteral("Архив карты"));
            else if (Result->Cancelled)
                Dialogs().ShowErrorMessage(this,
                                           QStringLiteral("Архив карты прерван, сохранено то, что успело: ") + Where,
                                           QStringLiteral("Ошибка"));
            else {
                // Each reason in a line: slots never examined, card.zrs, a recording, an index file.
                for (const std::string& Line : Result->Shortcomings()) AddDebugLine(Line);
                // Only the first 10 reasons are shown. With 14 reasons, 10 lines appear, then "и
                // ещё 4"; all of them are already in the debug log.
                Dialogs().ShowErrorMessage(this,
                                           QStringLiteral("Архив карты неполный (ошибки в index.csv): ") + Where +
                                               LinesText(Result->Shortcomings(), 10),
                                           QStringLiteral("Ошибка"));
            }
        });
}

} // namespace zorsd
