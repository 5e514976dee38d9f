#include "store/RecordFilter.h"

#include <algorithm>
#include <cstdio>

#include "store/Zortime.h"

namespace zorsd {

namespace {

// Decodes one UTF-8 sequence at Pos (advancing it); a broken byte stands for itself.
char32_t NextCodePoint(const std::string& S, size_t& Pos) {
    const auto B = static_cast<unsigned char>(S[Pos++]);
    auto Cont = [&](char32_t Cp, int N) -> char32_t {
        for (int I = 0; I < N; ++I) {
            if (Pos >= S.size() || (static_cast<unsigned char>(S[Pos]) & 0xC0) != 0x80) return B;
            Cp = (Cp << 6) | (static_cast<unsigned char>(S[Pos++]) & 0x3F);
        }
        return Cp;
    };
    if (B < 0x80) return B;
    if ((B & 0xE0) == 0xC0) return Cont(B & 0x1F, 1);
    if ((B & 0xF0) == 0xE0) return Cont(B & 0x0F, 2);
    if ((B & 0xF8) == 0xF0) return Cont(B & 0x07, 3);
    return B;
}

void AppendUtf8(std::string& Out, char32_t Cp) {
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
        Out += static_cast<char>(0xC0 | (Cp >> 6));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else if (Cp < 0x10000) {
        Out += static_cast<char>(0xE0 | (Cp >> 12));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (Cp >> 18));
        Out += static_cast<char>(0x80 | ((Cp >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
}

char32_t FoldCodePoint(char32_t C) {
    if (C >= 'A' && C <= 'Z') return C + 0x20;
    if (C >= 0x0410 && C <= 0x042F) return C + 0x20; // А..Я
    if (C >= 0x0400 && C <= 0x040F) return C + 0x50; // Ѐ..Џ (Ё, Ђ, Є, І, Ї, Ј, Љ, Њ, Ћ, Ќ, Ў, Џ)
    if (C == 0x0490) return 0x0491;                  // Ґ
    return C;
}

// Russian order: letters compare with ё as е first; only texts equal that way
// are told apart by ё, which then follows е. Other characters in code point order.
int CompareFoldedTexts(const std::string& Fa, const std::string& Fb) {
    int Secondary = 0;
    size_t Pa = 0, Pb = 0;
    while (Pa < Fa.size() && Pb < Fb.size()) {
        const char32_t Ca = NextCodePoint(Fa, Pa), Cb = NextCodePoint(Fb, Pb);
        const char32_t Pa1 = Ca == 0x0451 ? 0x0435 : Ca, Pb1 = Cb == 0x0451 ? 0x0435 : Cb;
        if (Pa1 != Pb1) return Pa1 < Pb1 ? -1 : 1;
        if (Secondary == 0 && Ca != Cb) Secondary = Ca == 0x0451 ? 1 : -1;
    }
    if (Pa < Fa.size()) return 1;
    if (Pb < Fb.size()) return -1;
    return Secondary;
}

int CompareTexts(const std::string& A, const std::string& B) { return CompareFoldedTexts(FoldCase(A), FoldCase(B)); }

// What the filter compares: case folded, and ё as е (Russian writers type е
// for ё; the sort puts them side by side as well).
std::string FoldForSearch(const std::string& Utf8) {
    std::string Out = FoldCase(Utf8);
    static const std::string Yo = "\xD1\x91", Ye = "\xD0\xB5";
    for (size_t At = Out.find(Yo); At != std::string::npos; At = Out.find(Yo, At + Ye.size()))
        Out.replace(At, Yo.size(), Ye);
    return Out;
}

template <typename T>
int Compare(T A, T B) {
    return A < B ? -1 : (B < A ? 1 : 0);
}

} // namespace

std::string FoldCase(const std::string& Utf8) {
    std::string Out;
    Out.reserve(Utf8.size());
    for (size_t Pos = 0; Pos < Utf8.size();) {
        const size_t Start = Pos;
        const char32_t C = NextCodePoint(Utf8, Pos);
        const char32_t F = FoldCodePoint(C);
        if (F == C)
            Out.append(Utf8, Start, Pos - Start); // keeps broken bytes as they were
        else
            AppendUtf8(Out, F);
    }
    return Out;
}

bool MatchesFilter(const TRecordFilter& Filter, const TAudioRecordHeader& H) {
    if (Filter.From && H.StartTime < *Filter.From) return false;
    if (Filter.To && H.StartTime > *Filter.To) return false;
    const double Seconds = RecordSeconds(H);
    if (Filter.MinDuration && Seconds < *Filter.MinDuration) return false;
    if (Filter.MaxDuration && Seconds > *Filter.MaxDuration) return false;
    if (Filter.Text.empty()) return true;
    const std::string Needle = FoldForSearch(Filter.Text);
    return FoldForSearch(AddressText(H)).find(Needle) != std::string::npos ||
           FoldForSearch(ConsoleText(H)).find(Needle) != std::string::npos;
}

int CompareRecords(const TAudioRecordHeader& A, const TAudioRecordHeader& B, TSortKey Key) {
    switch (Key) {
    case TSortKey::Slot: return 0;
    case TSortKey::Number: return Compare(A.RecordNumber, B.RecordNumber);
    case TSortKey::Address: return CompareTexts(AddressText(A), AddressText(B));
    case TSortKey::Console: return CompareTexts(ConsoleText(A), ConsoleText(B));
    case TSortKey::Start: return Compare(A.StartTime, B.StartTime);
    case TSortKey::Duration:
    case TSortKey::Size: return Compare(A.SectorCount, B.SectorCount);
    }
    return 0;
}

void SortRecords(std::vector<TRecordRow>& Rows, TSortKey Key, bool Descending) {
    auto Order = [Descending](int C, int32_t SlotA, int32_t SlotB) {
        if (C != 0) return Descending ? C > 0 : C < 0;
        return SlotA < SlotB;
    };
    if (Key != TSortKey::Address && Key != TSortKey::Console) {
        std::stable_sort(Rows.begin(), Rows.end(), [&](const TRecordRow& A, const TRecordRow& B) {
            return Order(CompareRecords(A.Header, B.Header, Key), A.Slot, B.Slot);
        });
        return;
    }
    // Texts are decoded and folded once per row, not once per comparison.
    std::vector<std::pair<std::string, TRecordRow>> Keyed;
    Keyed.reserve(Rows.size());
    for (TRecordRow& R : Rows)
        Keyed.emplace_back(FoldCase(Key == TSortKey::Address ? AddressText(R.Header) : ConsoleText(R.Header)), R);
    std::stable_sort(Keyed.begin(), Keyed.end(), [&](const auto& A, const auto& B) {
        return Order(CompareFoldedTexts(A.first, B.first), A.second.Slot, B.second.Slot);
    });
    for (size_t I = 0; I < Rows.size(); ++I) Rows[I] = Keyed[I].second;
}

std::optional<uint64_t> ParseDeviceTime(const std::string& Text, bool EndOfDay) {
    TDeviceDateTime T;
    char Sep = 0, Extra = 0;
    int Hour = -1, Minute = -1, Second = -1;
    const int Fields = std::sscanf(Text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &T.Year, &T.Month, &T.Day, &Sep, &Hour,
                                   &Minute, &Second, &Extra);
    if (Fields == 3) {
        if (Text.size() != 10) return std::nullopt;
        T.Hour = EndOfDay ? 23 : 0;
        T.Minute = T.Second = EndOfDay ? 59 : 0;
    } else if ((Fields == 6 || Fields == 7) && (Sep == 'T' || Sep == ' ')) {
        T.Hour = Hour;
        T.Minute = Minute;
        T.Second = Fields == 7 ? Second : (EndOfDay ? 59 : 0);
    } else {
        return std::nullopt;
    }
    // The device's calendar: every fourth year a leap year from 2000 on.
    static constexpr int Days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (T.Year < 2000 || T.Month < 1 || T.Month > 12 || T.Day < 1 || T.Day > Days[T.Month - 1] ||
        (T.Month == 2 && T.Day == 29 && T.Year % 4 != 0) || T.Hour < 0 || T.Hour > 23 || T.Minute < 0 ||
        T.Minute > 59 || T.Second < 0 || T.Second > 59)
        return std::nullopt;
    // Whole four-year cycles, then the time within the first cycle: a date
    // past the device clock's last second (2136-02-06 06:28:15) is still a
    // bound, one that no recording reaches.
    const uint64_t Cycles = static_cast<uint64_t>(T.Year - 2000) / 4;
    T.Year = 2000 + (T.Year - 2000) % 4;
    return Cycles * 1461 * 86400 + DateTimeToDeviceTime(T);
}

} // namespace zorsd
