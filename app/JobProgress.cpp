/*
 * Runs a job on one std::thread while a modeless dialog shows its progress. Start launches the
 * worker, which sends each report, and finally its own end, to the window thread as queued calls
 * guarded by a QPointer. Show turns a report into the bar, the caption and the time estimate. Done
 * joins the worker, hides the form and emits Finished. Cancelling only sets the shared atomic flag
 * handed to the work, so the form stays up until the work returns.
 */
#include "app/JobProgress.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace zorsd {

TJobProgress::TJobProgress(QWidget* Owner, const QString& Caption)
    : QDialog(Owner), FWhat(new QLabel(this)), FBar(new QProgressBar(this)), FLeft(new QLabel(this)),
      FCancelButton(new QPushButton(QString::fromUtf8("Отмена"), this)) {
    setObjectName(QStringLiteral("JobProgress"));
    setWindowTitle(Caption);
    setModal(false); // the main window stays usable
    auto* Layout = new QVBoxLayout(this);
    FWhat->setMinimumWidth(420);
    Layout->addWidget(FWhat);
    Layout->addWidget(FBar);
    Layout->addWidget(FLeft);
    Layout->addWidget(FCancelButton, 0, Qt::AlignRight);
    // Per-mille scale: a share of 0.4567 becomes the bar value 456 in Show.
    FBar->setRange(0, 1000);
    connect(FCancelButton, &QPushButton::clicked, this, &TJobProgress::AskCancel);
}

void TJobProgress::AskCancel() {
    // Once Done has run there is no work left to stop, so a late click or close changes nothing.
    if (FFinished) return;
    FCancel = true;
    FCancelButton->setEnabled(false);
    FLeft->setText(QString::fromUtf8("Остановка после текущего файла..."));
}

// Hiding the form would leave the work running with no way to stop or see it.
void TJobProgress::reject() { AskCancel(); }

void TJobProgress::closeEvent(QCloseEvent* Event) {
    if (FFinished) return QDialog::closeEvent(Event);
    AskCancel();
    Event->ignore();
}

TJobProgress::~TJobProgress() {
    // The flag is set before the join so that work polling it can stop; destroying a still
    // joinable std::thread would call std::terminate.
    FCancel = true;
    if (FWorker.joinable()) FWorker.join();
}

void TJobProgress::Start(TWork Work) {
    FClock.start();
    QPointer<TJobProgress> Self(this);
    FWorker = std::thread([this, Self, Work = std::move(Work)] {
        const TReport Report = [this, Self](const TJobState& State) {
            QMetaObject::invokeMethod(
                this,
                [this, Self, State] {
                    // Self is null once the dialog is destroyed, so a report still in the queue is
                    // dropped rather than touching a dead form.
                    if (Self) Show(State);
                },
                Qt::QueuedConnection);
        };
        Work(Report, FCancel);
        QMetaObject::invokeMethod(
            this,
            [this, Self] {
                if (Self) Done();
            },
            Qt::QueuedConnection);
    });
    show();
}

QString TJobProgress::TimeLeftText(double ShareDone, qint64 ElapsedMs) {
    if (ShareDone <= 0.0 || ElapsedMs < 1000) return QString::fromUtf8("оценка времени...");
    // For example, 20000 ms at a share of 0.2 gives 20000 * 0.8 / 0.2 / 1000 = 80 seconds, shown
    // as 1 min 20 sec.
    const auto Left = static_cast<qint64>(std::llround(ElapsedMs * (1.0 - ShareDone) / ShareDone / 1000.0));
    if (Left >= 60) return QString::fromUtf8("осталось %1 мин %2 сек").arg(Left / 60).arg(Left % 60);
    return QString::fromUtf8("осталось %1 сек").arg(Left);
}

void TJobProgress::Show(const TJobState& State) {
    if (FFinished) return;
    // Bytes take precedence over file counts whenever a byte total is known; with neither total
    // the bar stays at zero.
    const double Share = State.BytesTotal > 0 ? double(State.BytesDone) / double(State.BytesTotal)
                         : State.Total > 0    ? double(State.Done) / double(State.Total)
                                              : 0.0;
    FBar->setValue(static_cast<int>(Share * 1000));
    // Counts the file in progress: Done 2 of Total 5 reads "3 из 5", and once Done reaches Total
    // no extra one is added.
    FWhat->setText(QString::fromUtf8("%1 из %2: %3")
                       .arg(State.Done + (State.Done < State.Total ? 1 : 0))
                       .arg(State.Total)
                       .arg(State.Current));
    // While cancelling, the stop notice set by AskCancel stays in place of the estimate.
    if (!FCancel) FLeft->setText(TimeLeftText(Share, FClock.elapsed()));
}

void TJobProgress::Done() {
    // Posting this call is the worker's last step, so the join returns promptly.
    if (FWorker.joinable()) FWorker.join();
    FFinished = true;
    hide();
    emit Finished();
}

} // namespace zorsd
