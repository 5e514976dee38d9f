/*
 * Converts between UTF-8 and UTF-16 for the wide Win32 calls. It carries Win32 error codes in
 * errno above Win32ErrorBase and turns paths and arguments into the forms the system and the C
 * run-time expect.
 */
#include "support/SystemWin32.h"

#include <cerrno>

namespace zorsd {

std::wstring Widen(const std::string& Utf8) {
    if (Utf8.empty()) return {};
    // The first call only measures the UTF-16 length. The second fills a string of exactly that
    // size.
    const int N = MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), nullptr, 0);
    std::wstring Out(static_cast<size_t>(N), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, Utf8.data(), static_cast<int>(Utf8.size()), Out.data(), N);
    return Out;
}

std::string Narrow(const wchar_t* Utf16, int Length) {
    if (Length <= 0) return {};
    const int N = WideCharToMultiByte(CP_UTF8, 0, Utf16, Length, nullptr, 0, nullptr, nullptr);
    std::string Out(static_cast<size_t>(N), '\0');
    WideCharToMultiByte(CP_UTF8, 0, Utf16, Length, Out.data(), N, nullptr, nullptr);
    return Out;
}

std::string Narrow(const std::wstring& Utf16) { return Narrow(Utf16.data(), static_cast<int>(Utf16.size())); }

int SetErrnoFromWin32(DWORD Code) {
    // Code 0 leaves errno 0. ERROR_FILE_NOT_FOUND (2) becomes 0x10002, which stays clear of the
    // small errno values the core sets itself.
    errno = Code == 0 ? 0 : Win32ErrorBase + static_cast<int>(Code);
    return errno;
}

std::wstring SystemPath(const std::string& Utf8Path) {
    std::wstring Path = Widen(Utf8Path);
    for (wchar_t& C : Path)
        if (C == L'/') C = L'\\';
    return Path;
}

std::wstring QuotedCommandLineArgument(const std::wstring& Arg) {
    // A non-empty argument with no blank or quote passes unquoted. An empty one becomes "" so it
    // is not lost.
    if (!Arg.empty() && Arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return Arg;
    std::wstring Out = L"\"";
    size_t Backslashes = 0;
    for (wchar_t C : Arg) {
        if (C == L'\\') {
            ++Backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and one more escapes the quote: a\"b becomes
        // a\\\"b.
        if (C == L'"')
            Out.append(Backslashes * 2 + 1, L'\\');
        else
            Out.append(Backslashes, L'\\');
        Backslashes = 0;
        Out += C;
    }
    Out.append(Backslashes * 2, L'\\');
    return Out + L"\"";
}

} // namespace zorsd
