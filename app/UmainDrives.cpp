// The drive list and the choice of the card.
#include "app/Umain.h"

#include <QFile>

#include "app/Dialogs.h"
#include "app/DrivePanel.h"
#include "app/MainMenus.h"
#include "card/ChosenCard.h"
#include "card/DriveList.h"

namespace zorsd {

namespace {

const char* const ReservedLabel = "Зарезервировано системой";

} // namespace

void TFormMainSd::FillDriveList()
{
    ResetRecordView();
    FPanelTop->ClearGeometry();

    TDriveSource Source{FServices.SysfsRoot, FServices.DevRoot, FServices.MountInfoPath};
    std::vector<TDriveEntry> Entries = FilterDrives(EnumerateDrives(Source, FormatSettings), FMenus->AllDrives());
    // Card images and devices named by the user are always listed.
    for (const QString& Path : FServices.ImagePaths)
        Entries.push_back(ImageDriveEntry(QFile::encodeName(Path).toStdString(), FormatSettings));

    std::vector<std::pair<QString, QString>> Drives;
    int Current = -1;
    for (const TDriveEntry& Drive : Entries) {
        if (Drive.Size < 0 && Drive.Label == ReservedLabel)
            Current = static_cast<int>(Drives.size());
        Drives.emplace_back(QString::fromStdString(Drive.Text),
                            QFile::decodeName(QByteArray::fromStdString(Drive.DrivePath)));
    }
    FPanelTop->SetDrives(Drives, Current);
    if (Current >= 0)
        ListBoxDiskClick();
}

void TFormMainSd::ListBoxDiskClick()
{
    ResetRecordView();
    FPanelTop->ClearGeometry();
    FMenus->SetCardCommandsEnabled(false);

    const QString Chosen = FPanelTop->ChosenPath();
    if (Chosen.isEmpty())
        return;
    DrivePath = QFile::encodeName(Chosen).toStdString();
    TotalSectors = 0;

    TCardChoice Choice = ChooseCard(DrivePath, FormatSettings);
    for (const std::string& Line : Choice.Log)
        AddDebugLine(Line);
    if (Choice.GeometryRead) {
        Geometry = Choice.Geometry;
        FPanelTop->ShowGeometry(Choice);
        TotalSectors = Choice.TotalSectors;
        FMenus->SetCardCommandsEnabled(Choice.CommandsEnabled);
    }
    if (TotalSectors != 0)
        ButtonFindSDClick();
}

void TFormMainSd::mRenewClick() { FillDriveList(); }

void TFormMainSd::mAllDrivesClick() { FillDriveList(); } // the action toggled its check mark

void TFormMainSd::mOpenImageClick()
{
    QString Name;
    TFileDialogOptions Options{QStringLiteral("Открыть образ карты"),
                         QStringLiteral("Образы карт (*.img *.bin *.raw);;Все файлы (*)"), QString()};
    if (Dialogs().OpenFile(this, Options, Name) && !Name.isEmpty())
        AddImagePath(Name);
}

void TFormMainSd::AddImagePath(const QString& Path)
{
    if (!FServices.ImagePaths.contains(Path)) {
        FServices.ImagePaths << Path;
        FillDriveList();
    }
    if (FPanelTop->MakeCurrent(Path))
        ListBoxDiskClick();
}

} // namespace zorsd
