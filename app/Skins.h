// Skins: named looks of the whole application, each a Qt style with a
// palette. "Calcium" is the default; an unknown name falls back to it.
#pragma once

#include <QString>
#include <QStringList>

namespace zorsd {

inline const QString DefaultSkinName = QStringLiteral("Calcium");

QStringList SkinNames();
bool IsSkinName(const QString& Name);
// Applies the skin to the application; returns the name actually applied.
QString ApplySkin(const QString& Name);

} // namespace zorsd
