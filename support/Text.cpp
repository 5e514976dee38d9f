#include "support/Text.h"

#include <cmath>
#include <charconv>
#include <cstdlib>
#include <initializer_list>

#include "support/TextSystem.h"

namespace zorsd {

namespace {

// Upper half of Windows-1251 (0x80..0xBF); 0xC0..0xFF is А..я in order.
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98 (0x98 unassigned)
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

void AppendUtf8(std::string& Out, char32_t Cp) {
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
        Out += static_cast<char>(0xC0 | (Cp >> 6));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (Cp >> 12));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
}

char32_t Cp1251ToUnicode(uint8_t Byte) {
    if (Byte < 0x80) return Byte;
    if (Byte >= 0xC0) return 0x0410 + (Byte - 0xC0);
    return kCp1251High[Byte - 0x80];
}

} // namespace

namespace {

TFormatSettings EnglishSettings() {
    TFormatSettings Fs;
    Fs.DecimalSeparator = ".";
    Fs.DateSeparator = "/";
    Fs.TimeSeparator = ":";
    return Fs; // Jan .. Dec by default
}

// What the Windows system gives for Russian; the month names are the ones in
// the names of files saved by earlier versions ("май", not glibc's "мая").
TFormatSettings RussianSettings() {
    TFormatSettings Fs;
    Fs.DecimalSeparator = ",";
    Fs.DateSeparator = ".";
    Fs.TimeSeparator = ":";
    Fs.ShortMonthNames = {"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"};
    return Fs;
}

bool IsEnglishOrPlain(const std::string& Language) {
    return Language == "C" || Language == "POSIX" || Language == "en";
}

// The first of the variables that is set and not empty, as the C library reads them.
std::string FirstSetVariable(std::initializer_list<const char*> Names) {
    for (const char* Name : Names)
        if (const char* Value = std::getenv(Name); Value && *Value) return Value;
    return "";
}

} // namespace

std::string LocaleLanguage(const std::string& LocaleName) {
    const std::string Language = LocaleName.substr(0, LocaleName.find_first_of("_.@"));
    return Language.empty() ? "C" : Language;
}

TFormatSettings FormatSettingsFor(const std::string& NumericLocale, const std::string& TimeLocale) {
    const TFormatSettings English = EnglishSettings();
    const TFormatSettings Russian = RussianSettings();
    TFormatSettings Fs = English;

    const std::string NumericLanguage = LocaleLanguage(NumericLocale);
    if (NumericLanguage == "ru") {
        Fs.DecimalSeparator = Russian.DecimalSeparator;
    } else if (!IsEnglishOrPlain(NumericLanguage)) {
        TFormatSettings System = English;
        if (SystemNumericSettings(NumericLocale, System)) Fs.DecimalSeparator = System.DecimalSeparator;
    }

    const std::string TimeLanguage = LocaleLanguage(TimeLocale);
    const TFormatSettings* Time = &English;
    TFormatSettings System = English;
    if (TimeLanguage == "ru")
        Time = &Russian;
    else if (!IsEnglishOrPlain(TimeLanguage) && SystemTimeSettings(TimeLocale, System))
        Time = &System;
    Fs.DateSeparator = Time->DateSeparator;
    Fs.TimeSeparator = Time->TimeSeparator;
    Fs.ShortMonthNames = Time->ShortMonthNames;
    return Fs;
}

namespace {
// The length of the well-formed UTF-8 sequence at At, or 0 when the byte
// there starts none (a stray continuation byte, a cut or overlong sequence).
size_t Utf8SequenceLength(const std::string& Text, size_t At) {
    const auto Byte = [&](size_t I) { return I < Text.size() ? static_cast<unsigned char>(Text[I]) : 0; };
    const unsigned char Lead = Byte(At);
    size_t Length = 0;
    unsigned char Low = 0x80, High = 0xBF; // the range of the second byte
    if (Lead >= 0xC2 && Lead <= 0xDF)
        Length = 2;
    else if (Lead >= 0xE0 && Lead <= 0xEF)
        Length = 3, Low = Lead == 0xE0 ? 0xA0 : 0x80, High = Lead == 0xED ? 0x9F : 0xBF;
    else if (Lead >= 0xF0 && Lead <= 0xF4)
        Length = 4, Low = Lead == 0xF0 ? 0x90 : 0x80, High = Lead == 0xF4 ? 0x8F : 0xBF;
    else
        return 0;
    if (Byte(At + 1) < Low || Byte(At + 1) > High) return 0;
    for (size_t I = 2; I < Length; ++I)
        if (Byte(At + I) < 0x80 || Byte(At + I) > 0xBF) return 0;
    return Length;
}
} // namespace

std::string EscapeControlCharacters(const std::string& Utf8) {
    static constexpr char Hex[] = "0123456789abcdef";
    auto Escape = [](std::string& Out, unsigned char C) {
        Out += "\\x";
        Out += Hex[C >> 4];
        Out += Hex[C & 0x0F];
    };
    std::string Out;
    Out.reserve(Utf8.size());
    for (size_t I = 0; I < Utf8.size();) {
        const auto C = static_cast<unsigned char>(Utf8[I]);
        const size_t Length = C < 0x80 ? 1 : Utf8SequenceLength(Utf8, I);
        if (C < 0x20 || C == 0x7F) {
            Escape(Out, C);
        } else if (Length == 2 && C == 0xC2 && static_cast<unsigned char>(Utf8[I + 1]) <= 0x9F) {
            Escape(Out, static_cast<unsigned char>(Utf8[I + 1])); // U+0080..U+009F, named by its code point
        } else if (Length == 0 && C >= 0x80 && C <= 0x9F) {
            Escape(Out, C); // a lone C1 byte: an 8-bit terminal takes 0x9b for CSI
        } else {
            Out.append(Utf8, I, Length ? Length : 1);
        }
        I += Length ? Length : 1;
    }
    return Out;
}

TFormatSettings ProcessFormatSettings() {
    // Without variables the system's own default holds (the user's locale on Windows).
    std::string Numeric = FirstSetVariable({"LC_ALL", "LC_NUMERIC", "LANG"});
    std::string Time = FirstSetVariable({"LC_ALL", "LC_TIME", "LANG"});
    if (Numeric.empty()) Numeric = SystemDefaultLocaleName();
    if (Time.empty()) Time = SystemDefaultLocaleName();
    return FormatSettingsFor(Numeric, Time);
}

std::string FormatFixed1(double Value, const TFormatSettings& Fs) {
    if (std::isnan(Value)) return "NAN";
    if (std::isinf(Value)) return Value < 0 ? "-INF" : "INF";

    // Round on the shortest-ish decimal form (15 significant digits), not on the
    // binary value: 0.15 is stored as 0.1499999... yet must show as "0.2".
    // to_chars does not terminate its output: every read below stays before End.
    char Buf[64];
    auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, std::fabs(Value), std::chars_format::scientific, 14);
    if (Ec != std::errc()) return "";
    std::string Mantissa;
    const char* p = Buf;
    for (; p < End && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') Mantissa += *p;
    int Exponent = 0;
    if (p < End) {
        const char* ExpStart = p + 1;
        if (ExpStart < End && *ExpStart == '+') ++ExpStart; // from_chars takes no plus sign
        std::from_chars(ExpStart, End, Exponent);
    }

    // Keep the integer digits plus one decimal digit: Tenths = |Value| * 10 as digits.
    const int Keep = Exponent + 2;
    std::string Tenths;
    bool RoundUp = false;
    if (Keep >= 0) {
        for (int i = 0; i < Keep; ++i) Tenths += i < static_cast<int>(Mantissa.size()) ? Mantissa[i] : '0';
        RoundUp = Keep < static_cast<int>(Mantissa.size()) && Mantissa[Keep] >= '5';
    }
    if (RoundUp) {
        int i = static_cast<int>(Tenths.size()) - 1;
        for (; i >= 0 && Tenths[i] == '9'; --i) Tenths[i] = '0';
        if (i >= 0)
            ++Tenths[i];
        else
            Tenths.insert(Tenths.begin(), '1');
    }
    const size_t FirstNonZero = Tenths.find_first_not_of('0');
    Tenths = FirstNonZero == std::string::npos ? std::string() : Tenths.substr(FirstNonZero);
    const bool Zero = Tenths.empty();
    while (Tenths.size() < 2) Tenths.insert(Tenths.begin(), '0');

    std::string Out;
    if (Value < 0 && !Zero) Out += '-';
    Out.append(Tenths, 0, Tenths.size() - 1);
    Out += Fs.DecimalSeparator;
    Out += Tenths.back();
    return Out;
}

std::string DecodeCp1251(const std::string& Bytes) {
    std::string Out;
    Out.reserve(Bytes.size() * 2);
    for (char C : Bytes) AppendUtf8(Out, Cp1251ToUnicode(static_cast<uint8_t>(C)));
    return Out;
}

std::string DecodeCp1251Char(uint8_t Byte) {
    std::string Out;
    AppendUtf8(Out, Cp1251ToUnicode(Byte));
    return Out;
}

} // namespace zorsd
