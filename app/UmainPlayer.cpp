// The play panel: the player's queued start, the 50 ms position poll with end
// detection, the position bar and waveform seeks, and the extraction of the
// current row that every Play, row click and save begins with.
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QSlider>
#include <QTimer>

#include <cstdio>

#include "app/Dialogs.h"
#include "app/RecordList.h"
#include "app/Umain.h"
#include "audio/Extract.h"
#include "audio/Player.h"
#include "audio/qt/Ufrwave.h"
#include "store/RecordHeader.h"
#include "support/File.h"
#include "support/Func.h"

namespace zorsd {

namespace {

// The queued start travels as a posted event of this type.
const QEvent::Type PlayStartEvent = static_cast<QEvent::Type>(QEvent::User + PlayStartMessage);

const QString ResetPositionText = QStringLiteral("00:00/00:00");

} // namespace

QString TFormMainSd::FormatPlayTime(int Ms) {
    const int Seconds = Ms / 1000;
    char Text[32];
    std::snprintf(Text, sizeof Text, "%02d:%02d", Seconds / 60, Seconds % 60);
    return QString::fromLatin1(Text);
}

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
        PosUpdateTimer->stop();
        P.Stop();
        P.Seek(0);
        P.Close();
        TrackBarPos->setValue(0);
        FrameWave1->SetPlayPosition(0);
        LabelPos->setText(ResetPositionText);
        return;
    }
    PosUpdateTimer->stop();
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
    TrackBarPos->setMaximum(P.Length());
    PlayStartPosition = 0;
    QCoreApplication::postEvent(this, new QEvent(PlayStartEvent));
}

void TFormMainSd::PlayStart() {
    TPlayer& P = Player();
    TrackBarPos->setMaximum(P.Length());
    P.SetStartPosition(PlayStartPosition);
    P.Play();
    // No sound output: say so instead of following a playback that never runs.
    if (P.Mode() != TPlayerMode::Playing && !P.ErrorText().empty()) {
        ShowPlayerError(*this, P.ErrorText());
        return;
    }
    PosUpdateTimer->start();
}

void TFormMainSd::PosUpdateTimerTimer() {
    TPlayer& P = Player();
    const int Position = P.Position();
    const int Length = P.Length();
    LabelPos->setText(FormatPlayTime(Position) + "/" + FormatPlayTime(Length));
    TrackBarPos->setValue(Position);
    FrameWave1->SetPlayPosition(Position);
    // The sound output went away mid-play: stop following and say why.
    if (P.Mode() == TPlayerMode::Stopped && Position != Length && !P.ErrorText().empty()) {
        PosUpdateTimer->stop();
        ShowPlayerError(*this, P.ErrorText());
        return;
    }
    if (P.Mode() == TPlayerMode::Stopped && Length != 0 && Position == Length) {
        P.Stop();
        P.Seek(0);
        TrackBarPos->setValue(0);
        FrameWave1->SetPlayPosition(0);
        LabelPos->setText(ResetPositionText);
        PosUpdateTimer->stop();
    }
}

void TFormMainSd::BitBtnPlayClick() {
    OpenPlayerFile(QString());
    if (!PrepareCurrentRecord()) return;
    const std::string Wav = WorkFolder + RecordWavFileName;
    if (FileExists(Wav)) OpenPlayerFile(QString::fromStdString(Wav));
}

void TFormMainSd::BitBtnStopClick() {
    OpenPlayerFile(QString());
}

void TFormMainSd::TrackBarPosMouseDown(int X) {
    TPlayer& P = Player();
    if (P.Mode() != TPlayerMode::Playing) return;
    const int Width = TrackBarPos->contentsRect().width();
    if (Width <= 0) return;
    const float Value = static_cast<float>(static_cast<double>(X) / Width * TrackBarPos->maximum());
    TrackBarPos->setValue(static_cast<int>(Value)); // the bar clamps it
    P.Stop();
    P.SetStartPosition(TrackBarPos->value());
    P.Play();
}

void TFormMainSd::FrameWave1PaintBox1MouseDown(int X) {
    TPlayer& P = Player();
    if (FrameWave1->EnvelopeCount() == 0) return;
    if (PosUpdateTimer->isActive()) {
        const int At = FrameWave1->PixelToPosition(X);
        if (At >= P.Length()) return;
        if (P.Mode() == TPlayerMode::Playing) {
            TrackBarPos->setValue(At);
            P.Stop();
            P.SetStartPosition(TrackBarPos->value());
            P.Play();
            return;
        }
    }
    if (P.FileName().empty()) {
        BitBtnPlayClick();
        return;
    }
    // Re-open the file played last and start at the click.
    const int At = FrameWave1->PixelToPosition(X);
    PosUpdateTimer->stop();
    P.Close();
    TrackBarPos->setValue(0);
    FrameWave1->SetPlayPosition(0);
    LabelPos->setText(ResetPositionText);
    std::string Error;
    if (!P.Open(Error)) {
        ShowPlayerError(*this, Error);
        return;
    }
    TrackBarPos->setMaximum(P.Length());
    PlayStartPosition = At < P.Length() ? At : 0;
    QCoreApplication::postEvent(this, new QEvent(PlayStartEvent));
}

bool TFormMainSd::ExtractRecord(int RowIndex) {
    OpenPlayerFile(QString());
    if (RowIndex < 0 || RowIndex >= ListView1->Count()) return false;
    const std::array<uint8_t, RecordHeaderSize> Bytes = ListView1->Header(RowIndex);
    const TAudioRecordHeader Header = ParseRecordHeader(Bytes.data());
    return ::zorsd::ExtractRecord(
        DrivePath, Header, WorkFolder, FormatSettings, [this](const std::string& Line) { AddDebugLine(Line); },
        SaveFileName);
}

bool TFormMainSd::PrepareCurrentRecord() {
    const int Row = ListView1->CurrentRow();
    if (Row < 0) return false;
    const bool Ok = ExtractRecord(Row);
    if (Ok) {
        FrameWave1->LoadWaveFile(QString::fromStdString(WorkFolder + RecordRawFileName));
        FrameWave1->update();
        const std::array<uint8_t, RecordHeaderSize> Bytes = ListView1->Header(Row);
        FrameWave1->setToolTip(QString::fromStdString(WaveformHintText(ParseRecordHeader(Bytes.data()), FormatSettings)));
        emit RecordPrepared(Row);
    } else {
        FrameWave1->setToolTip(QString());
    }
    return Ok;
}

} // namespace zorsd
