/*
 * Looks for the manual in three places in turn and returns the first path that exists, falling
 * back to the path beside the program.
 */
#include "app/HelpFile.h"

#include <QDir>
#include <QFileInfo>

namespace zorsd {

QString FindHelpFile(const QString& ExecutableFolder) {
    const QString Name = QStringLiteral("ZorSD.chm");
    QFileInfo Local(Name);
    if (Local.exists()) return Local.absoluteFilePath();
    // ExecutableFolder must already end in '/', because the name is joined to it with no
    // separator.
    const QString Beside = ExecutableFolder + Name;
    if (QFileInfo::exists(Beside)) return Beside;
    // ZORSD_DATA_FROM_BIN: the installed data folder relative to the installed program.
    const QString Installed =
        QDir::cleanPath(ExecutableFolder + QStringLiteral(ZORSD_DATA_FROM_BIN) + QLatin1Char('/') + Name);
    if (QFileInfo::exists(Installed)) return Installed;
    return Beside;
}

} // namespace zorsd
