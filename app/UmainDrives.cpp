// The drive list and the choice of the card.
#include "app/Umain.h"

#include <QFile>
#include <QLabel>
#include <QListWidget>

#include "app/Dialogs.h"
#include "card/ChosenCard.h"
#include "card/DriveList.h"

namespace zorsd {

namespace {

constexpr int DrivePathRole = Qt::UserRole;
const char* const ReservedLabel = "Зарезервировано системой";

} // namespace

void TFormMainSd::FillDriveList()
{
    ResetRecordView();
    FUpdatingDriveList = true;
    ListBoxDisk->clear();
    for (QLabel* Label : {LabelCylinders, LabelTracksPerCylinder, LabelSectorsPerTrack, LabelBytesPerSector, LabelDiskSize})
        Label->clear();

    TDriveSource Source{FServices.SysfsRoot, FServices.DevRoot, FServices.MountInfoPath};
    std::vector<TDriveEntry> Entries =
        FilterDrives(EnumerateDrives(Source, FormatSettings), mAllDrives->isChecked());
    // Card images and devices named by the user are always listed.
    for (const QString& Path : FServices.ImagePaths)
        Entries.push_back(ImageDriveEntry(QFile::encodeName(Path).toStdString(), FormatSettings));

    bool Choose = false;
    for (const TDriveEntry& Drive : Entries) {
        auto* Item = new QListWidgetItem(QString::fromStdString(Drive.Text), ListBoxDisk);
        Item->setData(DrivePathRole, QFile::decodeName(QByteArray::fromStdString(Drive.DrivePath)));
        if (Drive.Size < 0 && Drive.Label == ReservedLabel) {
            ListBoxDisk->setCurrentItem(Item);
            Choose = true;
        }
    }
    FUpdatingDriveList = false;
    if (Choose)
        ListBoxDiskClick();
}

void TFormMainSd::ListBoxDiskClick()
{
    ResetRecordView();
    for (QLabel* Label : {LabelCylinders, LabelTracksPerCylinder, LabelSectorsPerTrack, LabelBytesPerSector, LabelDiskSize})
        Label->clear();
    for (QAction* Command : {mRead, mWriteFS, mReadFS, mSave})
        Command->setEnabled(false);

    QListWidgetItem* Item = ListBoxDisk->currentItem();
    if (!Item || !Item->isSelected())
        return;
    DrivePath = QFile::encodeName(Item->data(DrivePathRole).toString()).toStdString();
    TotalSectors = 0;

    TCardChoice Choice = ChooseCard(DrivePath, FormatSettings);
    for (const std::string& Line : Choice.Log)
        AddDebugLine(Line);
    if (Choice.GeometryRead) {
        Geometry = Choice.Geometry;
        LabelCylinders->setText(QString::fromStdString(Choice.LabelCylinders));
        LabelTracksPerCylinder->setText(QString::fromStdString(Choice.LabelTracksPerCylinder));
        LabelSectorsPerTrack->setText(QString::fromStdString(Choice.LabelSectorsPerTrack));
        LabelBytesPerSector->setText(QString::fromStdString(Choice.LabelBytesPerSector));
        LabelDiskSize->setText(QString::fromStdString(Choice.LabelDiskSize));
        TotalSectors = Choice.TotalSectors;
        for (QAction* Command : {mRead, mWriteFS, mReadFS, mSave})
            Command->setEnabled(Choice.CommandsEnabled);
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
    for (int Row = 0; Row < ListBoxDisk->count(); ++Row) {
        if (ListBoxDisk->item(Row)->data(DrivePathRole).toString() == Path) {
            FUpdatingDriveList = true;
            ListBoxDisk->setCurrentRow(Row);
            FUpdatingDriveList = false;
            ListBoxDiskClick();
            return;
        }
    }
}

} // namespace zorsd
