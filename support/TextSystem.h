// The platform's own locale data, behind the shared format settings: each
// fills its part of Fs from the named locale and says whether it could.
#pragma once

#include <string>

#include "support/Text.h"

namespace zorsd {

bool SystemNumericSettings(const std::string& LocaleName, TFormatSettings& Fs);
bool SystemTimeSettings(const std::string& LocaleName, TFormatSettings& Fs);

// The words SetErrorWithText recorded on this thread (ErrorText.cpp).
std::string RecordedErrorText();
// The locale the system gives when no locale variable is set: empty on POSIX
// (the C library then uses "C"), the user's locale on Windows ("ru_RU").
std::string SystemDefaultLocaleName();

} // namespace zorsd
