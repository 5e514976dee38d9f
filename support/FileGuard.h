// The files no command may delete or replace: the chosen card (an image file
// opened as a card), the settings file and the program's work files. Paths
// are compared by file identity, so another spelling, a hard link or a
// symbolic link to one of them is caught as well.
#pragma once

#include <string>

namespace zorsd {

// Whether both paths name one existing file (same device and inode).
bool SameFile(const std::string& A, const std::string& B);

// Empty when Target may be written; otherwise why not, e.g. What =
// "Файл образа" gives "Файл образа совпадает с картой: <Target>".
// WorkFolder (ending with '/') holds "ZorSD.ini" and the work files; an empty
// folder protects only the card.
std::string ProtectedTargetText(const std::string& What, const std::string& Target, const std::string& CardPath,
                                const std::string& WorkFolder);

} // namespace zorsd
