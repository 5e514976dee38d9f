// The scan worker, the recording list it fills and the status bar.
#include "app/Umain.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>

#include <chrono>

#include "app/RecordList.h"
#include "app/ThreadSd.h"
#include "store/RecordHeader.h"

namespace zorsd {

// ---------------------------------------------------------------- ThreadSd

ThreadSd::ThreadSd(TFormMainSd* Form, const std::string& Path, int32_t Sectors)
    : DrivePath(Path), TotalSectors(Sectors), FForm(Form)
{
}

ThreadSd::~ThreadSd()
{
    Terminate();
    if (FThread.joinable()) {
        try {
            WaitFor();
        } catch (...) {
            // A call failed while the window was going away; nothing is left to show it.
        }
    }
}

void ThreadSd::Start()
{
    FThread = std::thread([this] {
        RunScan(DrivePath, TotalSectors, *this, FTerminated);
        FFinished = true;
        std::lock_guard Lock(FMutex);
        FChanged.notify_all();
    });
}

// Worker: hand the call to the window thread and wait until it has run.
void ThreadSd::Synchronize(std::function<void()> Call)
{
    std::unique_lock Lock(FMutex);
    FPending = std::move(Call);
    FCallDone = false;
    QMetaObject::invokeMethod(&FWaker, [this] { RunPending(); }, Qt::QueuedConnection);
    FChanged.notify_all(); // a window thread in WaitFor runs it at once
    FChanged.wait(Lock, [this] { return FCallDone; });
}

// Window thread: run the call the worker waits on, if any.
void ThreadSd::RunPending()
{
    std::function<void()> Call;
    {
        std::lock_guard Lock(FMutex);
        if (!FPending)
            return;
        Call = std::move(FPending);
        FPending = nullptr;
    }
    std::exception_ptr Error;
    FInCall = true;
    try {
        if (FForm && !FOrphaned)
            Call();
    } catch (...) {
        Error = std::current_exception();
    }
    FInCall = false;
    {
        std::lock_guard Lock(FMutex);
        FCallDone = true;
    }
    FChanged.notify_all();
    if (Error)
        std::rethrow_exception(Error);
}

void ThreadSd::WaitFor()
{
    std::exception_ptr Error;
    while (!FFinished) {
        try {
            RunPending();
        } catch (...) {
            if (!Error)
                Error = std::current_exception();
        }
        std::unique_lock Lock(FMutex);
        FChanged.wait_for(Lock, std::chrono::milliseconds(10), [this] { return FFinished || FPending; });
    }
    if (FThread.joinable())
        FThread.join();
    if (Error)
        std::rethrow_exception(Error);
}

void ThreadSd::ShowScanProgress(int32_t Progress)
{
    Synchronize([this, Progress] { FForm->ScanShowProgress(Progress); });
}

void ThreadSd::ShowScanMessage(const std::string& Message)
{
    Synchronize([this, &Message] { FForm->ScanShowMessage(Message); });
}

void ThreadSd::AddRecordRow(const uint8_t* SectorBuffer)
{
    Synchronize([this, SectorBuffer] { FForm->ScanAddRecordRow(SectorBuffer); });
}

void ThreadSd::ShowScanStatistics()
{
    Synchronize([this] { FForm->ScanShowStatistics(); });
}

// ------------------------------------------------------------ the window

void TFormMainSd::ButtonFindSDClick()
{
    ResetRecordView();
    if (TotalSectors == 0)
        return;
    const int32_t Slots = SlotCountOf(TotalSectors);
    StatusPanels[0]->setText(QStringLiteral("Записей: 0"));
    StatusPanels[1]->setText(QStringLiteral("Всего: %1").arg(Slots));
    StatusPanels[2]->clear();
    ProgressBar1->setRange(0, Slots);
    ProgressBar1->setValue(0);
    ProgressBar1->show();
    HoldListPainting(true);
    FScanThread = std::make_unique<ThreadSd>(this, DrivePath, TotalSectors);
    FScanThread->Start();
}

void TFormMainSd::ResetRecordView()
{
    OpenPlayerFile(QString());
    StopScan(true);
    HoldListPainting(false);
    ListView1->Clear();
    for (QLabel* Panel : StatusPanels)
        Panel->clear();
    ProgressBar1->hide();
    PanelPlay->hide();
}

// Stops the running scan and waits for it; its end-of-scan calls run
// during the wait. From inside one of its own calls the worker cannot be
// waited for: it is told to stop, its later calls are dropped, and it is
// joined once it has ended.
void TFormMainSd::StopScan(bool Discard)
{
    if (!FScanThread)
        return;
    FScanThread->Terminate();
    if (FScanThread->InCall()) {
        FScanThread->Orphan();
        FRetiredScans.push_back(std::move(FScanThread));
        return;
    }
    FScanThread->WaitFor();
    JoinRetiredScans();
    if (Discard)
        FScanThread.reset();
}

void TFormMainSd::JoinRetiredScans()
{
    for (auto It = FRetiredScans.begin(); It != FRetiredScans.end();) {
        if ((*It)->InCall()) {
            ++It;
            continue;
        }
        (*It)->WaitFor();
        It = FRetiredScans.erase(It);
    }
}

void TFormMainSd::ScanAddRecordRow(const uint8_t* SectorBuffer)
{
    const TAudioRecordHeader H = ParseRecordHeader(SectorBuffer);
    QStringList Columns{QString::fromStdString(AddressText(H)), QString::fromStdString(ConsoleText(H)),
                        QString::fromStdString(StartTimeText(H, FormatSettings)),
                        QString::fromStdString(DurationText(H, FormatSettings)), QString::fromStdString(SizeText(H))};
    // One appendRow of the whole row: one change of the view per recording.
    ListView1->AddRow(QString::fromStdString(RecordCaption(H)), SectorBuffer, Columns);
    StatusPanels[0]->setText(QStringLiteral("Записей: %1").arg(ListView1->Count()));
    StatusPanels[1]->setText(QStringLiteral("Всего записей: %1").arg(SlotCountOf(TotalSectors)));
}

void TFormMainSd::ScanShowMessage(const std::string& Message) { AddDebugLine(Message); }

void TFormMainSd::ScanShowProgress(int32_t Progress)
{
    if (Progress >= 0) {
        ProgressBar1->setValue(Progress);
    } else {
        ProgressBar1->setValue(0);
        ProgressBar1->hide();
        HoldListPainting(false);
    }
}

// A busy card lists thousands of rows; painting the list after each one
// would make the scan last minutes. The rows are added at once all the same.
void TFormMainSd::HoldListPainting(bool Hold)
{
    if (!FListPaintTimer) {
        FListPaintTimer = new QTimer(this);
        FListPaintTimer->setInterval(150);
        connect(FListPaintTimer, &QTimer::timeout, this, [this] {
            ListView1->setUpdatesEnabled(true);
            ListView1->repaint();
            ListView1->setUpdatesEnabled(false);
        });
    }
    if (Hold) {
        ListView1->setUpdatesEnabled(false);
        FListPaintTimer->start();
    } else if (FListPaintTimer->isActive()) {
        FListPaintTimer->stop();
        ListView1->setUpdatesEnabled(true);
    }
}

void TFormMainSd::ScanShowStatistics()
{
    const int32_t Slots = FScanThread ? SlotCountOf(FScanThread->TotalSectors) : SlotCountOf(TotalSectors);
    const int Rows = ListView1->Count();
    if (Slots != 0)
        StatusPanels[2]->setText(QStringLiteral("Использовано: ") +
                                 QString::fromStdString(FormatFixed1(Rows * 100.0 / Slots, FormatSettings)) +
                                 QStringLiteral(" %"));
    if (Rows == 0)
        return;
    if (ListView1->SelectedCount() == 0)
        ListView1->SelectRow(0);
    ListView1Click();
}

} // namespace zorsd
