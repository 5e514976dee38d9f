/*
 * Holds a fixed table of skins, each a Qt style key with six base colours, and turns one into an
 * application-wide style and palette. SkinNames and IsSkinName only read the table. ApplySkin
 * looks a name up, falls back to the default name when it is missing, installs the style and a
 * palette built by MakePalette, and returns the name it used.
 */
#include "app/Skins.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace zorsd {

namespace {

// One row of the table: Style goes to QStyleFactory, and MakePalette derives every other palette
// role from the six colours.
struct TSkin {
    const char* Name;
    const char* Style; // Qt style key
    QRgb Window, Base, Text, Button, Highlight, HighlightedText;
};

const TSkin Skins[] = {
    {"Calcium", "Fusion", 0xeceef1, 0xffffff, 0x1e1e1e, 0xe3e6ea, 0x3d7bd9, 0xffffff},
    {"Graphite", "Fusion", 0x35383c, 0x24272a, 0xe6e6e6, 0x414549, 0x5a8ed8, 0xffffff},
    {"Sapphire", "Fusion", 0xdce6f4, 0xf7faff, 0x10223c, 0xc9d8ee, 0x2456a4, 0xffffff},
    {"Jade", "Fusion", 0xdfece4, 0xf7fcf9, 0x143222, 0xc8dfd0, 0x2e7d50, 0xffffff},
    {"Classic", "Windows", 0xd4d0c8, 0xffffff, 0x000000, 0xd4d0c8, 0x0a246a, 0xffffff},
};

// Exact, case-sensitive match against the table. Returns null when no row has that name.
const TSkin* FindSkin(const QString& Name) {
    for (const TSkin& S : Skins)
        if (Name == QLatin1String(S.Name)) return &S;
    return nullptr;
}

// A setColor call without a group sets the role in every colour group. The disabled-text loop must
// come last, or those calls would overwrite its colour. The bevel shades scale Button's HSV value:
// lighter(130) multiplies it by 1.3 and darker(160) divides it by 1.6.
QPalette MakePalette(const TSkin& S) {
    QPalette P;
    P.setColor(QPalette::Window, S.Window);
    P.setColor(QPalette::WindowText, S.Text);
    P.setColor(QPalette::Base, S.Base);
    P.setColor(QPalette::AlternateBase, QColor::fromRgb(S.Base).darker(104));
    P.setColor(QPalette::Text, S.Text);
    P.setColor(QPalette::Button, S.Button);
    P.setColor(QPalette::ButtonText, S.Text);
    P.setColor(QPalette::Highlight, S.Highlight);
    P.setColor(QPalette::HighlightedText, S.HighlightedText);
    P.setColor(QPalette::ToolTipBase, QColor::fromRgb(0xffffe1));
    P.setColor(QPalette::ToolTipText, QColor::fromRgb(0x000000));
    P.setColor(QPalette::Light, QColor::fromRgb(S.Button).lighter(130));
    P.setColor(QPalette::Midlight, QColor::fromRgb(S.Button).lighter(110));
    P.setColor(QPalette::Mid, QColor::fromRgb(S.Button).darker(130));
    P.setColor(QPalette::Dark, QColor::fromRgb(S.Button).darker(160));
    P.setColor(QPalette::Shadow, QColor::fromRgb(0x000000));
    P.setColor(QPalette::PlaceholderText, QColor::fromRgb(S.Text).lighter(200));
    for (QPalette::ColorRole Role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        P.setColor(QPalette::Disabled, Role, QColor::fromRgb(0x808080));
    return P;
}

} // namespace

// Names come in table order.
QStringList SkinNames() {
    QStringList Names;
    for (const TSkin& S : Skins) Names << QString::fromLatin1(S.Name);
    return Names;
}

bool IsSkinName(const QString& Name) { return FindSkin(Name) != nullptr; }

QString ApplySkin(const QString& Name) {
    const TSkin* Skin = FindSkin(Name);
    if (!Skin) Skin = FindSkin(DefaultSkinName);
    // An unavailable style key makes create return null. The current style then stays, and only
    // the palette changes.
    if (QStyle* Style = QStyleFactory::create(QString::fromLatin1(Skin->Style))) QApplication::setStyle(Style);
    QApplication::setPalette(MakePalette(*Skin));
    return QString::fromLatin1(Skin->Name);
}

} // namespace zorsd
