#include "app/BoundsAdapter.h"

#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace zorsd {

namespace {

const char* const PendingWidth = "zorsdPendingOuterWidth";
const char* const PendingHeight = "zorsdPendingOuterHeight";

bool Framed(const QWidget* W) { return W->windowHandle() && W->windowHandle()->isExposed(); }

// A window manager frames a window only once it is mapped, so an outer size
// set before that took off a guessed frame. When the window is first exposed
// its frame is known: the outer size is applied again, keeping the window's
// centre, so that a remembered size neither grows nor shrinks by the frame.
class TPendingOuterSize : public QObject {
public:
    explicit TPendingOuterSize(QWidget* Widget) : QObject(Widget), FWidget(Widget) {
        Widget->installEventFilter(this);
        if (QWindow* Handle = Widget->windowHandle()) Handle->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* Event) override {
        const QEvent::Type T = Event->type();
        if ((T == QEvent::Expose || T == QEvent::WindowActivate) && Framed(FWidget) && !FDone) {
            FDone = true;
            Reapply(FWidget);
            deleteLater();
        }
        return false;
    }

private:
    static void Reapply(QWidget* W) {
        const QVariant Wv = W->property(PendingWidth), Hv = W->property(PendingHeight);
        W->setProperty(PendingWidth, QVariant());
        W->setProperty(PendingHeight, QVariant());
        const QMargins M = FrameMargins(W);
        const int Width = Wv.isValid() ? Wv.toInt() - M.left() - M.right() : W->width();
        const int Height = Hv.isValid() ? Hv.toInt() - M.top() - M.bottom() : W->height();
        if (Width == W->width() && Height == W->height()) return;
        QRect R = W->geometry();
        const QPoint Centre = R.center();
        R.setSize(QSize(Width, Height));
        R.moveCenter(Centre);
        W->setGeometry(R);
    }

    QWidget* FWidget;
    bool FDone = false;
};

void KeepUntilFramed(QWidget* W, const char* Name, int Value) {
    if (Framed(W)) return;
    const bool AlreadyPending = W->property(PendingWidth).isValid() || W->property(PendingHeight).isValid();
    W->setProperty(Name, Value);
    if (!AlreadyPending) new TPendingOuterSize(W);
}

} // namespace

QMargins FrameMargins(const QWidget* Window) {
    if (Framed(Window)) return Window->windowHandle()->frameMargins();
    // Not framed yet: the toolkit's own guess is not to be trusted (on X it
    // is the distance to the screen's edges); another framed window's frame
    // is the best guess, and the real one is applied once known.
    for (QWindow* Other : QGuiApplication::topLevelWindows())
        if (Other->isExposed() && Other->type() != Qt::Popup && Other->type() != Qt::ToolTip)
            return Other->frameMargins();
    return {};
}

QRect OuterGeometry(const QWidget* Window) { return Window->geometry().marginsAdded(FrameMargins(Window)); }

// The client area is placed, not the frame: QWidget::move of a window takes
// off the toolkit's guessed frame, which is wrong before the window is framed.
void MoveOuterTo(QWidget* Window, const QPoint& At) {
    const QMargins M = FrameMargins(Window);
    Window->setGeometry(QRect(At + QPoint(M.left(), M.top()), Window->size()));
}

bool PlacementWorthKeeping(const QWidget* Window) {
    // A window shown but never framed was not seen as it stands.
    if (Window->isVisible() && !Framed(Window)) return false;
    const QRect Outer = OuterGeometry(Window);
    const QList<QScreen*> Screens = QGuiApplication::screens();
    if (Screens.isEmpty()) return true;
    for (const QScreen* Screen : Screens)
        if (Screen->geometry().intersects(Outer)) return true;
    return false;
}

std::string TBoundsAdapter::WindowName() const { return FWidget->objectName().toStdString(); }
int TBoundsAdapter::Left() const { return OuterGeometry(FWidget).x(); }
int TBoundsAdapter::Top() const { return OuterGeometry(FWidget).y(); }
int TBoundsAdapter::Width() const { return OuterGeometry(FWidget).width(); }
int TBoundsAdapter::Height() const { return OuterGeometry(FWidget).height(); }

void TBoundsAdapter::SetLeft(int Value) { MoveOuterTo(FWidget, QPoint(Value, OuterGeometry(FWidget).y())); }
void TBoundsAdapter::SetTop(int Value) { MoveOuterTo(FWidget, QPoint(OuterGeometry(FWidget).x(), Value)); }

void TBoundsAdapter::SetWidth(int Value) {
    const QMargins M = FrameMargins(FWidget);
    FWidget->resize(Value - M.left() - M.right(), FWidget->height());
    KeepUntilFramed(FWidget, PendingWidth, Value);
}

void TBoundsAdapter::SetHeight(int Value) {
    const QMargins M = FrameMargins(FWidget);
    FWidget->resize(FWidget->width(), Value - M.top() - M.bottom());
    KeepUntilFramed(FWidget, PendingHeight, Value);
}

} // namespace zorsd
