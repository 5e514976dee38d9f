// The work folder, the one settings file and their small helpers.
#pragma once

#include <string>

#include "support/Fastini.h"

namespace zorsd {

// Full path of the work folder, ending with '/'; empty until the window sets it.
extern std::string WorkFolder;
// The settings store; null before OpenSettings and after CloseSettings.
extern TFastIniFile* SettingsFile;

// Data folder: $XDG_DATA_HOME, else $HOME/.local/share; "name/" is created in it.
// Falls back to the executable's folder when that folder cannot be had.
std::string CreateWorkFolder(const std::string& Name);
// The folder CreateWorkFolder would give, without creating anything. On
// Windows the work files are the user's (%LOCALAPPDATA%\Name\) and
// CreateWorkFolder also makes the machine's %ProgramData%\Name\ for the
// settings; it gives "" when no work folder could be made.
std::string ExistingWorkFolder(const std::string& Name);
// The folder of the settings file (ending with a separator), not created
// here: the work folder on POSIX, %ProgramData%\Name\ on Windows when it
// exists, else the work folder.
std::string SettingsFolder(const std::string& Name);
// What the window says when it has no work folder to extract a recording into.
inline constexpr const char* NoWorkFolderText =
    "Не удалось создать рабочую папку: записи нельзя прослушать и сохранить";
void OpenSettings(const std::string& FileName);
void CloseSettings();
void RestoreFormPlacement(TBoundsWindow* Window);
void SaveFormPlacement(TBoundsWindow* Window);
long TextToInt(const std::string& Text); // the rules of atol
std::string ExecutableFolder();          // with a trailing '/'

} // namespace zorsd
