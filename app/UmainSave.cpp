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
            if (Result->Cancelled)
                AddDebugLine("Сохранение прервано: сохранено файлов " + std::to_string(Result->Saved) + " из " +
                             std::to_string(Total));
            if (Result->Failures.empty()) return;
            // The count first, then each recording not saved and why.
            std::string Text = SaveSummaryText(*Result);
            for (const std::string& Line : Result->Failures) Text += "\n" + Line;
            Dialogs().ShowErrorMessage(this, QString::fromStdString(Text), QStringLiteral("Ошибка"));
        });
}

} // namespace zorsd
