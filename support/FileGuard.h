// The files no command may delete or replace: the chosen card (an image file
// opened as a card, a block device, or the file a loop device is attached
// to), the settings file and the program's work files; and no device node or
// FIFO is taken for a file. Paths are compared by identity, so another
// spelling, a hard link or a symbolic link to one of them is caught as well.
#pragma once

#include <string>

namespace zorsd {

// Whether both paths name one existing thing: one file (same device and
// inode), one device (same device number, under any node), or a loop device
// and the file it is attached to.
bool SameFile(const std::string& A, const std::string& B);

// Whether Path names a device, a FIFO or a socket: something that writing a
// file into would reach beyond a file (a card, a pipe).
bool IsDeviceOrPipe(const std::string& Path);

// Empty when Target may be written; otherwise why not, e.g. What =
// "Файл образа" gives "Файл образа совпадает с картой: <Target>".
// WorkFolder (ending with '/') holds "ZorSD.ini" and the work files; an empty
// folder protects only the card and devices.
std::string ProtectedTargetText(const std::string& What, const std::string& Target, const std::string& CardPath,
                                const std::string& WorkFolder);

} // namespace zorsd
