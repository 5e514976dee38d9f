// The scan, the recording list it fills and the status bar; the worker and
// its relay are in ThreadSd.
#include "app/Umain.h"

#include <QLabel>
#include <QTimer>

#include "app/Dialogs.h"
#include "app/DrivePanel.h"
#include "app/PlayPanel.h"
#include "app/RecordList.h"
#include "app/ThreadSd.h"
#include "store/RecordHeader.h"

namespace zorsd {

void TFormMainSd::ButtonFindSDClick() {
    ResetRecordView();
    if (TotalSectors == 0) return;
    const int32_t Slots = SlotCountOf(TotalSectors);
    FStatusPanels[0]->setText(QStringLiteral("Записей: 0"));
    FStatusPanels[1]->setText(QStringLiteral("Всего: %1").arg(Slots));
    FStatusPanels[2]->clear();
    FPanelTop->StartProgress(Slots);
    HoldListPainting(true);
    FScans->Start(this, DrivePath, TotalSectors);
}

void TFormMainSd::ResetRecordView() {
    OpenPlayerFile(QString());
    StopScan(true);
    FListScanEnd = ScanNotFinished();
    HoldListPainting(false);
    FListView1->Clear();
    for (QLabel* Panel : FStatusPanels) Panel->clear();
    FPanelTop->HideProgress();
    FPanelPlay->hide();
}

// Stops the running scan and waits for it (see TScanWorkers).
void TFormMainSd::StopScan(bool Discard) { FScans->Stop(Discard); }

void TFormMainSd::ScanAddRecordRow(const uint8_t* SectorBuffer) {
    const TAudioRecordHeader H = ParseRecordHeader(SectorBuffer);
    QStringList Columns{QString::fromStdString(AddressText(H)), QString::fromStdString(ConsoleText(H)),
                        QString::fromStdString(StartTimeText(H, FormatSettings)),
                        QString::fromStdString(DurationText(H, FormatSettings)), QString::fromStdString(SizeText(H))};
    // One appendRow of the whole row: one change of the view per recording.
    FListView1->AddRow(QString::fromStdString(RecordCaption(H)), SectorBuffer, Columns, FScanSlot);
    ShowRecordCount();
    FStatusPanels[1]->setText(QStringLiteral("Всего записей: %1").arg(SlotCountOf(TotalSectors)));
}

// "Записей: 340", or with a filter "Записей: 12 из 340".
void TFormMainSd::ShowRecordCount() {
    FStatusPanels[0]->setText(
        FListView1->Filtered()
            ? QStringLiteral("Записей: %1 из %2").arg(FListView1->Count()).arg(FListView1->TotalCount())
            : QStringLiteral("Записей: %1").arg(FListView1->Count()));
}

void TFormMainSd::ScanShowMessage(const std::string& Message) { AddDebugLine(Message); }

void TFormMainSd::ScanShowProgress(int32_t Progress) {
    if (Progress >= 0) {
        FScanSlot = Progress;
        FPanelTop->SetProgress(Progress);
    } else {
        FPanelTop->StopProgress();
        HoldListPainting(false);
    }
}

// A busy card lists thousands of rows; painting the list after each one
// would make the scan last minutes. The rows are added at once all the same.
void TFormMainSd::HoldListPainting(bool Hold) {
    if (!FListPaintTimer) {
        FListPaintTimer = new QTimer(this);
        FListPaintTimer->setInterval(150);
        connect(FListPaintTimer, &QTimer::timeout, this, [this] {
            FListView1->setUpdatesEnabled(true);
            FListView1->repaint();
            FListView1->setUpdatesEnabled(false);
        });
    }
    if (Hold) {
        FListView1->setUpdatesEnabled(false);
        FListPaintTimer->start();
    } else if (FListPaintTimer->isActive()) {
        FListPaintTimer->stop();
        FListView1->setUpdatesEnabled(true);
    }
}

void TFormMainSd::ScanShowEnd(const TScanEnd& End) {
    FListScanEnd = End;
    // A card that could not be opened (on Windows: no administrator's rights)
    // is told to the person, after the scan's end steps.
    if (End.Outcome == TScanOutcome::NotOpened)
        QMetaObject::invokeMethod(
            this,
            [this, Reason = QString::fromStdString(End.Reason)] {
                Dialogs().ShowErrorMessage(this, Reason, QStringLiteral("Ошибка"));
            },
            Qt::QueuedConnection);
}

void TFormMainSd::ScanShowStatistics() {
    ThreadSd* Scan = FScans->Current();
    const int32_t Slots = Scan ? SlotCountOf(Scan->TotalSectors) : SlotCountOf(TotalSectors);
    // The share counts every recording found, also those a filter hides.
    const int Found = FListView1->TotalCount();
    if (Slots != 0)
        FStatusPanels[2]->setText(QStringLiteral("Использовано: ") +
                                  QString::fromStdString(FormatFixed1(Found * 100.0 / Slots, FormatSettings)) +
                                  QStringLiteral(" %"));
    if (FListView1->Count() == 0) return;
    if (FListView1->SelectedCount() == 0) FListView1->SelectRow(0);
    ListView1Click();
}

} // namespace zorsd
