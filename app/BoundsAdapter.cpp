#include "app/BoundsAdapter.h"

#include <QEvent>
#include <QObject>
#include <QWidget>

namespace zorsd {

// The frame is larger than the client area by the window manager's
// decorations; sizes are stored as outer sizes and applied back by taking
// the same margins off again (zero before the window is first shown).
namespace {
int FrameExtraWidth(const QWidget* W) { return W->frameGeometry().width() - W->width(); }
int FrameExtraHeight(const QWidget* W) { return W->frameGeometry().height() - W->height(); }

const char* const PendingWidth = "zorsdPendingOuterWidth";
const char* const PendingHeight = "zorsdPendingOuterHeight";

// A window manager frames a window only once it is mapped, so an outer size
// restored before that was applied as if there were no frame. When the window
// is first activated its frame is known: the stored outer size is applied
// again, keeping the window's centre, so a remembered size does not grow by
// the frame on every use.
class TPendingOuterSize : public QObject {
public:
    explicit TPendingOuterSize(QWidget* Widget) : QObject(Widget) { Widget->installEventFilter(this); }

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::WindowActivate) {
            auto* W = static_cast<QWidget*>(Watched);
            Reapply(W);
            W->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    static void Reapply(QWidget* W) {
        const QVariant Wv = W->property(PendingWidth), Hv = W->property(PendingHeight);
        W->setProperty(PendingWidth, QVariant());
        W->setProperty(PendingHeight, QVariant());
        const int Width = Wv.isValid() ? Wv.toInt() - FrameExtraWidth(W) : W->width();
        const int Height = Hv.isValid() ? Hv.toInt() - FrameExtraHeight(W) : W->height();
        if (Width == W->width() && Height == W->height()) return;
        const QPoint Centre = W->geometry().center();
        W->resize(Width, Height);
        QRect R = W->geometry();
        R.moveCenter(Centre);
        W->move(W->pos() + (R.topLeft() - W->geometry().topLeft()));
    }
};

void KeepUntilFramed(QWidget* W, const char* Name, int Value) {
    if (W->isVisible()) return;
    const bool AlreadyPending = W->property(PendingWidth).isValid() || W->property(PendingHeight).isValid();
    W->setProperty(Name, Value);
    if (!AlreadyPending) new TPendingOuterSize(W);
}
} // namespace

std::string TBoundsAdapter::WindowName() const { return FWidget->objectName().toStdString(); }
int TBoundsAdapter::Left() const { return FWidget->frameGeometry().x(); }
int TBoundsAdapter::Top() const { return FWidget->frameGeometry().y(); }
int TBoundsAdapter::Width() const { return FWidget->frameGeometry().width(); }
int TBoundsAdapter::Height() const { return FWidget->frameGeometry().height(); }

// QWidget::move places the frame's top left corner of a top-level window.
void TBoundsAdapter::SetLeft(int Value) { FWidget->move(Value, FWidget->frameGeometry().y()); }
void TBoundsAdapter::SetTop(int Value) { FWidget->move(FWidget->frameGeometry().x(), Value); }

void TBoundsAdapter::SetWidth(int Value) {
    FWidget->resize(Value - FrameExtraWidth(FWidget), FWidget->height());
    KeepUntilFramed(FWidget, PendingWidth, Value);
}

void TBoundsAdapter::SetHeight(int Value) {
    FWidget->resize(FWidget->width(), Value - FrameExtraHeight(FWidget));
    KeepUntilFramed(FWidget, PendingHeight, Value);
}

} // namespace zorsd
