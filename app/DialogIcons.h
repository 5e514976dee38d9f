// What the program's dialogs share: their pictures, drawn by the program
// itself (no image files), the design font at a pixel size, and centring a
// dialog over its owner.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>

class QWidget;

namespace zorsd {

inline constexpr int DialogIconSize = 48;

// Icon 0: green disc with a white check mark; icon 1: red disc with a white cross.
QPixmap DialogIconPixmap(int Index);
QIcon DialogIcon(int Index);
// The text input's own 24 x 24 window icon.
QIcon InputWindowIcon();
// The About box picture, 64 x 62, transparent around the drawing.
QPixmap AboutPicture();

// The desktop's sans-serif font at a character height in pixels; the dialogs
// are laid out in pixels, so they do not follow the screen's text scaling.
QFont DesignFont(int PixelSize);

// Moves a top-level dialog so that its centre lies on its owner's centre (on
// the screen's centre without an owner).
void CentreOverOwner(QWidget* Dialog, QWidget* Owner);

} // namespace zorsd
