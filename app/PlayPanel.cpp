/*
 * Builds the bottom playback panel: Play, Stop and Save buttons, a position slider with its mm:ss
 * text, and a waveform frame. The panel never drives playback itself. Button clicks and mouse
 * presses leave as signals, and the window feeds the panel back through SetLength, ShowPosition,
 * ResetPosition and MoveBar. The slider takes no mouse input of its own: an event filter turns
 * presses and left-button drags into PositionBarMouseDown, and the window can map that X back to
 * milliseconds with MoveBarToPixel. Arrange re-fits the widths on every resize, and the panel
 * starts hidden.
 */
#include "app/PlayPanel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>

#include <cstdio>

#include "app/Controls.h"
#include "audio/qt/Ufrwave.h"

namespace zorsd {

namespace {

const QString ResetPositionText = QStringLiteral("00:00/00:00");

} // namespace

TPlayPanel::TPlayPanel(QWidget* Parent) : QFrame(Parent) {
    setFrameShape(QFrame::StyledPanel);
    setFixedHeight(218);
    setProperty("HelpContext", 20);
    FBitBtnPlay = MakeBitBtn(this, 24, QStyle::SP_MediaPlay, "Воспроизведение текущей записи");
    FBitBtnStop = MakeBitBtn(this, 105, QStyle::SP_MediaStop, "Остановить воспроизведение");
    FBitBtnSave = MakeBitBtn(this, 757, QStyle::SP_DialogSaveButton, "Сохранить выделенные записи в отдельные файлы");
    FBitBtnSave->setProperty("HelpContext", 30);
    FTrackBarPos = new QSlider(Qt::Horizontal, this);
    FTrackBarPos->setGeometry(216, 16, 500, 33);
    // The range stays 0..0 until SetLength gives a length, so until then MoveBar clamps every
    // request to 0.
    FTrackBarPos->setRange(0, 0);
    FTrackBarPos->setTickPosition(QSlider::TicksBelow);
    // The range is in milliseconds, so one tick marks each second.
    FTrackBarPos->setTickInterval(1000);
    FTrackBarPos->setToolTip(QStringLiteral("Индикатор воспроизведения"));
    FTrackBarPos->setFocusPolicy(Qt::NoFocus);
    // The bar does not move by itself: the window seeks the player to the mouse.
    FTrackBarPos->installEventFilter(this);
    // Wider than designed: the desktop's bold font needs more room than Tahoma.
    FLabelPos = MakeLabel(this, 432, 48, 160, 22, QStringLiteral("00:00 / 00:00"));
    FLabelPos->setAlignment(Qt::AlignCenter);
    QFont Bold = FLabelPos->font();
    Bold.setBold(true);
    FLabelPos->setFont(Bold);
    FFrameWave1 = new TFrameWave(this);
    FFrameWave1->setGeometry(24, 78, 785, 128);
    // Constructed hidden; the owner decides when the panel appears.
    hide();

    // The buttons are re-emitted as panel signals, so the window connects to the panel and not to
    // its children.
    connect(FBitBtnPlay, &QPushButton::clicked, this, [this] { emit PlayClicked(); });
    connect(FBitBtnStop, &QPushButton::clicked, this, [this] { emit StopClicked(); });
    connect(FBitBtnSave, &QPushButton::clicked, this, [this] { emit SaveClicked(); });
    connect(FFrameWave1, &TFrameWave::PaintBoxMouseDown, this, [this](int X) { emit WaveMouseDown(X); });
}

// Integer division drops the remainder and minutes are not capped: 125999 ms gives 125 s and
// "02:05", while 6000000 ms gives "100:00".
QString TPlayPanel::FormatPlayTime(int Ms) {
    const int Seconds = Ms / 1000;
    char Text[32];
    std::snprintf(Text, sizeof Text, "%02d:%02d", Seconds / 60, Seconds % 60);
    return QString::fromLatin1(Text);
}

void TPlayPanel::SetLength(int Ms) { FTrackBarPos->setMaximum(Ms); }

void TPlayPanel::ShowPosition(int Position, int Length) {
    // No blanks around '/' while playing, blanks in the caption before: both as designed.
    FLabelPos->setText(FormatPlayTime(Position) + "/" + FormatPlayTime(Length));
    // QSlider clamps the value to the maximum from SetLength, but the waveform receives the
    // unclamped Position.
    FTrackBarPos->setValue(Position);
    FFrameWave1->SetPlayPosition(Position);
}

void TPlayPanel::ResetPosition() {
    FTrackBarPos->setValue(0);
    FFrameWave1->SetPlayPosition(0);
    FLabelPos->setText(ResetPositionText);
}

// Returns the value after QSlider's clamping: with a maximum of 60000, MoveBar(70000) returns
// 60000 and a negative request returns 0.
int TPlayPanel::MoveBar(int Ms) {
    FTrackBarPos->setValue(Ms);
    return FTrackBarPos->value();
}

// Maps X proportionally across the slider's contents width: a width of 500 and a maximum of 60000
// turn X 125 into 15000. A zero width would divide by zero, so -1 is returned instead.
int TPlayPanel::MoveBarToPixel(int X) {
    const int Width = FTrackBarPos->contentsRect().width();
    if (Width <= 0) return -1;
    const float Value = static_cast<float>(static_cast<double>(X) / Width * FTrackBarPos->maximum());
    return MoveBar(static_cast<int>(Value));
}

void TPlayPanel::LoadWave(const QString& RawFile, const QString& Hint) {
    FFrameWave1->LoadWaveFile(RawFile);
    FFrameWave1->update();
    FFrameWave1->setToolTip(Hint);
}

void TPlayPanel::ClearWaveHint() { FFrameWave1->setToolTip(QString()); }

int TPlayPanel::WaveEnvelopeCount() const { return FFrameWave1->EnvelopeCount(); }

int TPlayPanel::WavePositionAt(int X) const { return FFrameWave1->PixelToPosition(X); }

// The offsets keep the construction layout at a width of 849. The slider becomes 499 wide, the
// waveform 801, and the Save button stays at x 757.
void TPlayPanel::Arrange() {
    const int PlayWidth = width();
    FTrackBarPos->resize(PlayWidth - 350, FTrackBarPos->height());
    FLabelPos->move(FTrackBarPos->x() + FTrackBarPos->width() / 2 - FLabelPos->width() / 2, FLabelPos->y());
    FFrameWave1->resize(PlayWidth - 48, FFrameWave1->height());
    FFrameWave1->update();
    // The save button keeps its designed distance from the right edge.
    FBitBtnSave->move(PlayWidth - (849 - 757), FBitBtnSave->y());
}

void TPlayPanel::resizeEvent(QResizeEvent* Event) {
    QFrame::resizeEvent(Event);
    Arrange();
}

// Mouse presses, double clicks and moves on the slider are always consumed, so it never moves
// itself. A move without the left button is swallowed as well, and every other event passes
// through.
bool TPlayPanel::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == FTrackBarPos) {
        switch (Event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            emit PositionBarMouseDown(static_cast<int>(static_cast<QMouseEvent*>(Event)->position().x()));
            return true;
        case QEvent::MouseMove: {
            auto* Mouse = static_cast<QMouseEvent*>(Event);
            if (Mouse->buttons() & Qt::LeftButton) emit PositionBarMouseDown(static_cast<int>(Mouse->position().x()));
            return true;
        }
        default: break;
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

} // namespace zorsd
