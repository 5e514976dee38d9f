// The play panel: the player's queued start, the 50 ms position poll with end
// detection, the position bar and waveform seeks, and the extraction of the
// current row that every Play, row click and save begins with.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

#include "app/Dialogs.h"
#include "app/PlayPanel.h"
#include "app/RecordList.h"
#include "app/Umain.h"
#include "audio/Extract.h"
#include "audio/Player.h"
#include "store/RecordHeader.h"
#include "support/File.h"
#include "support/Func.h"

namespace zorsd {

namespace {

// The queued start travels as a posted event of this type.
const QEvent::Type PlayStartEvent = static_cast<QEvent::Type>(QEvent::User + PlayStartMessage);

} // namespace

QString TFormMainSd::FormatPlayTime(int Ms) { return TPlayPanel::FormatPlayTime(Ms); }

bool TFormMainSd::event(QEvent* Event) {
    if (Event->type() == PlayStartEvent) {
        PlayStart();
        return true;
    }
    return QMainWindow::event(Event);
}

// A player that cannot open or start shows its reason the way any error that
// ends a user action is shown; the action ends there.
static void ShowPlayerError(TFormMainSd& Form, const std::string& Text) {
    Form.Dialogs().ShowErrorMessage(&Form, QString::fromStdString(Text), QGuiApplication::applicationDisplayName());
}

void TFormMainSd::OpenPlayerFile(const QString& Name) {
    TPlayer& P = Player();
    if (Name.isEmpty()) {
        if (P.Mode() != TPlayerMode::Playing) return;
        FPosUpdateTimer->stop();
        P.Stop();
        P.Seek(0);
        P.Close();
        FPanelPlay->ResetPosition();
        return;
    }
    FPosUpdateTimer->stop();
    if (P.Mode() == TPlayerMode::Playing) {
        P.Stop();
        P.Close();
    }
    P.SetFileName(Name.toStdString());
    P.SetTimeFormatMilliseconds();
    std::string Error;
    if (!P.Open(Error)) {
        ShowPlayerError(*this, Error);
        return;
    }
    FPanelPlay->SetLength(P.Length());
    PlayStartPosition = 0;
    QCoreApplication::postEvent(this, new QEvent(PlayStartEvent));
}

void TFormMainSd::PlayStart() {
    TPlayer& P = Player();
    FPanelPlay->SetLength(P.Length());
    P.SetStartPosition(PlayStartPosition);
    P.Play();
    // No sound output: say so instead of following a playback that never runs.
    if (P.Mode() != TPlayerMode::Playing && !P.ErrorText().empty()) {
        ShowPlayerError(*this, P.ErrorText());
        return;
    }
    FPosUpdateTimer->start();
}

void TFormMainSd::PosUpdateTimerTimer() {
    TPlayer& P = Player();
    const int Position = P.Position();
    const int Length = P.Length();
    FPanelPlay->ShowPosition(Position, Length);
    // The sound output went away mid-play: stop following and say why.
    if (P.Mode() == TPlayerMode::Stopped && Position != Length && !P.ErrorText().empty()) {
        FPosUpdateTimer->stop();
        ShowPlayerError(*this, P.ErrorText());
        return;
    }
    if (P.Mode() == TPlayerMode::Stopped && Length != 0 && Position == Length) {
        P.Stop();
        P.Seek(0);
        FPanelPlay->ResetPosition();
        FPosUpdateTimer->stop();
    }
}

void TFormMainSd::BitBtnPlayClick() {
    OpenPlayerFile(QString());
    if (!PrepareCurrentRecord()) return;
    const std::string Wav = WorkFolder + RecordWavFileName;
    if (FileExists(Wav)) OpenPlayerFile(QString::fromStdString(Wav));
}

void TFormMainSd::BitBtnStopClick() { OpenPlayerFile(QString()); }

void TFormMainSd::TrackBarPosMouseDown(int X) {
    TPlayer& P = Player();
    if (P.Mode() != TPlayerMode::Playing) return;
    const int At = FPanelPlay->MoveBarToPixel(X);
    if (At < 0) return;
    P.Stop();
    P.SetStartPosition(At);
    P.Play();
}

void TFormMainSd::FrameWave1PaintBox1MouseDown(int X) {
    TPlayer& P = Player();
    if (FPanelPlay->WaveEnvelopeCount() == 0) return;
    if (FPosUpdateTimer->isActive()) {
        const int At = FPanelPlay->WavePositionAt(X);
        if (At >= P.Length()) return;
        if (P.Mode() == TPlayerMode::Playing) {
            const int Start = FPanelPlay->MoveBar(At);
            P.Stop();
            P.SetStartPosition(Start);
            P.Play();
            return;
        }
    }
    if (P.FileName().empty()) {
        BitBtnPlayClick();
        return;
    }
    // Re-open the file played last and start at the click.
    const int At = FPanelPlay->WavePositionAt(X);
    FPosUpdateTimer->stop();
    P.Close();
    FPanelPlay->ResetPosition();
    std::string Error;
    if (!P.Open(Error)) {
        ShowPlayerError(*this, Error);
        return;
    }
    FPanelPlay->SetLength(P.Length());
    PlayStartPosition = At < P.Length() ? At : 0;
    QCoreApplication::postEvent(this, new QEvent(PlayStartEvent));
}

bool TFormMainSd::ExtractRecord(int RowIndex) {
    OpenPlayerFile(QString());
    if (RowIndex < 0 || RowIndex >= FListView1->Count()) return false;
    if (WorkFolder.empty()) { // none could be made (Windows gives no fall-back)
        Dialogs().ShowErrorMessage(this, QString::fromUtf8(NoWorkFolderText), QStringLiteral("Ошибка"));
        return false;
    }
    // The row's slot is read again first: a card swapped in its reader must
    // not be played or saved under the old card's row.
    const TRecordRow Row = FListView1->RecordRow(RowIndex);
    const TExtractResult Result = ExtractRecording(
        DrivePath, Row, WorkFolder, FormatSettings, [this](const std::string& Line) { AddDebugLine(Line); },
        SaveFileName);
    if (Result == TExtractResult::CardChanged)
        Dialogs().ShowErrorMessage(this, QString::fromStdString(CardChangedText(Row)), QStringLiteral("Ошибка"));
    return Result == TExtractResult::Made;
}

bool TFormMainSd::PrepareCurrentRecord() {
    const int Row = FListView1->CurrentRow();
    if (Row < 0) return false;
    const bool Ok = ExtractRecord(Row);
    if (Ok) {
        const std::array<uint8_t, RecordHeaderSize> Bytes = FListView1->Header(Row);
        FPanelPlay->LoadWave(QString::fromStdString(WorkFolder + RecordRawFileName),
                             QString::fromStdString(WaveformHintText(ParseRecordHeader(Bytes.data()), FormatSettings)));
        emit RecordPrepared(Row);
    } else {
        FPanelPlay->ClearWaveHint();
    }
    return Ok;
}

} // namespace zorsd
