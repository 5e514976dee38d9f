// Saving recordings as WAV files: one selected row under a name the user
// picks, any other number of rows into a chosen folder under their save names.
#include "app/Umain.h"

#include <QFile>

#include "app/Dialogs.h"
#include "app/RecordList.h"
#include "audio/Extract.h"
#include "support/File.h"
#include "support/Func.h"

namespace zorsd {

namespace {

// A save name comes from card data: it must be one plain name, so that the
// target stays inside the chosen folder.
bool IsSingleFileName(const std::string& Name) {
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\0') == std::string::npos;
}

} // namespace

void TFormMainSd::BitBtnSaveClick() {
    const std::string RecordWav = WorkFolder + "record.wav";
    // The copy of "record.wav"; a target that is the card, the settings file
    // or a work file is refused with its reason in the log and a message.
    auto SaveTo = [this](const std::string& Target) {
        std::string Refusal;
        SaveRecordWav(
            DrivePath, WorkFolder, Target, [this](const std::string& Line) { AddDebugLine(Line); }, Refusal);
        if (!Refusal.empty())
            Dialogs().ShowErrorMessage(this, QString::fromStdString(Refusal), QStringLiteral("Ошибка"));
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

    const std::string Section = "FormMainSd";
    QString Folder = SettingsFile ? QString::fromStdString(SettingsFile->ReadString(Section, "Path", "")) : QString();
    const QString Caption = QStringLiteral("Выбор папки для сохранения %1 файлов").arg(Selected);
    if (!Dialogs().ChooseFolder(this, Caption, Folder)) return;
    if (SettingsFile) SettingsFile->WriteString(Section, "Path", Folder.toStdString());

    const std::string FolderPath = QFile::encodeName(Folder).toStdString();
    for (int Row = 0; Row < FListView1->Count(); ++Row) {
        if (!FListView1->IsSelected(Row)) continue;
        if (!ExtractRecord(Row)) continue;
        if (!FileExists(RecordWav)) break;
        if (!IsSingleFileName(SaveFileName)) {
            AddDebugLine("Недопустимое имя файла для сохранения: " + SaveFileName);
            continue;
        }
        SaveTo(FolderPath + "/" + SaveFileName);
    }
}

} // namespace zorsd
