// ThreadSd: the scan worker. It runs the core's scan loop on its own thread
// and turns every report into a synchronous call on the window thread: the
// worker queues the call, wakes the window thread and waits until the call
// has run. The window's wait for the worker keeps running such calls, so the
// two never wait for each other.
#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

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
    bool FCallDone = false;          // guarded by FMutex
};

} // namespace zorsd
