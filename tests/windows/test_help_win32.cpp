// F1 on Windows: the window's help viewer gives the compiled ZorSD.chm to the
// system's HTML Help, which opens its window over the file (under Wine its
// viewer reads the file's title; the pages themselves need a browser engine
// that is not installed here). Usage: test_help_win32 PATH\ZorSD.chm
#include <cstdio>
#include <string>

#include <QString>

#include "app/HelpFile.h"

#include <windows.h>

namespace {

HWND FoundWindow = nullptr;

BOOL CALLBACK FindHelpWindow(HWND Window, LPARAM) {
    wchar_t Title[256] = {};
    GetWindowTextW(Window, Title, 256);
    DWORD Process = 0;
    GetWindowThreadProcessId(Window, &Process);
    // The title is the one compiled into the file ("ZorSD — справка"; its
    // Russian part in the file's code page, which Wine may read otherwise).
    if (Process == GetCurrentProcessId() && std::wstring(Title).rfind(L"ZorSD ", 0) == 0) {
        FoundWindow = Window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int main(int Argc, char** Argv) {
    if (Argc < 2) return 2;
    const QString Help = QString::fromLocal8Bit(Argv[1]);
    if (!zorsd::OpenHelpTopic(Help + QStringLiteral("/records.html"))) {
        std::printf("FAILED: HTML Help did not open %s\n", Argv[1]);
        return 1;
    }
    EnumWindows(FindHelpWindow, 0);
    if (!FoundWindow) {
        std::printf("FAILED: no HTML Help window with the help file's title\n");
        return 1;
    }
    std::printf("ok: F1's viewer opened the compiled help in HTML Help\n");
    DestroyWindow(FoundWindow);
    return 0;
}
