// Entry point on Windows: the application object, the main window and the
// message loop. Arguments name card images or drives; they are listed and the
// first one is taken as the card. Closing the session reaches the window as a
// close event through Qt, so there are no signals to catch here.
#include "app/Umain.h"
#include "app/ZorApplication.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

namespace {

std::wstring WithoutTrailingSlash(std::wstring Path) {
    while (Path.size() > 3 && (Path.back() == L'\\' || Path.back() == L'/')) Path.pop_back();
    return Path;
}

// Started in its own folder (a double click in the unpacked zip) and given no
// relative path, the program works from the user's Documents, where its file
// dialogs then open, not among its DLLs.
void StartInDocuments() {
    wchar_t Current[MAX_PATH] = {}, Program[MAX_PATH] = {}, Documents[MAX_PATH] = {};
    if (!GetCurrentDirectoryW(MAX_PATH, Current) || !GetModuleFileNameW(nullptr, Program, MAX_PATH)) return;
    PathRemoveFileSpecW(Program);
    if (lstrcmpiW(WithoutTrailingSlash(Current).c_str(), WithoutTrailingSlash(Program).c_str()) != 0) return;
    int Count = 0;
    wchar_t** Arguments = CommandLineToArgvW(GetCommandLineW(), &Count);
    bool Relative = false;
    for (int I = 1; Arguments && I < Count; ++I) Relative = Relative || PathIsRelativeW(Arguments[I]);
    if (Arguments) LocalFree(Arguments);
    if (Relative) return;
    if (SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, Documents) == S_OK)
        SetCurrentDirectoryW(Documents);
}

} // namespace

int main(int argc, char* argv[]) {
    StartInDocuments();
    zorsd::TZorApplication App(argc, argv);
    return App.RunMainWindow();
}
