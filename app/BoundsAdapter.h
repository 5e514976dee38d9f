// TBoundsAdapter: a QWidget seen as a TBoundsWindow, so that the bounds rules
// of the settings store apply to the real windows. Left/Top/Width/Height are
// the outer frame (what the user sees); the section name is the widget's
// object name ("FormMainSd", "MessageForm", "FOkDialog").
//
// The frame is the window manager's: on X it is known only once the manager
// has framed the window (the platform then reports it as exposed). Before
// that, the toolkit's guess can be any size (the distances to the screen's
// edges), so the frame of a framed window of the program stands in for it,
// and a size set then is applied again once the real frame is known.
#pragma once

#include <QMargins>
#include <QRect>

#include "support/Fastini.h"

class QWidget;

namespace zorsd {

class TBoundsAdapter : public TBoundsWindow {
public:
    explicit TBoundsAdapter(QWidget* Widget) : FWidget(Widget) {}

    std::string WindowName() const override;
    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    void SetLeft(int Value) override;
    void SetTop(int Value) override;
    void SetWidth(int Value) override;
    void SetHeight(int Value) override;

private:
    QWidget* FWidget;
};

// The frame around a top-level widget's client area: its own once framed,
// else that of another framed window of the program, else none.
QMargins FrameMargins(const QWidget* Window);
// The outer rectangle of a top-level widget (its frame included).
QRect OuterGeometry(const QWidget* Window);
// Places a top-level widget so that its frame's top left corner is At.
void MoveOuterTo(QWidget* Window, const QPoint& At);

// True when the window's placement is worth keeping: the window was framed and
// shown (so its outer size is what the person saw) and it lies at least
// partly on a screen.
bool PlacementWorthKeeping(const QWidget* Window);

} // namespace zorsd
