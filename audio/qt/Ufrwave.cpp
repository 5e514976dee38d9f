/*
 * Draws a loudness strip for a loaded envelope and reports mouse presses. LoadWaveFile fills
 * Envelope through LoadEnvelopeFile, and SetPlayPosition moves the marker. Each of them counts a
 * repaint request and schedules update(). paintEvent renders the whole strip off-screen through
 * PaintBox1Paint and copies it in one drawImage. Column heights, the drawn count and the marker's
 * x come from ComputeWaveColumns and WaveBarHalfHeight, so this file only fills, strokes and
 * outlines.
 */
#include "audio/qt/Ufrwave.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "audio/Envelope.h"

namespace zorsd {

namespace {

// A horizontal or vertical 1-pixel line from (X0, Y0) towards (X1, Y1) with
// the end point left out, the way the design's line drawing works.
void LineExcludingEnd(QPainter& P, int X0, int Y0, int X1, int Y1) {
    if (X0 == X1 && Y0 == Y1) return;
    const int Dx = (X1 > X0) - (X1 < X0);
    const int Dy = (Y1 > Y0) - (Y1 < Y0);
    // The line stops one pixel short: (3,10) towards (3,20) gives Dy = 1 and draws rows 10 to 19.
    P.drawLine(X0, Y0, X1 - Dx, Y1 - Dy);
}

} // namespace

TFrameWave::TFrameWave(QWidget* Parent) : QWidget(Parent) {
    setAttribute(Qt::WA_OpaquePaintEvent); // every pixel is painted from the off-screen picture
    resize(689, 94);
}

QSize TFrameWave::sizeHint() const { return {689, 94}; }

void TFrameWave::RequestRepaint() {
    ++FRepaintRequests;
    update();
}

void TFrameWave::ClearWave() {
    Envelope.clear();
    Envelope.shrink_to_fit();
    FPlayPosition = 0;
}

bool TFrameWave::LoadWaveFile(const QString& FileName) {
    ClearWave();
    // The first request shows the cleared strip at once; the second comes only if something
    // loaded, even partly after a failure.
    RequestRepaint();
    const bool Ok = LoadEnvelopeFile(FileName.toStdString(), Envelope);
    if (Ok || !Envelope.empty()) RequestRepaint();
    return Ok;
}

void TFrameWave::SetPlayPosition(int Ms) {
    if (Ms == FPlayPosition) return;
    FPlayPosition = Ms;
    RequestRepaint();
}

int TFrameWave::PixelToPosition(int X) const { return EnvelopePixelToPosition(X, width(), EnvelopeCount()); }

QImage TFrameWave::PaintBox1Paint(int W, int H) const {
    if (W <= 0 || H <= 0) return {};
    QImage Picture(W, H, QImage::Format_RGB32);
    if (Picture.isNull()) return {}; // out of memory: the view keeps what it showed
    const TWaveColumns C = ComputeWaveColumns(Envelope, W, FPlayPosition);
    const int N = C.Drawn;

    QPainter P(&Picture);
    P.setRenderHint(QPainter::Antialiasing, false);
    // Columns 0 to N, one past the last bar, are black and the rest grey: W = 689 and N = 100 give
    // black 0–100 and grey 101–688.
    P.fillRect(QRect(0, 0, N + 1, H), QColor(0, 0, 0));
    if (N < W) P.fillRect(QRect(N + 1, 0, W - (N + 1), H), QColor(192, 192, 192));

    // For odd heights the bars sit one row low: H = 95 gives Mid 47 but Centre 48.
    const int Mid = H / 2;
    const int Centre = H - Mid;
    P.setPen(QPen(QColor(255, 255, 0), 1, Qt::SolidLine));
    for (int I = 0; I < N; ++I) {
        const int D = WaveBarHalfHeight(C.Columns[static_cast<size_t>(I)], H);
        if (D > 0) LineExcludingEnd(P, I, Centre - D, I, Centre + D);
    }
    P.setPen(QPen(QColor(255, 255, 255), 1));
    P.setBrush(Qt::NoBrush);
    P.drawRect(0, 0, W - 1, H - 1);
    P.setPen(QPen(QColor(255, 255, 0), 1));
    LineExcludingEnd(P, 0, Mid, N - 1, Mid);
    P.setPen(QPen(QColor(255, 0, 0), 1));
    LineExcludingEnd(P, C.Marker, 1, C.Marker, H - 1);
    P.end();
    return Picture;
}

void TFrameWave::paintEvent(QPaintEvent*) {
    const QImage Picture = PaintBox1Paint(width(), height());
    if (Picture.isNull()) return;
    QPainter P(this);
    P.drawImage(0, 0, Picture);
}

void TFrameWave::mousePressEvent(QMouseEvent* Event) {
    emit PaintBoxMouseDown(static_cast<int>(Event->position().x()));
    Event->accept();
}

} // namespace zorsd
