// TDrivePanel: the top panel of the main window: the drive list, the five
// geometry labels of the chosen card and the scan's progress bar.
#pragma once

#include <QFrame>
#include <QString>

#include <utility>
#include <vector>

class QLabel;
class QListWidget;
class QProgressBar;

namespace zorsd {

struct TCardChoice;

class TDrivePanel : public QFrame {
    Q_OBJECT
public:
    explicit TDrivePanel(QWidget* Parent);

    // The drive list: entry texts with their paths; Current (-1: none) is
    // made current without choosing it.
    void SetDrives(const std::vector<std::pair<QString, QString>>& Drives, int Current);
    // The path of the current entry; empty when no entry is current and selected.
    QString ChosenPath() const;
    // Makes the entry of Path current without choosing it; false when not listed.
    bool MakeCurrent(const QString& Path);

    void ClearGeometry();
    void ShowGeometry(const TCardChoice& Choice);

    // The scan's progress: shown while a scan runs.
    void StartProgress(int Maximum);
    void SetProgress(int Value);
    void StopProgress(); // the scan ended: back to 0 and hidden
    void HideProgress();
    bool ProgressShown() const;

    // The progress bar ends at the designed distance from the right edge.
    void Arrange();

    // Read access for the tests.
    QListWidget* ListBoxDisk() const { return FListBoxDisk; }
    const QLabel* LabelCylinders() const { return FLabelCylinders; }
    const QLabel* LabelTracksPerCylinder() const { return FLabelTracksPerCylinder; }
    const QLabel* LabelSectorsPerTrack() const { return FLabelSectorsPerTrack; }
    const QLabel* LabelBytesPerSector() const { return FLabelBytesPerSector; }
    const QLabel* LabelDiskSize() const { return FLabelDiskSize; }
    const QProgressBar* ProgressBar1() const { return FProgressBar1; }

signals:
    // The user chose an entry: a click, or a keyboard move in the list.
    void DriveChosen();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    QListWidget* FListBoxDisk;
    QLabel* FLabelCylinders;
    QLabel* FLabelTracksPerCylinder;
    QLabel* FLabelSectorsPerTrack;
    QLabel* FLabelBytesPerSector;
    QLabel* FLabelDiskSize;
    QProgressBar* FProgressBar1;
    bool FUpdating = false; // the program, not the user, changes the list
};

} // namespace zorsd
