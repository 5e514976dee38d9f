// The manual on Linux is a folder of pages: the desktop's browser shows them.
#include "app/HelpFile.h"

#include <QDesktopServices>
#include <QUrl>

namespace zorsd {

bool OpenHelpTopic(const QString& TopicPath) { return QDesktopServices::openUrl(QUrl::fromLocalFile(TopicPath)); }

} // namespace zorsd
