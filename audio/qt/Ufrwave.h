// TFrameWave: the loudness strip of the prepared recording, one bar per
// column, a centre line and a red marker at the play position. Any mouse press
// on it is reported as PaintBoxMouseDown(x); the window decides what it means.
#pragma once

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace zorsd {

class TFrameWave : public QWidget {
    Q_OBJECT
public:
    explicit TFrameWave(QWidget* Parent = nullptr);

    void ClearWave();                           // no repaint by itself
    bool LoadWaveFile(const QString& FileName); // companded bytes, e.g. "sdrecord.raw"
    void SetPlayPosition(int Ms);               // repaints only on a change
    int PixelToPosition(int X) const;           // ms of column X

    int EnvelopeCount() const { return static_cast<int>(Envelope.size()); }
    int PlayPosition() const { return FPlayPosition; }
    // Repaint requests made so far (loads and position changes), for tests.
    int RepaintRequests() const { return FRepaintRequests; }

    // Draws the view into an off-screen picture of W x H.
    QImage PaintBox1Paint(int W, int H) const;

    std::vector<uint8_t> Envelope;

signals:
    void PaintBoxMouseDown(int X);

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    QSize sizeHint() const override;

private:
    void RequestRepaint();

    int FPlayPosition = 0;
    int FRepaintRequests = 0;
};

} // namespace zorsd
