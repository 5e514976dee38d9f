// The scan worker and its synchronous relay to the window thread; the
// hand-off is told in ThreadSd.h.
#include "app/ThreadSd.h"

#include <QMetaObject>

#include <chrono>

#include "app/Umain.h"

namespace zorsd {

ThreadSd::ThreadSd(TFormMainSd* Form, const std::string& Path, int32_t Sectors)
    : DrivePath(Path), TotalSectors(Sectors), FForm(Form) {}

ThreadSd::~ThreadSd() {
    Terminate();
    if (FThread.joinable()) {
        try {
            WaitFor();
        } catch (...) {
            // A call failed while the window was going away; nothing is left to show it.
        }
    }
}

void ThreadSd::Start() {
    FThread = std::thread([this] {
        RunScan(DrivePath, TotalSectors, *this, FTerminated);
        FFinished = true;
        std::lock_guard Lock(FMutex);
        FChanged.notify_all();
    });
}

// Worker: hand the call to the window thread and wait until it has run.
void ThreadSd::Synchronize(std::function<void()> Call) {
    std::unique_lock Lock(FMutex);
    FPending = std::move(Call);
    FCallDone = false;
    QMetaObject::invokeMethod(
        &FWaker, [this] { RunPending(); }, Qt::QueuedConnection);
    FChanged.notify_all(); // a window thread in WaitFor runs it at once
    FChanged.wait(Lock, [this] { return FCallDone; });
}

// Window thread: run the call the worker waits on, if any.
void ThreadSd::RunPending() {
    std::function<void()> Call;
    {
        std::lock_guard Lock(FMutex);
        if (!FPending) return;
        Call = std::move(FPending);
        FPending = nullptr;
    }
    std::exception_ptr Error;
    FInCall = true;
    try {
        if (FForm && !FOrphaned) Call();
    } catch (...) {
        Error = std::current_exception();
    }
    FInCall = false;
    {
        std::lock_guard Lock(FMutex);
        FCallDone = true;
    }
    FChanged.notify_all();
    if (Error) std::rethrow_exception(Error);
}

void ThreadSd::WaitFor() {
    std::exception_ptr Error;
    while (!FFinished) {
        try {
            RunPending();
        } catch (...) {
            if (!Error) Error = std::current_exception();
        }
        std::unique_lock Lock(FMutex);
        FChanged.wait_for(Lock, std::chrono::milliseconds(10), [this] { return FFinished || FPending; });
    }
    if (FThread.joinable()) FThread.join();
    if (Error) std::rethrow_exception(Error);
}

void ThreadSd::ShowScanProgress(int32_t Progress) {
    Synchronize([this, Progress] { FForm->ScanShowProgress(Progress); });
}

void ThreadSd::ShowScanMessage(const std::string& Message) {
    Synchronize([this, &Message] { FForm->ScanShowMessage(Message); });
}

void ThreadSd::AddRecordRow(const uint8_t* SectorBuffer) {
    Synchronize([this, SectorBuffer] { FForm->ScanAddRecordRow(SectorBuffer); });
}

void ThreadSd::ShowScanEnd(const TScanEnd& End) {
    Synchronize([this, &End] { FForm->ScanShowEnd(End); });
}

void ThreadSd::ShowScanStatistics() {
    Synchronize([this] { FForm->ScanShowStatistics(); });
}

// ------------------------------------------------------------ TScanWorkers

TScanWorkers::~TScanWorkers() {
    if (FCurrent) FCurrent->Orphan();
    FCurrent.reset();
    JoinRetired();
}

void TScanWorkers::Start(TFormMainSd* Form, const std::string& DrivePath, int32_t TotalSectors) {
    FCurrent = std::make_unique<ThreadSd>(Form, DrivePath, TotalSectors);
    FCurrent->Start();
}

// From inside one of its own calls the worker cannot be waited for: it is
// told to stop, its later calls are dropped, and it is joined once it has ended.
void TScanWorkers::Stop(bool Discard) {
    if (!FCurrent) return;
    FCurrent->Terminate();
    if (FCurrent->InCall()) {
        FCurrent->Orphan();
        FRetired.push_back(std::move(FCurrent));
        return;
    }
    FCurrent->WaitFor();
    JoinRetired();
    if (Discard) FCurrent.reset();
}

void TScanWorkers::JoinRetired() {
    for (auto It = FRetired.begin(); It != FRetired.end();) {
        if ((*It)->InCall()) {
            ++It;
            continue;
        }
        (*It)->WaitFor();
        It = FRetired.erase(It);
    }
}

} // namespace zorsd
