// What the Win32 sources of the core share: UTF-8 <-> UTF-16 for the wide
// system calls, and the one error code space of the core. The core's shared
// code reads failures as errno values (it sets ENOSPC, ENXIO and the like
// itself); a Win32 failure is carried in that space as Win32ErrorBase plus
// the system's code, so SystemErrorText can ask FormatMessage for its text.
#pragma once

#include <windows.h>

#include <string>

namespace zorsd {

inline constexpr int Win32ErrorBase = 0x10000;

std::wstring Widen(const std::string& Utf8);
std::string Narrow(const std::wstring& Utf16);
std::string Narrow(const wchar_t* Utf16, int Length);

// errno set to the Win32 code (Win32ErrorBase + Code); returns that value.
int SetErrnoFromWin32(DWORD Code);
inline int SetErrnoFromLastError() { return SetErrnoFromWin32(::GetLastError()); }

// Backslashes for the system: the core builds paths with '/'.
std::wstring SystemPath(const std::string& Utf8Path);

// One argument of a command line, quoted by the rules the C run-time uses to
// split it again.
std::wstring QuotedCommandLineArgument(const std::wstring& Arg);

} // namespace zorsd
