// The CLI's standard streams on Windows. The program's texts are UTF-8; a
// console shows them only as wide text (WriteConsoleW), whatever its code
// page, and gives typed text as wide text (ReadConsoleW), so "да" arrives as
// typed. A file or a pipe gets and gives the UTF-8 bytes as they are. The
// console's code page is left as it was found: the shell that started the
// program keeps it.
#include "support/Process.h"

#include <algorithm>
#include <iostream>
#include <streambuf>
#include <string>

#include "support/SystemWin32.h"

namespace zorsd {

namespace {

bool IsConsole(HANDLE Handle) {
    DWORD Mode = 0;
    return Handle != nullptr && Handle != INVALID_HANDLE_VALUE && GetConsoleMode(Handle, &Mode);
}

// The length of Text's head that ends on a whole UTF-8 sequence: a sequence
// cut by the buffer's end waits for its other bytes.
size_t WholeSequences(const std::string& Text) {
    const size_t Size = Text.size();
    for (size_t Back = 1; Back <= 3 && Back <= Size; ++Back) {
        const auto Byte = static_cast<unsigned char>(Text[Size - Back]);
        if ((Byte & 0xC0) == 0x80) continue; // a continuation byte: look further back
        const size_t Needed = Byte >= 0xF0 ? 4 : Byte >= 0xE0 ? 3 : Byte >= 0xC0 ? 2 : 1;
        return Needed > Back ? Size - Back : Size;
    }
    return Size;
}

class TConsoleOutput : public std::streambuf {
public:
    explicit TConsoleOutput(HANDLE Console) : FConsole(Console) {}

protected:
    int_type overflow(int_type Char) override {
        if (traits_type::eq_int_type(Char, traits_type::eof())) return sync() == 0 ? 0 : traits_type::eof();
        FPending += traits_type::to_char_type(Char);
        if (Char == '\n') sync();
        return Char;
    }
    std::streamsize xsputn(const char* Text, std::streamsize Count) override {
        FPending.append(Text, static_cast<size_t>(Count));
        if (FPending.find('\n') != std::string::npos || FPending.size() > 4096) sync();
        return Count;
    }
    int sync() override {
        const size_t Whole = WholeSequences(FPending);
        if (Whole == 0) return 0;
        const std::wstring Wide = Widen(FPending.substr(0, Whole));
        FPending.erase(0, Whole);
        for (size_t Done = 0; Done < Wide.size();) {
            DWORD Written = 0;
            const auto Part = static_cast<DWORD>(std::min<size_t>(Wide.size() - Done, 8192));
            if (!WriteConsoleW(FConsole, Wide.data() + Done, Part, &Written, nullptr) || Written == 0) return -1;
            Done += Written;
        }
        return 0;
    }

private:
    HANDLE FConsole;
    std::string FPending;
};

// Lines typed into the console, as UTF-8 with "\n" line ends.
class TConsoleInput : public std::streambuf {
public:
    explicit TConsoleInput(HANDLE Console) : FConsole(Console) {}

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        wchar_t Wide[1024];
        DWORD Read = 0;
        if (!ReadConsoleW(FConsole, Wide, 1024, &Read, nullptr) || Read == 0) return traits_type::eof();
        FBuffer.clear();
        for (char Char : Narrow(Wide, static_cast<int>(Read)))
            if (Char != '\r') FBuffer += Char;
        if (FBuffer.empty()) return underflow();
        setg(FBuffer.data(), FBuffer.data(), FBuffer.data() + FBuffer.size());
        return traits_type::to_int_type(*gptr());
    }

private:
    HANDLE FConsole;
    std::string FBuffer;
};

} // namespace

void UseUtf8Terminal() {
    // Made once and kept to the end: the streams use them until the process exits.
    static TConsoleOutput* Out = nullptr;
    static TConsoleOutput* Err = nullptr;
    static TConsoleInput* In = nullptr;
    if (const HANDLE H = GetStdHandle(STD_OUTPUT_HANDLE); !Out && IsConsole(H)) {
        std::cout.flush();
        Out = new TConsoleOutput(H);
        std::cout.rdbuf(Out);
    }
    if (const HANDLE H = GetStdHandle(STD_ERROR_HANDLE); !Err && IsConsole(H)) {
        std::cerr.flush();
        Err = new TConsoleOutput(H);
        std::cerr.rdbuf(Err);
        std::clog.rdbuf(Err);
    }
    if (const HANDLE H = GetStdHandle(STD_INPUT_HANDLE); !In && IsConsole(H)) {
        In = new TConsoleInput(H);
        std::cin.rdbuf(In);
    }
}

} // namespace zorsd
