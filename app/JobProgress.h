// Long work off the window thread: an archive of the card or a save of many
// recordings runs on a worker while a small window shows what is being done,
// how far it got and the time left, with "Отмена" to stop after the current
// file. The window stays usable meanwhile (play another recording, scroll).
// Progress reaches the window thread as queued calls, never directly.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zorsd {

struct TJobState {
    size_t Done = 0, Total = 0;
    uint64_t BytesDone = 0, BytesTotal = 0; // for the estimate; 0 total: by files
    QString Current;                        // what is being done now
};

class TJobProgress : public QDialog {
    Q_OBJECT
public:
    // Report: called on the worker, any number of times; the form shows the last.
    using TReport = std::function<void(const TJobState&)>;
    using TWork = std::function<void(const TReport& Report, const std::atomic<bool>& Cancel)>;

    TJobProgress(QWidget* Owner, const QString& Caption);
    ~TJobProgress() override; // waits for the worker

    // Starts Work on a worker thread; Finished is emitted on the window thread
    // when it has returned (also after a cancel).
    void Start(TWork Work);
    bool Running() const { return FWorker.joinable() && !FFinished; }
    bool CancelAsked() const { return FCancel.load(); }
    // "Отмена": stop after the current file. Closing the form (Esc, the title
    // bar's button, Alt+F4) asks the same; the form stays until the work has stopped.
    void AskCancel();

    // "осталось 1 мин 20 сек" from the share done so far and the time spent.
    static QString TimeLeftText(double ShareDone, qint64 ElapsedMs);

signals:
    void Finished();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void Show(const TJobState& State);
    void Done();

    QLabel* FWhat;
    QProgressBar* FBar;
    QLabel* FLeft;
    QPushButton* FCancelButton;
    QElapsedTimer FClock;
    std::atomic<bool> FCancel{false};
    std::thread FWorker;
    bool FFinished = false;
};

} // namespace zorsd
