// Where the window finds its manual "ZorSD.chm", a folder of HTML pages.
#pragma once

#include <QString>

namespace zorsd {

// The first "ZorSD.chm" that exists: in the current folder, in the program's
// folder (ExecutableFolder, with a trailing '/'), then in the data folder of an
// installed program (share/zorsd/ beside bin/). When there is none, the one in
// the program's folder.
QString FindHelpFile(const QString& ExecutableFolder);

} // namespace zorsd

namespace zorsd {

// Opens a topic of the manual, TopicPath = HelpFile + "/" + "page.html":
// through the desktop's viewer for a folder of pages; on Windows a compiled
// ZorSD.chm is shown by the system's HTML Help. False when nothing took it.
bool OpenHelpTopic(const QString& TopicPath);

} // namespace zorsd
