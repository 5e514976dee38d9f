// The texts that come from the system: a locale's separators and month names
// (nl_langinfo_l) and errno texts (strerror_r).
#include "support/Text.h"
#include "support/TextSystem.h"

#include <langinfo.h>

#include <clocale>
#include <locale.h>
#include <cstring>

namespace zorsd {

namespace {

// The first separator character that follows a conversion in a strftime
// pattern such as "%d.%m.%Y" or "%H:%M:%S"; Fallback when there is none.
std::string SeparatorOf(const char* Pattern, const std::string& Fallback) {
    if (!Pattern) return Fallback;
    for (const char* p = Pattern; *p; ++p) {
        if (*p == '%') {
            if (p[1] == '\0') break;
            ++p;
            while (*p == 'E' || *p == 'O' || *p == '-' || *p == '_' || *p == '0' || *p == '^' || *p == '#') ++p;
            if (*p == '\0') break;
            // Composite conversions carry their own separator.
            if (*p == 'D') return "/";
            if (*p == 'F') return "-";
            if (*p == 'T' || *p == 'R' || *p == 'r') return ":";
            continue;
        }
        if (static_cast<unsigned char>(*p) > 0x20) {
            // The whole character, also when it takes several UTF-8 bytes.
            std::string Separator(1, *p);
            while ((static_cast<unsigned char>(p[1]) & 0xC0) == 0x80) Separator += *++p;
            return Separator;
        }
    }
    return Fallback;
}

} // namespace

// The locale is opened on its own (newlocale), so the process locale stays as it is.
class TLocaleData {
public:
    TLocaleData(int Mask, const std::string& Name) : FLocale(newlocale(Mask, Name.c_str(), nullptr)) {}
    ~TLocaleData() {
        if (FLocale) freelocale(FLocale);
    }
    TLocaleData(const TLocaleData&) = delete;
    TLocaleData& operator=(const TLocaleData&) = delete;
    bool IsOpen() const { return FLocale != nullptr; }
    std::string Item(nl_item Item) const {
        const char* Text = nl_langinfo_l(Item, FLocale);
        return Text ? Text : "";
    }

private:
    locale_t FLocale;
};

bool SystemNumericSettings(const std::string& LocaleName, TFormatSettings& Fs) {
    const TLocaleData Data(LC_NUMERIC_MASK, LocaleName);
    if (!Data.IsOpen()) return false;
    if (const std::string Decimal = Data.Item(RADIXCHAR); !Decimal.empty()) Fs.DecimalSeparator = Decimal;
    return true;
}

bool SystemTimeSettings(const std::string& LocaleName, TFormatSettings& Fs) {
    const TLocaleData Data(LC_TIME_MASK, LocaleName);
    if (!Data.IsOpen()) return false;
    Fs.DateSeparator = SeparatorOf(Data.Item(D_FMT).c_str(), Fs.DateSeparator);
    Fs.TimeSeparator = SeparatorOf(Data.Item(T_FMT).c_str(), Fs.TimeSeparator);
    static constexpr nl_item kMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                            ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
    for (int i = 0; i < 12; ++i) {
        std::string Name = Data.Item(kMonths[i]);
        // Some locales end their abbreviations with a dot; a save name takes the letters.
        if (!Name.empty() && Name.back() == '.') Name.pop_back();
        if (!Name.empty()) Fs.ShortMonthNames[i] = Name;
    }
    return true;
}

std::string SystemDefaultLocaleName() { return {}; }

namespace {
// strerror_r comes in two flavours (XSI returns int, GNU returns char*).
[[maybe_unused]] const char* ErrorTextOf(int Result, const char* Buf) { return Result == 0 ? Buf : ""; }
[[maybe_unused]] const char* ErrorTextOf(const char* Result, const char*) { return Result ? Result : ""; }
} // namespace

std::string SystemErrorText(int Code) {
    if (Code == ErrorWithText) return RecordedErrorText();
    char Buf[256] = {};
    std::string Text = EscapeControlCharacters(ErrorTextOf(strerror_r(Code, Buf, sizeof Buf), Buf));
    while (!Text.empty() && (static_cast<unsigned char>(Text.back()) <= 0x20 || Text.back() == '.')) Text.pop_back();
    return Text;
}

} // namespace zorsd
