// TBoundsAdapter: a QWidget seen as a TBoundsWindow, so that the bounds rules
// of the settings store apply to the real windows. Left/Top/Width/Height are
// the outer frame (what the user sees); the section name is the widget's
// object name ("FormMainSd", "MessageForm", "FOkDialog").
#pragma once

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

} // namespace zorsd
