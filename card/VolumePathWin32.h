// The system path of a drive path on Windows: "E:", "e:\" and "\\.\E:" name
// the volume \\.\E:, anything else is a card image file.
#pragma once

#include <string>

namespace zorsd {

std::wstring VolumeSystemPath(const std::string& DrivePath);

} // namespace zorsd
