/*
 * Paints every dialog picture with QPainter onto transparent pixmaps, so no image file is read. It
 * also places dialogs: CentreOverOwner measures windows by their outer frame through OuterGeometry
 * and moves them with MoveOuterTo. The check and cross pixmaps are painted once, on first use, and
 * kept in function statics.
 */
#include "app/DialogIcons.h"

#include "app/BoundsAdapter.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace zorsd {

namespace {

QPixmap Transparent(int W, int H) {
    QPixmap pm(W, H);
    pm.fill(Qt::transparent);
    return pm;
}

// A shaded disc: lighter towards the upper left, a thin darker rim.
void DrawDisc(QPainter& P, const QRectF& R, const QColor& Base) {
    // The highlight's centre sits up and to the left of the disc's centre by 18% of its width and
    // 22% of its height, with a radius of three quarters of the width. For the 44-pixel dialog
    // discs that offset is about 7.9 by 9.7 pixels.
    QRadialGradient g(R.center() - QPointF(R.width() * 0.18, R.height() * 0.22), R.width() * 0.75);
    g.setColorAt(0.0, Base.lighter(145));
    g.setColorAt(0.55, Base);
    g.setColorAt(1.0, Base.darker(135));
    P.setPen(QPen(Base.darker(160), 1.2));
    P.setBrush(g);
    P.drawEllipse(R);
}

QPen MarkPen(qreal Width) {
    QPen pen(Qt::white, Width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPixmap CheckIcon() {
    QPixmap pm = Transparent(DialogIconSize, DialogIconSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A 44-pixel disc with a 2-pixel margin on each side fills the 48-pixel icon and leaves room
    // for the antialiased rim.
    DrawDisc(p, QRectF(2, 2, 44, 44), QColor(0x2E, 0x9D, 0x3C));
    QPainterPath check;
    check.moveTo(13.5, 24.5);
    check.lineTo(21, 32);
    check.lineTo(35, 16);
    p.setPen(MarkPen(5.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(check);
    return pm;
}

QPixmap CrossIcon() {
    QPixmap pm = Transparent(DialogIconSize, DialogIconSize);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    DrawDisc(p, QRectF(2, 2, 44, 44), QColor(0xD3, 0x2F, 0x2F));
    p.setPen(MarkPen(5.5));
    p.drawLine(QPointF(16, 16), QPointF(32, 32));
    p.drawLine(QPointF(32, 16), QPointF(16, 32));
    return pm;
}

} // namespace

QPixmap DialogIconPixmap(int Index) {
    static const QPixmap check = CheckIcon();
    static const QPixmap cross = CrossIcon();
    // Any index other than 1, negative ones included, gives the check mark.
    return Index == 1 ? cross : check;
}

QIcon DialogIcon(int Index) { return QIcon(DialogIconPixmap(Index)); }

// A text field with a caret: a blue rounded tile holding a white line.
QIcon InputWindowIcon() {
    QPixmap pm = Transparent(24, 24);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x8C), 1));
    p.setBrush(QColor(0x3A, 0x7B, 0xD5));
    p.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(4.5, 8.5, 15, 7), 1.5, 1.5);
    p.setPen(QPen(QColor(0x1F, 0x4E, 0x8C), 1.4));
    p.drawLine(QPointF(8, 10), QPointF(8, 14));
    return QIcon(pm);
}

// A memory card with its cut corner and contacts, and a red recording dot.
QPixmap AboutPicture() {
    QPixmap pm = Transparent(64, 62);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.moveTo(14, 2);
    card.lineTo(54, 2);
    card.quadTo(58, 2, 58, 6);
    card.lineTo(58, 56);
    card.quadTo(58, 60, 54, 60);
    card.lineTo(10, 60);
    card.quadTo(6, 60, 6, 56);
    card.lineTo(6, 12);
    card.closeSubpath();
    QLinearGradient body(0, 0, 64, 62);
    body.setColorAt(0, QColor(0x3B, 0x4A, 0x63));
    body.setColorAt(1, QColor(0x1C, 0x25, 0x36));
    p.setPen(QPen(QColor(0x10, 0x16, 0x22), 1.2));
    p.setBrush(body);
    p.drawPath(card);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE2, 0xB6, 0x4A));
    // Five contacts, each 5 pixels wide and spaced 7.5 apart, span x 17 to 52 along the card's
    // top.
    for (int i = 0; i < 5; ++i) p.drawRoundedRect(QRectF(17 + i * 7.5, 6, 5, 11), 1, 1);
    p.setBrush(QColor(0xF2, 0xF2, 0xF2));
    p.drawRoundedRect(QRectF(12, 24, 40, 28), 3, 3);
    DrawDisc(p, QRectF(17, 29, 18, 18), QColor(0xD3, 0x2F, 0x2F));
    p.setPen(QPen(QColor(0x3B, 0x4A, 0x63), 2.2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(40, 32 + i * 6), QPointF(47, 32 + i * 6));
    return pm;
}

QFont DesignFont(int PixelSize) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(PixelSize);
    return f;
}

void CentreOverOwner(QWidget* Dialog, QWidget* Owner) {
    if (!Dialog) return;
    // Without an owner the target is the primary screen's free area. With one, the owner's
    // top-level window is used, so passing a child widget still centres the dialog over the whole
    // window.
    QScreen* screen = Owner ? Owner->window()->screen() : QGuiApplication::primaryScreen();
    const QRect desk = screen ? screen->availableGeometry() : QRect();
    QRect area;
    if (Owner)
        area = OuterGeometry(Owner->window());
    else
        area = desk;
    // An invalid area, such as a missing screen when there is no owner, leaves the dialog where it
    // is.
    if (!area.isValid()) return;
    const QSize size = OuterGeometry(Dialog).size();
    int x = area.x() + (area.width() - size.width()) / 2;
    int y = area.y() + (area.height() - size.height()) / 2;
    // A window larger than its owner, over an owner near the screen's edge,
    // would hang off the screen with its buttons out of reach: it is kept on
    // the screen (or wherever the owner itself reaches beyond it).
    if (desk.isValid()) {
        const QRect room = desk.united(area);
        // When the dialog is wider than the room, max wins and its left edge sits on the room's
        // left. Example: with room 0 to 1920 and a dialog 600 wide, a centred x of 1500 becomes
        // 1320.
        x = std::max(room.left(), std::min(x, room.left() + room.width() - size.width()));
        y = std::max(room.top(), std::min(y, room.top() + room.height() - size.height()));
    }
    MoveOuterTo(Dialog, QPoint(x, y));
}

} // namespace zorsd
