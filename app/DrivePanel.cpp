/*
 * Lays out the drive list, five geometry labels and a hidden progress bar at fixed positions in a
 * frame 169 pixels high. Each list entry carries its path under Qt::UserRole. SetDrives and
 * MakeCurrent change the current row with FUpdating set, so these changes made by the program
 * raise no DriveChosen, while the user's clicks and keyboard moves do. The bar is stretched on
 * each resize so its right edge stays 16 pixels from the frame's edge.
 */
#include "app/DrivePanel.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>

#include "app/Controls.h"
#include "card/ChosenCard.h"

namespace zorsd {

namespace {

constexpr int DrivePathRole = Qt::UserRole;

} // namespace

TDrivePanel::TDrivePanel(QWidget* Parent) : QFrame(Parent) {
    setFrameShape(QFrame::StyledPanel);
    setFixedHeight(169);
    FListBoxDisk = new QListWidget(this);
    FListBoxDisk->setObjectName("ListBoxDisk");
    FListBoxDisk->setGeometry(8, 10, 353, 153);
    FListBoxDisk->setToolTip(QStringLiteral("Доступные диски"));
    MakeWhiteList(FListBoxDisk, PixelFont(QFontDatabase::GeneralFont, 16), 20);
    FLabelCylinders = MakeLabel(this, 383, 8, 450, 22);
    FLabelTracksPerCylinder = MakeLabel(this, 384, 33, 450, 22);
    FLabelSectorsPerTrack = MakeLabel(this, 383, 58, 450, 22);
    FLabelBytesPerSector = MakeLabel(this, 383, 83, 450, 22);
    FLabelDiskSize = MakeLabel(this, 384, 108, 450, 22);
    FProgressBar1 = new QProgressBar(this);
    FProgressBar1->setGeometry(383, 135, 436, 17);
    FProgressBar1->setTextVisible(false);
    FProgressBar1->hide();

    connect(FListBoxDisk, &QListWidget::itemClicked, this, [this] { emit DriveChosen(); });
    // Keyboard moves in the drive list choose too; mouse presses wait for the click.
    connect(FListBoxDisk, &QListWidget::currentRowChanged, this, [this] {
        // While a mouse button is down, the row change comes from a press, and itemClicked reports
        // it on release. So one click raises DriveChosen only once.
        if (!FUpdating && QApplication::mouseButtons() == Qt::NoButton) emit DriveChosen();
    });
}

void TDrivePanel::SetDrives(const std::vector<std::pair<QString, QString>>& Drives, int Current) {
    FUpdating = true;
    FListBoxDisk->clear();
    for (int Row = 0; Row < static_cast<int>(Drives.size()); ++Row) {
        auto* Item = new QListWidgetItem(Drives[Row].first, FListBoxDisk);
        Item->setData(DrivePathRole, Drives[Row].second);
        // A Current outside 0 to size-1, such as -1, matches no row, so this loop makes no entry
        // current.
        if (Row == Current) FListBoxDisk->setCurrentItem(Item);
    }
    FUpdating = false;
}

QString TDrivePanel::ChosenPath() const {
    QListWidgetItem* Item = FListBoxDisk->currentItem();
    // The entry must be both current and selected. An entry that is still current after its
    // selection was cleared gives an empty path.
    if (!Item || !Item->isSelected()) return QString();
    return Item->data(DrivePathRole).toString();
}

bool TDrivePanel::MakeCurrent(const QString& Path) {
    for (int Row = 0; Row < FListBoxDisk->count(); ++Row) {
        if (FListBoxDisk->item(Row)->data(DrivePathRole).toString() == Path) {
            FUpdating = true;
            FListBoxDisk->setCurrentRow(Row);
            FUpdating = false;
            return true;
        }
    }
    return false;
}

void TDrivePanel::ClearGeometry() {
    for (QLabel* Label :
         {FLabelCylinders, FLabelTracksPerCylinder, FLabelSectorsPerTrack, FLabelBytesPerSector, FLabelDiskSize})
        Label->clear();
}

void TDrivePanel::ShowGeometry(const TCardChoice& Choice) {
    FLabelCylinders->setText(QString::fromStdString(Choice.LabelCylinders));
    FLabelTracksPerCylinder->setText(QString::fromStdString(Choice.LabelTracksPerCylinder));
    FLabelSectorsPerTrack->setText(QString::fromStdString(Choice.LabelSectorsPerTrack));
    FLabelBytesPerSector->setText(QString::fromStdString(Choice.LabelBytesPerSector));
    FLabelDiskSize->setText(QString::fromStdString(Choice.LabelDiskSize));
}

void TDrivePanel::StartProgress(int Maximum) {
    FProgressBar1->setRange(0, Maximum);
    FProgressBar1->setValue(0);
    FProgressBar1->show();
}

void TDrivePanel::SetProgress(int Value) { FProgressBar1->setValue(Value); }

void TDrivePanel::StopProgress() {
    FProgressBar1->setValue(0);
    FProgressBar1->hide();
}

void TDrivePanel::HideProgress() { FProgressBar1->hide(); }

// isHidden, not isVisible, is used, so the answer holds even while the panel itself is not shown.
bool TDrivePanel::ProgressShown() const { return !FProgressBar1->isHidden(); }

// Example: a panel 900 pixels wide makes the bar 900 - 383 - 16 = 501 pixels wide.
void TDrivePanel::Arrange() { FProgressBar1->resize(width() - FProgressBar1->x() - 16, FProgressBar1->height()); }

void TDrivePanel::resizeEvent(QResizeEvent* Event) {
    QFrame::resizeEvent(Event);
    Arrange();
}

} // namespace zorsd
