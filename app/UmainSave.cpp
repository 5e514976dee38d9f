// Saving recordings as WAV files: one selected row under a name the user
// picks, any other number of rows into a chosen folder under their save names.
#include "app/Umain.h"

#include <QFile>

#include "app/Dialogs.h"
#include "app/RecordList.h"
#include "archive/SaveRecordings.h"
#include "audio/Extract.h"
#include "support/File.h"
#include "support/Func.h"

namespace zorsd {

void TFormMainSd::BitBtnSaveClick() {
    const std::string RecordWav = WorkFolder + "record.wav";
    // The copy of "record.wav"; a target that is the card, the settings file
    // or a work file is refused, and a failed copy reported, with the reason
    // in the log and a message.
    auto SaveTo = [this](const std::string& Target) {
        std::string Failure;
        SaveRecordWavReporting(
            DrivePath, WorkFolder, Target, [this](const std::string& Line) { AddDebugLine(Line); }, Failure);
        if (!Failure.empty())
            Dialogs().ShowErrorMessage(this, QString::fromStdString(Failure), QStringLiteral("Ошибка"));
    };
    const int Selected = FListView1->SelectedCount();

    if (Selected == 1) {
        if (!PrepareCurrentRecord()) return;
        if (!FileExists(RecordWav)) return;
        QString Name = QFile::decodeName(QByteArray::fromStdString(SaveFileName));
        const TFileDialogOptions Options{QString(), QStringLiteral("Wave files (*.wav)"), QStringLiteral("wav")};
        if (!Dialogs().SaveFile(this, Options, Name)) return;
        SaveTo(QFile::encodeName(Name).toStdString());
        return;
    }

    if (JobRunning()) return;
    // Every row selected while the scan still adds rows (Ctrl+A) means the
    // card's recordings, which the list does not hold yet.
    if (ScanRunning() && Selected == FListView1->Count()) {
        Dialogs().ShowInfoMessage(this, ScanNotDoneText(), QStringLiteral("Сохранение записей"));
        return;
    }
    if (WorkFolder.empty()) {
        Dialogs().ShowErrorMessage(this, QString::fromUtf8(NoWorkFolderText), QStringLiteral("Ошибка"));
        return;
    }
    const std::string Section = "FormMainSd";
    QString Folder = SettingsFile ? QString::fromStdString(SettingsFile->ReadString(Section, "Path", "")) : QString();
    const QString Caption = QStringLiteral("Выбор папки для сохранения %1 файлов").arg(Selected);
    if (!Dialogs().ChooseFolder(this, Caption, Folder)) return;
    if (SettingsFile) SettingsFile->WriteString(Section, "Path", Folder.toStdString());

    // The rows are saved on a worker with the progress form; the window stays
    // usable (play another row, scroll) and its work files stay the player's.
    const TSaveRecordingsRequest Request{DrivePath, QFile::encodeName(Folder).toStdString(), WorkFolder,
                                         FormatSettings};
    std::vector<TRecordRow> Rows;
    for (int Row = 0; Row < FListView1->Count(); ++Row)
        if (FListView1->IsSelected(Row)) Rows.push_back(FListView1->RecordRow(Row));
    if (Rows.empty()) return;
    auto Result = std::make_shared<TSaveRecordingsResult>();
    StartJob(
        QStringLiteral("Сохранение записей"),
        [Request, Rows, Result](const TDebugLog& Log, const TArchiveProgressFn& Progress,
                                const std::atomic<bool>& Cancel) {
            *Result = SaveRecordings(Request, Rows, Log, Progress, Cancel);
        },
        [this, Result, Total = Rows.size()] {
            // A cancel is said in the window too, with what was saved up to it.
            const std::string Cancelled = "Сохранение прервано: сохранено файлов " + std::to_string(Result->Saved) +
                                          " из " + std::to_string(Total);
            if (Result->Cancelled) AddDebugLine(Cancelled);
            if (Result->AllSaved()) return;
            if (Result->Cancelled && Result->Failures.empty()) {
                Dialogs().ShowInfoMessage(this, QString::fromStdString(Cancelled),
                                          QStringLiteral("Сохранение записей"));
                return;
            }
            // The count first, then each recording not saved and why: all of
            // them in the log, the first few in the message.
            AddDebugLine(SaveSummaryText(*Result));
            for (const std::string& Line : Result->Failures) AddDebugLine(Line);
            std::vector<std::string> Reasons = Result->Failures;
            if (Result->NoWorkFolder) Reasons.push_back("не удалось создать рабочую папку");
            Dialogs().ShowErrorMessage(this, QString::fromStdString(SaveSummaryText(*Result)) + LinesText(Reasons, 10),
                                       QStringLiteral("Ошибка"));
        });
}

} // namespace zorsd
