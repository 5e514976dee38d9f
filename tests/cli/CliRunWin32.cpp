// RunCli on Windows: CreateProcess with the standard streams in files. The
// program's text streams end lines with CR LF there; the captured text has them
// as LF, so that the tests compare the same texts on both systems.
#include "tests/cli/CliRun.h"

#include <windows.h>

#include "support/SystemWin32.h"
#include "tests/testkit/TempDir.h"

namespace zorsd::testkit {

// The build supplies ZORSD_CLI_PATH. RunCli uses it both as the program it starts and in the
// "cannot start" message.
std::string CliPath() { return ZORSD_CLI_PATH; }

namespace {

// The search for '=' starts at index 1, so a leading '=' is kept as part of the name. For example,
// "LC_ALL=C" gives "LC_ALL" and "=C:=C:\x" gives "=C:". An entry with no later '=' is returned
// whole.
std::wstring NameOf(const std::wstring& Entry) {
    // Hidden drive variables ("=C:=C:\...") start with '='.
    return Entry.substr(0, Entry.find(L'=', 1));
}

// Only the names are compared, case-insensitively, and the values are ignored. So the probe
// "LC_ALL=" matches "lc_all=en" as well.
bool SameName(const std::wstring& A, const std::wstring& B) {
    return lstrcmpiW(NameOf(A).c_str(), NameOf(B).c_str()) == 0;
}

// A CR is dropped only when an LF follows it. A lone CR, or a CR as the last byte, is kept. For
// example, "a\r\nb\r" becomes "a\nb\r".
std::string WithoutCarriageReturns(std::string Text) {
    std::string Out;
    for (size_t I = 0; I < Text.size(); ++I)
        if (!(Text[I] == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n')) Out += Text[I];
    return Out;
}

// The handle is inheritable so that the child can write through it. CREATE_ALWAYS truncates any
// earlier file of that name.
HANDLE OutputFile(const std::string& Path) {
    SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreateFileW(Widen(Path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &Inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TCliResult RunCli(const std::vector<std::string>& Args, const std::vector<std::string>& Env,
                  const std::string& StdinFile) {
    TempDir Dir; // output goes to files, so neither stream can block the child
    const std::string OutPath = Dir.File("stdout"), ErrPath = Dir.File("stderr");

    // The caller's entries go first, so they win over any inherited variable of the same name.
    std::vector<std::wstring> Entries;
    for (const auto& E : Env) Entries.push_back(Widen(E));
    bool OwnLocale = false;
    for (const auto& Own : Entries) OwnLocale = OwnLocale || SameName(Own, L"LC_ALL=");
    if (!OwnLocale) Entries.push_back(L"LC_ALL=C");
    // Each inherited entry is kept unless the caller sets the same name. LANG and LANGUAGE are
    // never passed on. An inherited LC_ALL is also dropped, because Entries always holds some
    // LC_ALL by now.
    if (wchar_t* Block = GetEnvironmentStringsW()) {
        for (const wchar_t* E = Block; *E; E += lstrlenW(E) + 1) {
            const std::wstring Entry = E;
            bool Overridden = SameName(Entry, L"LANG=") || SameName(Entry, L"LANGUAGE=");
            for (const auto& Own : Entries) Overridden = Overridden || SameName(Own, Entry);
            if (!Overridden) Entries.push_back(Entry);
        }
        FreeEnvironmentStringsW(Block);
    }
    // Each entry ends in its own NUL, and one more NUL ends the block, as
    // CREATE_UNICODE_ENVIRONMENT reads it.
    std::wstring EnvBlock;
    for (const auto& E : Entries) EnvBlock += E + L'\0';
    EnvBlock += L'\0';

    std::wstring CommandLine = QuotedCommandLineArgument(Widen(CliPath()));
    for (const auto& A : Args) CommandLine += L' ' + QuotedCommandLineArgument(Widen(A));

    TCliResult Result;
    const HANDLE Out = OutputFile(OutPath), Err = OutputFile(ErrPath);
    SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Callers may pass the POSIX name "/dev/null"; it is mapped to the Windows device NUL.
    const std::wstring InPath = StdinFile == "/dev/null" ? std::wstring(L"NUL") : Widen(StdinFile);
    const HANDLE In = CreateFileW(InPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherit,
                                  OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW Start{};
    Start.cb = sizeof Start;
    Start.dwFlags = STARTF_USESTDHANDLES;
    Start.hStdInput = In;
    Start.hStdOutput = Out;
    Start.hStdError = Err;
    PROCESS_INFORMATION Info{};
    const BOOL Started =
        CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, TRUE,
                       CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, EnvBlock.data(), nullptr, &Start, &Info);
    // The parent closes its copies whether or not the start succeeded. The child holds its own
    // inherited handles.
    CloseHandle(In);
    CloseHandle(Out);
    CloseHandle(Err);
    if (!Started) {
        Result.Err = "cannot start " + CliPath();
        return Result;
    }
    // The output files are read only after the child has exited, so they hold all of its output.
    WaitForSingleObject(Info.hProcess, INFINITE);
    DWORD Code = 0;
    GetExitCodeProcess(Info.hProcess, &Code);
    CloseHandle(Info.hThread);
    CloseHandle(Info.hProcess);
    Result.ExitCode = static_cast<int>(Code);
    Result.Out = WithoutCarriageReturns(ReadWholeFile(OutPath));
    Result.Err = WithoutCarriageReturns(ReadWholeFile(ErrPath));
    return Result;
}

} // namespace zorsd::testkit
