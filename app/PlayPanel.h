// TPlayPanel: the bottom panel of the main window: the Play, Stop and Save
// buttons, the position bar with its time text, and the waveform of the
// current recording. It shows what the window tells it and reports the
// user's presses; the player itself belongs to the window.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QSlider;

namespace zorsd {

class TFrameWave;

class TPlayPanel : public QFrame {
    Q_OBJECT
public:
    explicit TPlayPanel(QWidget* Parent);

    // "mm:ss" of a time in milliseconds.
    static QString FormatPlayTime(int Ms);

    void SetLength(int Ms);                      // the position bar's end
    void ShowPosition(int Position, int Length); // time text, bar and waveform
    void ResetPosition();                        // all back to the start, "00:00/00:00"
    int MoveBar(int Ms);                         // returns where the bar stands (it clamps)
    // Moves the bar to the mouse's X and returns where it stands; -1 when the
    // bar has no width yet.
    int MoveBarToPixel(int X);

    void LoadWave(const QString& RawFile, const QString& Hint);
    void ClearWaveHint();
    int WaveEnvelopeCount() const;
    int WavePositionAt(int X) const; // ms of the waveform's column X

    // The bar, its text, the waveform and the Save button follow the width.
    void Arrange();

    // Read access for the tests.
    QPushButton* BitBtnPlay() const { return FBitBtnPlay; }
    QPushButton* BitBtnStop() const { return FBitBtnStop; }
    QPushButton* BitBtnSave() const { return FBitBtnSave; }
    QSlider* TrackBarPos() const { return FTrackBarPos; }
    const QLabel* LabelPos() const { return FLabelPos; }
    TFrameWave* FrameWave1() const { return FFrameWave1; }

signals:
    void PlayClicked();
    void StopClicked();
    void SaveClicked();
    void PositionBarMouseDown(int X); // a press, or a move with the button down
    void WaveMouseDown(int X);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    QPushButton* FBitBtnPlay;
    QPushButton* FBitBtnStop;
    QPushButton* FBitBtnSave;
    QSlider* FTrackBarPos;
    QLabel* FLabelPos;
    TFrameWave* FFrameWave1;
};

} // namespace zorsd
