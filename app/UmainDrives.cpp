// The drive list and the choice of the card.
#include "app/Umain.h"

#include <algorithm>

#include <QFile>

#include "app/Dialogs.h"
#include "app/DrivePanel.h"
#include "app/MainMenus.h"
#include "card/ChosenCard.h"
#include "card/Disk.h"
#include "card/DriveList.h"
#include "card/DriveMonitor.h"
#include "card/MediumId.h"

namespace zorsd {

namespace {

const char* const ReservedLabel = "Зарезервировано системой";

} // namespace

// The entries the list shows, (text, path) each; Reserved is the entry that
// is taken at once (-1: none).
std::vector<std::pair<QString, QString>> TFormMainSd::ListedDrives(int& Reserved) const {
    TDriveSource Source{FServices.SysfsRoot, FServices.DevRoot, FServices.MountInfoPath};
    std::vector<TDriveEntry> Entries = FilterDrives(EnumerateDrives(Source, FormatSettings), FMenus->AllDrives());
    // Card images and devices named by the user are always listed, once: a
    // drive named so ("E:" on Windows) is already in the list.
    for (const QString& Path : FServices.ImagePaths) {
        const std::string Named = QFile::encodeName(Path).toStdString();
        if (std::none_of(Entries.begin(), Entries.end(), [&](const TDriveEntry& E) { return E.DrivePath == Named; }))
            Entries.push_back(ImageDriveEntry(Named, FormatSettings));
    }

    std::vector<std::pair<QString, QString>> Drives;
    Reserved = -1;
    for (const TDriveEntry& Drive : Entries) {
        if (Drive.Size < 0 && Drive.Label == ReservedLabel) Reserved = static_cast<int>(Drives.size());
        Drives.emplace_back(QString::fromStdString(Drive.Text),
                            QFile::decodeName(QByteArray::fromStdString(Drive.DrivePath)));
    }
    return Drives;
}

void TFormMainSd::FillDriveList() {
    ResetRecordView();
    FPanelTop->ClearGeometry();

    int Current = -1;
    FListedDrives = ListedDrives(Current);
    FPanelTop->SetDrives(FListedDrives, Current);
    if (Current >= 0) ListBoxDiskClick();
}

void TFormMainSd::StartDriveWatch() {
    if (!FServices.WatchDrives || FDriveMonitor) return;
    FDriveMonitor = std::make_unique<TDriveMonitor>();
    if (FDriveMonitor->ChangeDescriptor() < 0) {
        FDriveMonitor.reset(); // nothing to watch here: the list stays as "Обновить" leaves it
        return;
    }
    FDriveNotifier = new QSocketNotifier(FDriveMonitor->ChangeDescriptor(), QSocketNotifier::Read, this);
    connect(FDriveNotifier, &QSocketNotifier::activated, this, [this] {
        FDriveMonitor->Acknowledge();
        DrivesChanged();
    });
}

// A card or reader came or went: the list is read again. The chosen card
// stays chosen (its records and playback go on) while its medium is there;
// when it is gone, its labels and records are cleared and the log says so.
// Another medium in the same drive (a card swapped in a reader, a loop device
// attached to another image) is a card gone and a new one read, as is the
// chosen drive coming back after it had gone.
void TFormMainSd::DrivesChanged() {
    if (FClosed) return;
    int Reserved = -1;
    std::vector<std::pair<QString, QString>> Drives = ListedDrives(Reserved);
    const QString Chosen = FPanelTop->ChosenPath();
    if (Drives != FListedDrives) {
        FListedDrives = std::move(Drives);
        FPanelTop->SetDrives(FListedDrives, -1);
        if (!Chosen.isEmpty() && !FPanelTop->MakeCurrent(Chosen)) {
            CardRemoved();
            FAwaitedCard = Chosen;
            return;
        }
        if (Chosen.isEmpty() && !FAwaitedCard.isEmpty() && FPanelTop->MakeCurrent(FAwaitedCard)) {
            ListBoxDiskClick();
            return;
        }
    }
    if (Chosen.isEmpty() || DrivePath.empty() || ReadMediumId(DrivePath) == FChosenMedium) return;
    if (FChosenMedium.Present) CardRemoved();
    ListBoxDiskClick(); // the new medium, or none: the drive stays chosen
}

void TFormMainSd::CardRemoved() {
    ResetRecordView();
    FPanelTop->ClearGeometry();
    FMenus->SetCardCommandsEnabled(false);
    ForgetOpenedCards("");
    AddDebugLine("Карта извлечена: " + DrivePath);
    DrivePath.clear();
    TotalSectors = 0;
    FChosenMedium = {};
}

void TFormMainSd::ListBoxDiskClick() {
    ResetRecordView();
    FPanelTop->ClearGeometry();
    FMenus->SetCardCommandsEnabled(false);

    const QString Chosen = FPanelTop->ChosenPath();
    FAwaitedCard.clear();
    if (Chosen.isEmpty()) return;
    DrivePath = QFile::encodeName(Chosen).toStdString();
    TotalSectors = 0;
    ForgetOpenedCards(DrivePath); // the chosen card's descriptor serves its scan, rows and saves
    FChosenMedium = ReadMediumId(DrivePath);

    TCardChoice Choice = ChooseCard(DrivePath, FormatSettings);
    for (const std::string& Line : Choice.Log) AddDebugLine(Line);
    if (Choice.GeometryRead) {
        Geometry = Choice.Geometry;
        FPanelTop->ShowGeometry(Choice);
        TotalSectors = Choice.TotalSectors;
        FMenus->SetCardCommandsEnabled(Choice.CommandsEnabled);
    }
    if (TotalSectors != 0) ButtonFindSDClick();
}

void TFormMainSd::mRenewClick() { FillDriveList(); }

void TFormMainSd::mAllDrivesClick() { FillDriveList(); } // the action toggled its check mark

void TFormMainSd::mOpenImageClick() {
    QString Name;
    TFileDialogOptions Options{QStringLiteral("Открыть образ карты"),
                               QStringLiteral("Образы карт (*.img *.bin *.raw);;Все файлы (*)"), QString()};
    if (Dialogs().OpenFile(this, Options, Name) && !Name.isEmpty()) AddImagePath(Name);
}

void TFormMainSd::AddImagePath(const QString& Path) {
    if (!FServices.ImagePaths.contains(Path)) {
        FServices.ImagePaths << Path;
        FillDriveList();
    }
    if (FPanelTop->MakeCurrent(Path)) ListBoxDiskClick();
}

} // namespace zorsd
