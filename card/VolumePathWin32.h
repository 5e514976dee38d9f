// The system path of a drive path on Windows: "E:", "e:\" and "\\.\E:" name
// the volume \\.\E:, anything else is a card image file.
#pragma once

#include <string>

namespace zorsd {

std::wstring VolumeSystemPath(const std::string& DrivePath);

// Why DrivePath could not be opened (Code: the system's error): its text, and
// for a volume refused for lack of rights what to do about it (only an
// administrator opens a raw volume).
std::string VolumeOpenFailureText(const std::string& DrivePath, unsigned long Code);

} // namespace zorsd
