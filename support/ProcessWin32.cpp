// Running another program on Windows: CreateProcess with the standard streams
// on the NUL device, found on the search path as the POSIX side does.
#include "support/Process.h"

#include <io.h>
#include <cstdio>

#include "support/SystemWin32.h"

#include <shellapi.h>

namespace zorsd {

bool RunProgramQuietly(const std::vector<std::string>& Arguments) {
    if (Arguments.empty()) return false;
    std::wstring CommandLine;
    for (const std::string& A : Arguments) {
        if (!CommandLine.empty()) CommandLine += L' ';
        // Each argument is quoted on its own, so spaces and quotes reach the child's run-time
        // split exactly as given.
        CommandLine += QuotedCommandLineArgument(Widen(A));
    }
    // The program is looked up on the search path by its name (".exe" added).
    wchar_t Found[MAX_PATH] = {};
    // The full path found here is what CreateProcessW gets, so the first word of CommandLine is
    // not searched for again.
    if (SearchPathW(nullptr, Widen(Arguments[0]).c_str(), L".exe", MAX_PATH, Found, nullptr) == 0) {
        SetErrnoFromLastError();
        return false;
    }
    // The NUL handle is made inheritable and CreateProcessW passes TRUE for inheritance. Without
    // both, the child could not use the handles set in Start.
    SECURITY_ATTRIBUTES Inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE Null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherit,
                                    OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW Start{};
    Start.cb = sizeof Start;
    Start.dwFlags = STARTF_USESTDHANDLES;
    Start.hStdInput = Start.hStdOutput = Start.hStdError = Null;
    PROCESS_INFORMATION Info{};
    const BOOL Started = CreateProcessW(Found, CommandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &Start, &Info);
    // The child holds its own copy once it has started, so the parent's handle is closed on either
    // outcome.
    if (Null != INVALID_HANDLE_VALUE) CloseHandle(Null);
    if (!Started) {
        SetErrnoFromLastError();
        return false;
    }
    WaitForSingleObject(Info.hProcess, INFINITE);
    // Starting from 1 means a failed GetExitCodeProcess reads as a failed run.
    DWORD Code = 1;
    GetExitCodeProcess(Info.hProcess, &Code);
    CloseHandle(Info.hThread);
    CloseHandle(Info.hProcess);
    return Code == 0;
}

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

std::vector<std::string> ProgramArguments(int Argc, char** Argv) {
    int Count = 0;
    wchar_t** Wide = CommandLineToArgvW(GetCommandLineW(), &Count);
    // If the wide command line cannot be split, the ANSI Argv is used as it is.
    if (!Wide) return std::vector<std::string>(Argv, Argv + Argc);
    std::vector<std::string> Args;
    for (int I = 0; I < Count; ++I) Args.push_back(Narrow(Wide[I], lstrlenW(Wide[I])));
    LocalFree(Wide);
    return Args;
}

} // namespace zorsd
