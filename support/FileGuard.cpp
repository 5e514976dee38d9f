#include "support/FileGuard.h"

#include "support/File.h"
#include "support/Func.h"

#include <filesystem>

namespace zorsd {

std::string ProtectedTargetText(const std::string& What, const std::string& Target, const std::string& CardPath,
                                const std::string& WorkFolder) {
    if (SameFile(Target, CardPath)) return What + " совпадает с картой: " + Target;
    // A device node is no file: writing "into" it writes the device (a card
    // behind another name, a disk), and a FIFO hands the bytes to whoever reads it.
    if (IsDeviceOrPipe(Target)) return What + " не является обычным файлом (устройство или канал): " + Target;
    if (WorkFolder.empty()) return {};
    const std::string Settings = SettingsFolder("ZorSD"); // apart from the work files on Windows
    if (SameFile(Target, WorkFolder + "ZorSD.ini") || (!Settings.empty() && SameFile(Target, Settings + "ZorSD.ini")))
        return What + " совпадает с файлом настроек: " + Target;
    for (const char* Name : {"sdrecord.raw", "sdaudio.raw", "record.wav"})
        if (SameFile(Target, WorkFolder + Name)) return What + " совпадает с рабочим файлом программы: " + Target;
    return {};
}

} // namespace zorsd
