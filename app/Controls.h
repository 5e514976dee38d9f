// The designed looks shared by the window's parts: pixel fonts, the white
// lists with a fixed item height, placed labels and the panel buttons.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStyle>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace zorsd {

QFont PixelFont(QFontDatabase::SystemFont Kind, int Pixels);

// White list with black text whatever the skin, as designed.
void MakeWhiteList(QListWidget* List, const QFont& Font, int ItemHeight);

QLabel* MakeLabel(QWidget* Parent, int X, int Y, int W, int H, const QString& Text = {});

// A square button of the play panel with a standard picture and a hint.
QPushButton* MakeBitBtn(QWidget* Parent, int X, QStyle::StandardPixmap Icon, const char* Hint);

} // namespace zorsd
