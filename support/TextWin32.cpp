// The texts that come from Windows: a locale's separators and month names
// (GetLocaleInfoEx), the user's locale, and error texts (FormatMessage for the
// system's codes, the C run-time's for the core's own errno values).
#include "support/Text.h"
#include "support/TextSystem.h"

#include <cstring>

#include "support/SystemWin32.h"

namespace zorsd {

namespace {

// "de_DE.UTF-8" -> "de-DE", the form of Windows locale names.
std::wstring WindowsLocaleName(const std::string& PosixName) {
    std::string Name = PosixName.substr(0, PosixName.find_first_of(".@"));
    for (char& C : Name)
        if (C == '_') C = '-';
    return Widen(Name);
}

std::string LocaleItem(const std::wstring& Locale, LCTYPE Item) {
    wchar_t Buf[128] = {};
    const int N = GetLocaleInfoEx(Locale.c_str(), Item, Buf, 128);
    return N > 1 ? Narrow(Buf, N - 1) : std::string();
}

bool IsKnownLocale(const std::wstring& Locale) { return !Locale.empty() && IsValidLocaleName(Locale.c_str()); }

std::string WithoutTrailingBlanksAndStops(std::string Text) {
    while (!Text.empty() && (static_cast<unsigned char>(Text.back()) <= 0x20 || Text.back() == '.')) Text.pop_back();
    return Text;
}

} // namespace

bool SystemNumericSettings(const std::string& LocaleName, TFormatSettings& Fs) {
    const std::wstring Locale = WindowsLocaleName(LocaleName);
    if (!IsKnownLocale(Locale)) return false;
    if (const std::string Decimal = LocaleItem(Locale, LOCALE_SDECIMAL); !Decimal.empty())
        Fs.DecimalSeparator = Decimal;
    return true;
}

bool SystemTimeSettings(const std::string& LocaleName, TFormatSettings& Fs) {
    const std::wstring Locale = WindowsLocaleName(LocaleName);
    if (!IsKnownLocale(Locale)) return false;
    if (const std::string Date = LocaleItem(Locale, LOCALE_SDATE); !Date.empty()) Fs.DateSeparator = Date;
    if (const std::string Time = LocaleItem(Locale, LOCALE_STIME); !Time.empty()) Fs.TimeSeparator = Time;
    for (int I = 0; I < 12; ++I) {
        // Some locales end their abbreviations with a dot; a save name takes the letters.
        std::string Name = LocaleItem(Locale, static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + I));
        if (!Name.empty() && Name.back() == '.') Name.pop_back();
        if (!Name.empty()) Fs.ShortMonthNames[I] = Name;
    }
    return true;
}

// Windows keeps the user's language in the user's locale, not in variables.
std::string SystemDefaultLocaleName() {
    wchar_t Buf[LOCALE_NAME_MAX_LENGTH] = {};
    const int N = GetUserDefaultLocaleName(Buf, LOCALE_NAME_MAX_LENGTH);
    std::string Name = N > 1 ? Narrow(Buf, N - 1) : std::string();
    for (char& C : Name)
        if (C == '-') C = '_';
    return Name;
}

std::string SystemErrorText(int Code) {
    if (Code == ErrorWithText) return RecordedErrorText();
    if (Code >= Win32ErrorBase) {
        wchar_t* Buf = nullptr;
        const DWORD N = FormatMessageW(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            static_cast<DWORD>(Code - Win32ErrorBase), 0, reinterpret_cast<wchar_t*>(&Buf), 0, nullptr);
        std::string Text = N > 0 ? Narrow(Buf, static_cast<int>(N)) : std::string();
        if (Buf) LocalFree(Buf);
        if (Text.empty()) Text = "Error " + std::to_string(Code - Win32ErrorBase);
        return WithoutTrailingBlanksAndStops(EscapeControlCharacters(WithoutTrailingBlanksAndStops(Text)));
    }
    const char* Text = std::strerror(Code);
    return WithoutTrailingBlanksAndStops(EscapeControlCharacters(Text ? Text : ""));
}

} // namespace zorsd
