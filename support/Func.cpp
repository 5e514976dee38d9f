// The work folder and settings file of the run, bounds, and atol-like text to number.
#include "support/Func.h"

namespace zorsd {

std::string WorkFolder;
TFastIniFile* SettingsFile = nullptr;

void OpenSettings(const std::string& FileName) {
    delete SettingsFile; // a second open saves and replaces the first store
    SettingsFile = new TFastIniFile(SettingsFolder("ZorSD") + FileName);
}

void CloseSettings() {
    delete SettingsFile;
    SettingsFile = nullptr;
}

void RestoreFormPlacement(TBoundsWindow* Window) {
    if (SettingsFile) SettingsFile->ReadFormBounds(Window);
}

void SaveFormPlacement(TBoundsWindow* Window) {
    if (SettingsFile) SettingsFile->WriteFormBounds(Window);
}

// atol without its undefined overflow: digits accumulate modulo 2^64.
long TextToInt(const std::string& Text) {
    size_t i = 0;
    while (i < Text.size() && (Text[i] == ' ' || (Text[i] >= '\t' && Text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < Text.size() && (Text[i] == '+' || Text[i] == '-')) negative = Text[i++] == '-';
    unsigned long value = 0;
    for (; i < Text.size() && Text[i] >= '0' && Text[i] <= '9'; ++i)
        value = value * 10u + static_cast<unsigned long>(Text[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<long>(value);
}

} // namespace zorsd
