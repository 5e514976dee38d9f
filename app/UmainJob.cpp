// Long work of the window on a worker thread with the progress form: the card
// archive and the save of many recordings. One at a time; the archive menu
// item is off meanwhile, and the card lock keeps a restore off the card.
#include "app/Umain.h"

#include <QMetaObject>
#include <QPointer>

#include "app/JobProgress.h"
#include "app/MainMenus.h"

namespace zorsd {

bool TFormMainSd::JobRunning() {
    if (!FJob || !FJob->Running()) return false;
    FJob->raise(); // the work under way shows itself instead of a second one starting
    FJob->activateWindow();
    return true;
}

QString TFormMainSd::ScanNotDoneText() {
    return QStringLiteral("Просмотр карты ещё не закончен: команда для всех записей карты доступна после его "
                          "окончания.");
}

QString TFormMainSd::LinesText(const std::vector<std::string>& Lines, size_t Shown) {
    QString Text;
    for (size_t I = 0; I < Lines.size() && I < Shown; ++I)
        Text += QStringLiteral("\n") + QString::fromStdString(Lines[I]);
    if (Lines.size() > Shown)
        Text += QStringLiteral("\n... и ещё %1, все причины в отладочном журнале (Ctrl+D)").arg(Lines.size() - Shown);
    return Text;
}

void TFormMainSd::StartJob(const QString& Caption, const TJobWork& Work, const std::function<void()>& Done) {
    QPointer<TFormMainSd> Self(this);
    // Log lines of the worker reach the log on the window thread.
    const TDebugLog Log = [Self](const std::string& Line) {
        QMetaObject::invokeMethod(
            Self,
            [Self, Line] {
                if (Self) Self->AddDebugLine(Line);
            },
            Qt::QueuedConnection);
    };
    FMenus->mArchive()->setEnabled(false);
    FJob = std::make_unique<TJobProgress>(this, Caption);
    FJobCard = DrivePath;
    connect(FJob.get(), &TJobProgress::Finished, this, [this, Done] {
        FMenus->mArchive()->setEnabled(TotalSectors != 0);
        Done();
    });
    FJob->Start([Work, Log](const TJobProgress::TReport& Report, const std::atomic<bool>& Cancel) {
        Work(
            Log,
            [&Report](const TArchiveProgress& P) {
                Report({P.Done, P.Total, P.BytesDone, P.BytesTotal, QString::fromStdString(P.Current)});
            },
            Cancel);
    });
}

} // namespace zorsd
