// ThreadSd: the scan worker, and TScanWorkers: the window's running worker
// and the ones it has stopped.
//
// The hand-off. The worker runs the core's scan loop on its own thread. Each
// report of the loop (a row, a log line, the progress, the statistics) must
// touch the window, which only the window thread may do; so the worker puts
// the report as a call into a one-place queue, posts a wake-up to the window
// thread and waits until the call has run there. The window thread runs the
// call from its message loop. When the window itself waits for the worker
// (a new scan, another card, closing), it does not block: its wait keeps
// serving the worker's calls until the worker has ended, so the two never
// wait for each other. A call that the window makes stop its own worker
// cannot wait there (the worker waits on that very call): the worker is told
// to stop, orphaned (its further calls do nothing) and joined later.
#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/Scan.h"

namespace zorsd {

class TFormMainSd;

class ThreadSd : public TScanListener {
public:
    ThreadSd(TFormMainSd* Form, const std::string& DrivePath, int32_t TotalSectors);
    ~ThreadSd() override; // terminates and waits
    ThreadSd(const ThreadSd&) = delete;
    ThreadSd& operator=(const ThreadSd&) = delete;

    void Start();
    void Terminate() { FTerminated = true; }
    bool Terminated() const { return FTerminated; }
    bool Finished() const { return FFinished; }
    // Window thread: waits for the end, running the worker's calls meanwhile.
    // Exceptions raised by those calls are passed on after the worker ended.
    void WaitFor();
    // True while one of this worker's calls runs on the window thread.
    bool InCall() const { return FInCall; }
    // After this the worker's calls do nothing (its window moved on).
    void Orphan() { FOrphaned = true; }

    const std::string DrivePath;
    const int32_t TotalSectors;

    // TScanListener, worker thread.
    void ShowScanProgress(int32_t Progress) override;
    void ShowScanMessage(const std::string& Message) override;
    void AddRecordRow(const uint8_t* SectorBuffer) override;
    void ShowScanEnd(const TScanEnd& End) override;
    void ShowScanStatistics() override;

private:
    void Synchronize(std::function<void()> Call);
    void RunPending(); // window thread

    QPointer<TFormMainSd> FForm;
    QObject FWaker; // queued wake-ups die with it
    std::thread FThread;
    std::atomic<bool> FTerminated{false};
    std::atomic<bool> FFinished{false};
    std::atomic<bool> FOrphaned{false};
    bool FInCall = false; // window thread only

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::function<void()> FPending; // guarded by FMutex
    bool FCallDone = false;         // guarded by FMutex
};

// The window's workers: at most one running, and those stopped from inside
// one of their own calls, which end on their own and are joined later.
class TScanWorkers {
public:
    TScanWorkers() = default;
    ~TScanWorkers(); // a worker still running must not reach a window being torn down
    TScanWorkers(const TScanWorkers&) = delete;
    TScanWorkers& operator=(const TScanWorkers&) = delete;

    void Start(TFormMainSd* Form, const std::string& DrivePath, int32_t TotalSectors);
    // Stops the running worker and waits for it; its end-of-scan calls run
    // during the wait. Discard forgets it afterwards.
    void Stop(bool Discard);
    ThreadSd* Current() const { return FCurrent.get(); }

private:
    void JoinRetired();

    std::unique_ptr<ThreadSd> FCurrent;
    std::vector<std::unique_ptr<ThreadSd>> FRetired;
};

} // namespace zorsd
