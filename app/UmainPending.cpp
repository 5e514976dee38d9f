// Handlers whose own files are not in the tree yet; each goes as soon as its
// file defines it.
#include "app/Umain.h"

#include <QEvent>

namespace zorsd {

void TFormMainSd::OpenPlayerFile(const QString&) {}
void TFormMainSd::PlayStart() {}
void TFormMainSd::PosUpdateTimerTimer() {}
void TFormMainSd::BitBtnPlayClick() {}
void TFormMainSd::BitBtnStopClick() {}
void TFormMainSd::TrackBarPosMouseDown(int) {}
void TFormMainSd::FrameWave1PaintBox1MouseDown(int) {}
QString TFormMainSd::FormatPlayTime(int) { return {}; }
bool TFormMainSd::ExtractRecord(int) { return false; }
bool TFormMainSd::PrepareCurrentRecord() { return false; }
bool TFormMainSd::event(QEvent* Event) { return QMainWindow::event(Event); }

} // namespace zorsd
