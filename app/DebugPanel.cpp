/*
 * The panel is the splitter's second pane and holds a non-wrapping log list in a fixed-width font.
 * Toggle hides or shows it together with splitter handle 1, keeping the panel's width in FWidth so
 * the shown panel gets back its earlier width. The list's context-menu requests go out as
 * MenuRequested in global coordinates.
 */
#include "app/DebugPanel.h"

#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "app/Controls.h"

namespace zorsd {

TDebugPanel::TDebugPanel(QSplitter* Splitter) : QWidget(Splitter), FSplitter(Splitter) {
    setObjectName("PanelDebug");
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    FListBox1 = new QListWidget(this);
    FListBox1->setObjectName("ListBox1");
    MakeWhiteList(FListBox1, PixelFont(QFontDatabase::FixedFont, 16), 16);
    FListBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FListBox1->setTextElideMode(Qt::ElideNone);
    FListBox1->setWordWrap(false);
    FListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    Layout->addWidget(FListBox1);
    connect(FListBox1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { emit MenuRequested(FListBox1->viewport()->mapToGlobal(At)); });
}

void TDebugPanel::AddLine(const QString& Text) { FListBox1->addItem(Text); }

void TDebugPanel::Clear() { FListBox1->clear(); }

// Hide the splitter before the panel and show it after, so that it stays on
// the panel's left side.
void TDebugPanel::Toggle() {
    if (!isHidden()) {
        FWidth = width();
        FSplitter->handle(1)->hide();
        hide();
    } else {
        show();
        FSplitter->handle(1)->show();
        // Example: a 1000-pixel splitter with a 5-pixel handle and FWidth 427 gives the list 568
        // and the panel 427. In a narrower splitter the first pane gets 0, never a negative size.
        const int Total = FSplitter->width() - FSplitter->handleWidth();
        FSplitter->setSizes({std::max(0, Total - FWidth), FWidth});
    }
}

} // namespace zorsd
