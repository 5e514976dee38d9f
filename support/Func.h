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
// The folder CreateWorkFolder would give, without creating anything.
std::string ExistingWorkFolder(const std::string& Name);
void OpenSettings(const std::string& FileName);
void CloseSettings();
void RestoreFormPlacement(TBoundsWindow* Window);
void SaveFormPlacement(TBoundsWindow* Window);
long TextToInt(const std::string& Text); // the rules of atol
std::string ExecutableFolder();          // with a trailing '/'

} // namespace zorsd
