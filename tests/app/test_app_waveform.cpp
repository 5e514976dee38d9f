// The waveform view as the user sees it: pixels of the grabbed widget, the
// click-to-position arithmetic at the window's size, and its mouse signal.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <string>

#include "audio/qt/Ufrwave.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;

namespace {

const QColor Black(0, 0, 0), Silver(192, 192, 192), White(255, 255, 255), Yellow(255, 255, 0), Red(255, 0, 0);

// Writes Bytes into the test's temporary folder under Name and returns the full path, so each test
// can hand raw companded bytes to LoadWaveFile as a file on disk.
QString Companded(const QTemporaryDir& Dir, const QString& Name, const std::string& Bytes) {
    const QString Path = Dir.filePath(Name);
    testkit::WriteWholeFile(Path.toStdString(), Bytes);
    return Path;
}

} // namespace

class TestWaveform : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;

    // Shows the view before grabbing so it renders at the size set by resize. Converting to RGB32
    // makes pixelColor return plain RGB values that compare equal to the colour constants whatever
    // format the grab produced.
    static QImage Grab(TFrameWave& View) {
        View.show();
        return View.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

private slots:
    void emptyEnvelopeShowsOneBlackColumnThenSilver() {
        TFrameWave View;
        View.resize(785, 128);
        // Going by the 80 bytes per envelope block used below, 79 bytes fall short of one block,
        // so the load succeeds with no envelope at all.
        QVERIFY(View.LoadWaveFile(Companded(FDir, "short.raw", std::string(79, '\0'))));
        QCOMPARE(View.EnvelopeCount(), 0);
        const QImage P = Grab(View);
        QCOMPARE(P.size(), QSize(785, 128));
        // Each row names a pixel, its expected colour and a label that QVERIFY2 prints when that
        // pixel differs.
        const struct {
            int X, Y;
            QColor Colour;
            const char* What;
        } Pixels[] = {
            {0, 0, White, "frame, top left"},    {784, 127, White, "frame, bottom right"},
            {400, 0, White, "frame, top"},       {784, 64, White, "frame, right"},
            {0, 64, Red, "marker at x 0"},       {0, 1, Red, "marker from y 1"},
            {0, 126, Red, "marker to y 126"},    {1, 64, Silver, "silver after the strip"},
            {400, 64, Silver, "no centre line"},
        };
        for (const auto& Px : Pixels) QVERIFY2(P.pixelColor(Px.X, Px.Y) == Px.Colour, Px.What);
    }

    void narrowEnvelopeIsDrawnOneColumnPerBlock() {
        // 100 loud blocks (255), then 200 quiet ones (0).
        TFrameWave View;
        View.resize(785, 128);
        // Blocks are 80 bytes each, so 100 * 80 + 200 * 80 bytes give 300 blocks. That is narrower
        // than the 785-pixel window, so each block gets one column.
        const std::string Raw = std::string(100 * 80, '\x00') + std::string(200 * 80, '\xFF');
        QVERIFY(View.LoadWaveFile(Companded(FDir, "300.raw", Raw)));
        QCOMPARE(View.EnvelopeCount(), 300);
        View.SetPlayPosition(1500);
        const QImage P = Grab(View);
        const struct {
            int X, Y;
            QColor Colour;
            const char* What;
        } Pixels[] = {
            {50, 1, Yellow, "full bar reaches y 1"},
            {50, 126, Yellow, "full bar reaches y 126"},
            {50, 127, White, "frame below the bar"},
            {200, 10, Black, "quiet column"},
            {200, 64, Yellow, "centre line"},
            {298, 64, Yellow, "centre line to n - 2"},
            {299, 64, Black, "centre line end left out"},
            {300, 10, Black, "black strip to n"},
            {301, 10, Silver, "silver from n + 1"},
            {150, 10, Red, "marker at 1500 ms"},
            {150, 0, White, "marker starts at y 1"},
        };
        for (const auto& Px : Pixels) QVERIFY2(P.pixelColor(Px.X, Px.Y) == Px.Colour, Px.What);
        QCOMPARE(View.PixelToPosition(150), 1500);
    }

    void fullSlotIsAveragedAndTheMarkerFollows() {
        TFrameWave View;
        View.resize(785, 128);
        // 4687 * 512 = 2,399,744 bytes. Divided into 80-byte blocks that gives 29996 whole blocks,
        // and the trailing 64 bytes form no block. That is far more blocks than columns, so
        // several blocks are averaged into each column.
        QVERIFY(View.LoadWaveFile(Companded(FDir, "slot.raw", std::string(4687 * 512, '\x10'))));
        QCOMPARE(View.EnvelopeCount(), 29996);
        QCOMPARE(View.PixelToPosition(100), 38211);
        // Setting the position that PixelToPosition gave for column 100 draws the marker at column
        // 99, leaving column 100 free for the bar checks.
        View.SetPlayPosition(38211);
        const QImage P = Grab(View);
        QCOMPARE(P.pixelColor(99, 5), Red);
        QCOMPARE(P.pixelColor(100, 5), Black); // 153 -> bars of 38: y 26..101
        QCOMPARE(P.pixelColor(100, 64 - 38), Yellow);
        QCOMPARE(P.pixelColor(100, 64 - 39), Black);
        QCOMPARE(P.pixelColor(783, 64), Yellow); // every column carries envelope
    }

    void loadClearsPositionAndFailedLoadEmpties() {
        TFrameWave View;
        View.resize(785, 128);
        QVERIFY(View.LoadWaveFile(Companded(FDir, "a.raw", std::string(800, '\0'))));
        View.SetPlayPosition(70);
        // Loading a second time resets the play position to 0, even when the file is the same.
        QVERIFY(View.LoadWaveFile(Companded(FDir, "a.raw", std::string(800, '\0'))));
        QCOMPARE(View.PlayPosition(), 0);
        // A failed load does not keep the previous envelope; it leaves the view empty.
        QVERIFY(!View.LoadWaveFile(FDir.filePath("missing.raw")));
        QCOMPARE(View.EnvelopeCount(), 0);
    }

    // The view is never shown here, so RepaintRequests counts the requests SetPlayPosition makes,
    // not actual paints.
    void samePositionRequestsNoRepaint() {
        TFrameWave View;
        View.SetPlayPosition(500);
        const int Before = View.RepaintRequests();
        View.SetPlayPosition(500);
        QCOMPARE(View.RepaintRequests(), Before);
        View.SetPlayPosition(510);
        QCOMPARE(View.RepaintRequests(), Before + 1);
    }

    void anyButtonReportsTheColumn() {
        TFrameWave View;
        View.resize(785, 128);
        View.show();
        QSignalSpy Spy(&View, &TFrameWave::PaintBoxMouseDown);
        // The right and left buttons both emit the signal, and its first argument is the x column
        // only.
        QTest::mousePress(&View, Qt::RightButton, {}, QPoint(123, 40));
        QTest::mousePress(&View, Qt::LeftButton, {}, QPoint(7, 100));
        QCOMPARE(Spy.count(), 2);
        QCOMPARE(Spy.at(0).at(0).toInt(), 123);
        QCOMPARE(Spy.at(1).at(0).toInt(), 7);
    }
};

// The moc include below is needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestWaveform)
#include "test_app_waveform.moc"
