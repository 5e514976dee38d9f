/*
 * Builds the window's styled pieces: fonts at a fixed pixel size, lists with fixed colours and row
 * height, and labels and buttons placed at absolute coordinates on their parent. Each maker gives
 * its widget a parent, so Qt owns and deletes it.
 */
#include "app/Controls.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace zorsd {

namespace {

// List boxes with the designed fixed item height.
class TFixedRowDelegate : public QStyledItemDelegate {
public:
    TFixedRowDelegate(int Height, QObject* Parent) : QStyledItemDelegate(Parent), FHeight(Height) {}
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
        // Only the height is forced. The width still comes from the base delegate, so a long text
        // can still widen a row.
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), FHeight);
    }

private:
    int FHeight;
};

} // namespace

QFont PixelFont(QFontDatabase::SystemFont Kind, int Pixels) {
    QFont F = QFontDatabase::systemFont(Kind);
    F.setPixelSize(Pixels);
    return F;
}

void MakeWhiteList(QListWidget* List, const QFont& Font, int ItemHeight) {
    QPalette P = List->palette();
    P.setColor(QPalette::Base, Qt::white);
    P.setColor(QPalette::Text, Qt::black);
    List->setPalette(P);
    List->setFont(Font);
    // Uniform sizes lets the view measure one row for all of them. That holds because the delegate
    // returns the same height for each row.
    List->setUniformItemSizes(true);
    List->setItemDelegate(new TFixedRowDelegate(ItemHeight, List));
}

QLabel* MakeLabel(QWidget* Parent, int X, int Y, int W, int H, const QString& Text) {
    auto* Label = new QLabel(Text, Parent);
    Label->setGeometry(X, Y, W, H);
    return Label;
}

QPushButton* MakeBitBtn(QWidget* Parent, int X, QStyle::StandardPixmap Icon, const char* Hint) {
    auto* Button = new QPushButton(Parent);
    // Every panel button sits at y 6 and is 75 by 63 pixels; only X varies between buttons.
    Button->setGeometry(X, 6, 75, 63);
    Button->setIcon(Parent->style()->standardIcon(Icon));
    Button->setIconSize(QSize(32, 32));
    Button->setToolTip(QString::fromUtf8(Hint));
    Button->setFocusPolicy(Qt::NoFocus);
    return Button;
}

} // namespace zorsd
