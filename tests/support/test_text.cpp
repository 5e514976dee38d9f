/*
 * Checks the text helpers: one-decimal number formatting with a chosen separator, decoding of
 * single-byte Cyrillic text, system error sentences, escaping of control characters, and format
 * settings built from locale names or from the environment. FormatFixed1 takes its separator only
 * from the TFormatSettings passed in, which FormatSettingsFor and ProcessFormatSettings build. The
 * locale tests set LC_ALL, LC_NUMERIC, LC_TIME, LANG and LOCPATH through TLocaleEnv, which clears
 * them again at scope end. The decoder is cross-checked against iconv, and the last test compiles
 * a locale into a private folder.
 */
#include "support/Text.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <string>
#include <array>
#include <initializer_list>
#include <utility>

#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/TempDir.h"

namespace zorsd {
namespace {

TEST(FormatFixed1, RoundsHalfAwayFromZeroOnTheDecimalValue) {
    const struct {
        double Value;
        const char* Text;
    } Cases[] = {
        {0.0, "0.0"},
        {0.04, "0.0"},
        {0.05, "0.1"},
        {0.15, "0.2"}, // 0.15 is 0.1499.. in binary
        {0.35, "0.4"},
        {2.25, "2.3"},
        {6.25, "6.3"},
        {7.82, "7.8"},
        {7.8212890625, "7.8"},
        {9.95, "10.0"},
        {99.95, "100.0"},
        {299.968, "300.0"},
        {1.45, "1.5"},
        {1023.95, "1024.0"},
        {123456789.05, "123456789.1"},
        {14.784, "14.8"},
        {0.0001, "0.0"},
        {1e15, "1000000000000000.0"},
        {-0.04, "0.0"},
        {-6.25, "-6.3"},
        {-0.05, "-0.1"},
        {4687 * 512 * 0.000125, "300.0"},
        {1 * 512 * 0.000125, "0.1"},
        {3 * 512 * 0.000125, "0.2"},
    };
    // A default TFormatSettings gives a dot separator, as the last test confirms.
    const TFormatSettings Fs;
    for (const auto& C : Cases) EXPECT_EQ(FormatFixed1(C.Value, Fs), C.Text) << C.Value;
}

TEST(FormatFixed1, UsesTheGivenDecimalSeparatorWhateverTheProcessLocale) {
    TFormatSettings Fs;
    Fs.DecimalSeparator = ",";
    EXPECT_EQ(FormatFixed1(7.82, Fs), "7,8");
    // The separator is a string, so a multi-byte one is inserted whole.
    Fs.DecimalSeparator = "·";
    EXPECT_EQ(FormatFixed1(14, Fs), "14·0");
}

TEST(DecodeCp1251, MapsTheCyrillicAndPunctuationBytes) {
    const struct {
        uint8_t Byte;
        const char* Utf8;
    } Cases[] = {
        {0x41, "A"}, {0xC0, "А"},      {0xDF, "Я"},    {0xE0, "а"},    {0xFF, "я"},    {0xA8, "Ё"},
        {0xB8, "ё"}, {0xB9, "№"},      {0x88, "€"},    {0x96, "–"},    {0x97, "—"},    {0xAB, "«"},
        {0xBB, "»"}, {0xA0, "\u00A0"}, {0xA5, "Ґ"},    {0xB4, "ґ"},    {0xAA, "Є"},    {0xBA, "є"},
        {0xB2, "І"}, {0xB3, "і"},      {0xAF, "Ї"},    {0xBF, "ї"},    {0x80, "Ђ"},    {0x9F, "џ"},
        {0x99, "™"}, {0x98, "\uFFFD"}, {0x01, "\x01"}, {0x1F, "\x1F"}, {0x7F, "\x7F"},
    };
    // Bytes below 0x80 map to themselves, control bytes included, and the unassigned 0x98 gives
    // U+FFFD.
    for (const auto& C : Cases) EXPECT_EQ(DecodeCp1251Char(C.Byte), C.Utf8) << int(C.Byte);
    // Explicit lengths keep the embedded NUL: ten input bytes become 17 output bytes, as the five
    // letters take two bytes each, the numero sign three and every other byte one, NUL included.
    EXPECT_EQ(DecodeCp1251(std::string("\xCF\xF3\xEB\xFC\xF2 \xB9"
                                       "5\0x",
                                       10)),
              std::string("Пульт №5\0x", 17));
}

// The C library's own converter is an independent check of every defined byte.
TEST(DecodeCp1251, AgreesWithTheSystemConverterOnEveryDefinedByte) {
    // iconv_open reports a missing converter by returning (iconv_t)-1, and the test is then
    // skipped instead of failed.
    iconv_t Cd = iconv_open("UTF-8", "CP1251");
    if (Cd == reinterpret_cast<iconv_t>(-1)) ZORSD_MACHINE_SKIP() << "the C library has no CP1251 converter";
    for (int Byte = 0; Byte < 256; ++Byte) {
        if (Byte == 0x98) continue; // unassigned in the code page
        char In[1] = {static_cast<char>(Byte)};
        char Out[8] = {};
        char* InPtr = In;
        char* OutPtr = Out;
        size_t InLeft = 1, OutLeft = sizeof Out;
        // One input byte per call; the distance OutPtr moved marks exactly the converted bytes.
        ASSERT_NE(iconv(Cd, &InPtr, &InLeft, &OutPtr, &OutLeft), static_cast<size_t>(-1)) << Byte;
        EXPECT_EQ(DecodeCp1251Char(static_cast<uint8_t>(Byte)), std::string(Out, OutPtr)) << Byte;
    }
    iconv_close(Cd);
}

TEST(SystemErrorText, GivesTheSystemSentenceWithoutFinalStopOrBlanks) {
    EXPECT_EQ(SystemErrorText(EACCES), "Permission denied");
    EXPECT_EQ(SystemErrorText(ENOENT), "No such file or directory");
    // Codes without a message are skipped; every other text must end in a visible character other
    // than a full stop.
    for (int Code = 0; Code < 200; ++Code) {
        const std::string Text = SystemErrorText(Code);
        if (Text.empty()) continue;
        EXPECT_GT(static_cast<unsigned char>(Text.back()), 0x20) << Code;
        EXPECT_NE(Text.back(), '.') << Code;
    }
}

// Control characters become a backslash, x and two lowercase hex digits. In valid UTF-8 only a
// sequence encoding a C1 control is escaped, as its single code point, so C2 85 becomes x85. Lone
// bytes in the C1 range are escaped too, while such bytes inside a valid longer sequence stay;
// overlong forms count as no sequence, so their lead byte stays and the C1-range follower is
// escaped.
TEST(EscapeControlCharacters, ControlsBecomeUdevEscapesAndTheRestStays) {
    const struct {
        std::string In, Out;
    } Cases[] = {
        {"EVIL\nCARD\x1b[31m", "EVIL\\x0aCARD\\x1b[31m"},
        {"ZOR CARD", "ZOR CARD"},
        {"Карта №1", "Карта №1"},
        {std::string("a\0b\tc\x7f", 6), "a\\x00b\\x09c\\x7f"},
        {"next\xc2\x85line", "next\\x85line"}, // U+0085, a C1 control
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},      // U+00A0 is no control
        {"cut\xc2", "cut\xc2"},
        {"csi\x9b"
         "31m",
         "csi\\x9b31m"},                                                  // a lone C1 byte (not UTF-8), the 8-bit CSI
        {"\x85\x80\x9f", "\\x85\\x80\\x9f"},                              // stray continuation bytes in the C1 range
        {"\xe2\x80\x9b\xf0\x9f\x92\xbe", "\xe2\x80\x9b\xf0\x9f\x92\xbe"}, // U+201B, U+1F4BE hold such bytes
        {"\xe0\x9b\x80\xc0\x9b", "\xe0\\x9b\\x80\xc0\\x9b"},              // overlong forms are no sequences
        {"\xa0\xff", "\xa0\xff"},                                         // other stray bytes steer nothing
    };
    // The failure message shows the expected text.
    for (const auto& C : Cases) EXPECT_EQ(EscapeControlCharacters(C.In), C.Out) << C.Out;
}

// Expected short month names in calendar order, index 0 for January.
const std::array<std::string, 12> RussianMonths{"янв", "фев", "мар", "апр", "май", "июн",
                                                "июл", "авг", "сен", "окт", "ноя", "дек"};
const std::array<std::string, 12> EnglishMonths{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Russian and English never depend on what the machine has generated: the
// names below are not installed here (locale -a lists C and POSIX only on a
// new machine), and the values still come out.
TEST(FormatSettingsFor, RussianAndEnglishWhetherInstalledOrNot) {
    // The numeric name alone decides the decimal separator, and the time name alone the date
    // separator and month names; the time separator is a colon in every row. Names with the ru
    // language give Russian values whatever their territory, codeset or modifier, while empty, C,
    // English and unknown names give the English defaults.
    const struct {
        const char* Numeric;
        const char* Time;
        const char* Decimal;
        const char* Date;
        bool RussianMonths;
    } Cases[] = {
        {"ru_RU.UTF-8", "ru_RU.UTF-8", ",", ".", true},
        {"ru_RU.CP1251", "ru_RU", ",", ".", true},
        {"ru", "ru_UA.UTF-8@latin", ",", ".", true},
        {"en_US.UTF-8", "en_GB.UTF-8", ".", "/", false},
        {"C", "C", ".", "/", false},
        {"C.UTF-8", "POSIX", ".", "/", false},
        {"", "", ".", "/", false},
        {"ru_RU.UTF-8", "C", ",", "/", false}, // separator and dates from their own categories
        {"C", "ru_RU.UTF-8", ".", ".", true},
        {"xx_YY.UTF-8", "xx_YY", ".", "/", false}, // a language the system has no data for
    };
    for (const auto& C : Cases) {
        const TFormatSettings Fs = FormatSettingsFor(C.Numeric, C.Time);
        SCOPED_TRACE(std::string(C.Numeric) + " / " + C.Time);
        EXPECT_EQ(Fs.DecimalSeparator, C.Decimal);
        EXPECT_EQ(Fs.DateSeparator, C.Date);
        EXPECT_EQ(Fs.TimeSeparator, ":");
        EXPECT_EQ(Fs.ShortMonthNames, C.RussianMonths ? RussianMonths : EnglishMonths);
    }
}

// Sets the locale variables for one test and clears them after it.
class TLocaleEnv {
public:
    // Every listed name is cleared first, so nothing from the outer environment leaks into the
    // test.
    TLocaleEnv(std::initializer_list<std::pair<const char*, const char*>> Vars) {
        for (const char* Name : kNames) unsetenv(Name);
        for (const auto& [Name, Value] : Vars) setenv(Name, Value, 1);
    }
    // Clears the names instead of restoring earlier values.
    ~TLocaleEnv() {
        for (const char* Name : kNames) unsetenv(Name);
    }

private:
    // LOCPATH is included so a private locale folder set by one test does not reach the next.
    static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG", "LOCPATH"};
};

// The blocks go from LANG alone, to per-category names overriding LANG, to LC_ALL overriding both;
// with nothing set the values are the English defaults.
TEST(ProcessFormatSettings, LanguageComesFromLcAllThenTheCategoryThenLang) {
    {
        TLocaleEnv Env({{"LANG", "ru_RU.UTF-8"}});
        const TFormatSettings Fs = ProcessFormatSettings();
        EXPECT_EQ(Fs.DecimalSeparator, ",");
        EXPECT_EQ(Fs.ShortMonthNames, RussianMonths);
    }
    {
        TLocaleEnv Env({{"LANG", "ru_RU.UTF-8"}, {"LC_NUMERIC", "C"}, {"LC_TIME", "en_US.UTF-8"}});
        const TFormatSettings Fs = ProcessFormatSettings();
        EXPECT_EQ(Fs.DecimalSeparator, ".");
        EXPECT_EQ(Fs.DateSeparator, "/");
        EXPECT_EQ(Fs.ShortMonthNames, EnglishMonths);
    }
    {
        TLocaleEnv Env({{"LANG", "en_US.UTF-8"}, {"LC_TIME", "C"}, {"LC_ALL", "ru_RU.UTF-8"}});
        const TFormatSettings Fs = ProcessFormatSettings();
        EXPECT_EQ(Fs.DecimalSeparator, ",");
        EXPECT_EQ(Fs.DateSeparator, ".");
        EXPECT_EQ(Fs.ShortMonthNames, RussianMonths);
    }
    {
        TLocaleEnv Env({});
        const TFormatSettings Fs = ProcessFormatSettings();
        EXPECT_EQ(Fs.DecimalSeparator, ".");
        EXPECT_EQ(Fs.ShortMonthNames, EnglishMonths);
    }
}

TEST(FormatSettingsFor, OtherLanguagesComeFromTheSystemLocale) {
    // Compiled into a private folder, so the test does not depend on installed locales.
    testkit::TempDir Dir;
    // The path is quoted for the shell, and output is discarded so only the exit status counts.
    const std::string Command = "localedef -i de_DE -f UTF-8 '" + Dir.Path() + "de_DE.UTF-8' >/dev/null 2>&1";
    ASSERT_EQ(std::system(Command.c_str()), 0) << "localedef cannot build de_DE.UTF-8 (package locales)";
    // LOCPATH makes the C library look for the compiled locale in the private folder.
    TLocaleEnv Env({{"LOCPATH", Dir.Path().c_str()}});
    const TFormatSettings Fs = FormatSettingsFor("de_DE.UTF-8", "de_DE.UTF-8");
    EXPECT_EQ(Fs.DecimalSeparator, ",");
    EXPECT_EQ(Fs.DateSeparator, ".");
    EXPECT_EQ(Fs.TimeSeparator, ":");
    // Indexes are zero-based: 2 is the third month and 11 the last.
    EXPECT_EQ(Fs.ShortMonthNames[2], "Mär");
    EXPECT_EQ(Fs.ShortMonthNames[11], "Dez");
    // The process locale is left alone, and formatting follows the settings given.
    EXPECT_EQ(FormatFixed1(6.25, TFormatSettings{}), "6.3");
    EXPECT_EQ(FormatFixed1(6.25, Fs), "6,3");
}

} // namespace
} // namespace zorsd
