#include "app/BoundsAdapter.h"

#include <QWidget>

namespace zorsd {

// The frame is larger than the client area by the window manager's
// decorations; sizes are stored as outer sizes and applied back by taking
// the same margins off again (zero before the window is first shown).
namespace {
int FrameExtraWidth(const QWidget* W) { return W->frameGeometry().width() - W->width(); }
int FrameExtraHeight(const QWidget* W) { return W->frameGeometry().height() - W->height(); }
} // namespace

std::string TBoundsAdapter::WindowName() const { return FWidget->objectName().toStdString(); }
int TBoundsAdapter::Left() const { return FWidget->frameGeometry().x(); }
int TBoundsAdapter::Top() const { return FWidget->frameGeometry().y(); }
int TBoundsAdapter::Width() const { return FWidget->frameGeometry().width(); }
int TBoundsAdapter::Height() const { return FWidget->frameGeometry().height(); }

// QWidget::move places the frame's top left corner of a top-level window.
void TBoundsAdapter::SetLeft(int Value) { FWidget->move(Value, FWidget->frameGeometry().y()); }
void TBoundsAdapter::SetTop(int Value) { FWidget->move(FWidget->frameGeometry().x(), Value); }

void TBoundsAdapter::SetWidth(int Value)
{
    FWidget->resize(Value - FrameExtraWidth(FWidget), FWidget->height());
}

void TBoundsAdapter::SetHeight(int Value)
{
    FWidget->resize(FWidget->width(), Value - FrameExtraHeight(FWidget));
}

} // namespace zorsd
