// Texts: Windows-1251 decoding of card bytes, locale-driven number and date
// formatting, and the system's error texts. All results are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zorsd {

// The user's separators and short month names; the GUI fills it from QLocale,
// the CLI from the process locale, tests give explicit values.
struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string DateSeparator = ".";
    std::string TimeSeparator = ":";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
};

// The language of a locale name: "ru_RU.UTF-8" -> "ru", "C.UTF-8" -> "C", "" -> "C".
std::string LocaleLanguage(const std::string& LocaleName);

// Settings for a numeric and a time locale name, whether or not that locale is
// installed. Russian gives what the Windows system gives ("," "." ":" and
// янв..дек, the month names of files saved by earlier versions); English and
// C give "." "/" ":" and Jan..Dec; other languages come from the system's
// locale data, else fall back to the English values.
TFormatSettings FormatSettingsFor(const std::string& NumericLocale, const std::string& TimeLocale);

// Settings of the process locale environment, the one source for the window
// and the CLI: LC_ALL, else LC_NUMERIC (separator) and LC_TIME (dates and
// months), else LANG.
TFormatSettings ProcessFormatSettings();

// One decimal digit, rounded half away from zero ("0.0"): 6.25 -> "6.3".
std::string FormatFixed1(double Value, const TFormatSettings& Fs);

// Windows-1251 bytes to UTF-8 (every byte maps; undefined 0x98 becomes U+FFFD).
std::string DecodeCp1251(const std::string& Bytes);
std::string DecodeCp1251Char(uint8_t Byte);

// A text from a device or the system (a volume label, a device or file name,
// an error text) made safe to show: control characters (C0, DEL and the C1
// range, as a code point or as a lone byte outside any UTF-8 sequence) are
// written as \xNN, as udev writes them, so that a label such as
// "EVIL\nCARD\e[31m" or one holding the byte 0x9b (CSI) neither breaks a
// line nor steers a terminal.
std::string EscapeControlCharacters(const std::string& Utf8);

// strerror text of an errno value with trailing blanks and full stops removed.
// For ErrorWithText, the words last recorded by SetErrorWithText on this thread.
std::string SystemErrorText(int Code);

// A failure that no errno value names (the system's authorization service
// refused, say) is reported as this code beyond errno's range, with its words
// kept per thread: callers log SystemErrorText(GetLastError()) as for any error.
inline constexpr int ErrorWithText = 0x20000000;
// Records Text for this thread and sets errno to ErrorWithText.
void SetErrorWithText(const std::string& Text);

} // namespace zorsd
