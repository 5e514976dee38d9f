// TDebugPanel: the debug log at the right of the recording list, hidden
// until Ctrl+D. It keeps its width while hidden.
#pragma once

#include <QString>
#include <QWidget>

class QListWidget;
class QSplitter;

namespace zorsd {

class TDebugPanel : public QWidget {
    Q_OBJECT
public:
    // The panel is the second pane of Splitter, which it shows and hides with it.
    explicit TDebugPanel(QSplitter* Splitter);

    void AddLine(const QString& Text);
    void Clear();
    void Toggle();

    // Read access for the tests.
    const QListWidget* ListBox1() const { return FListBox1; }

signals:
    // The log's context menu is asked for at a point on the screen.
    void MenuRequested(const QPoint& Global);

private:
    QSplitter* FSplitter;
    QListWidget* FListBox1;
    int FWidth = 427;
};

} // namespace zorsd
