// The folders on Windows. The settings file ZorSD.ini is the machine's, in
// "ZorSD\" of the common application data folder (C:\ProgramData) with the
// permissions that folder passes on. The work files (the extracted recording,
// its WAV) are the running user's, in "ZorSD\" of the user's local
// application data folder, which only that user (and the system) may change:
// an elevated program then never writes or deletes through a folder another
// user could fill with links.
#include "support/Func.h"

#include "support/File.h"
#include "support/SystemWin32.h"

#include <shlobj.h>

namespace zorsd {

namespace {

// A known folder with a trailing '\'; empty when the system does not give it.
std::string KnownFolder(int Csidl) {
    wchar_t Buf[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, Csidl, nullptr, SHGFP_TYPE_CURRENT, Buf) != S_OK) return {};
    std::string Path = Narrow(Buf, lstrlenW(Buf));
    if (!Path.empty() && Path.back() != '\\' && Path.back() != '/') Path += '\\';
    return Path;
}

// A real folder, not a link or junction to somewhere else.
bool IsPlainFolder(std::string Path) {
    // Without the trailing separator: with it the system answers for where a link points.
    while (Path.size() > 3 && (Path.back() == '\\' || Path.back() == '/')) Path.pop_back();
    const DWORD A = GetFileAttributesW(SystemPath(Path).c_str());
    return A != INVALID_FILE_ATTRIBUTES && (A & FILE_ATTRIBUTE_DIRECTORY) && !(A & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Parent + Name + '\' made when missing (with the permissions Parent passes
// on); empty when it cannot be had as a plain folder.
std::string MadeFolder(const std::string& Parent, const std::string& Name) {
    if (Parent.empty()) return {};
    const std::string Path = Parent + Name + '\\';
    CreateDirectoryW(SystemPath(Path).c_str(), nullptr); // the test below decides
    return IsPlainFolder(Path) ? Path : std::string();
}

std::string WorkFilesParent() { return KnownFolder(CSIDL_LOCAL_APPDATA); }

} // namespace

std::string ExecutableFolder() {
    std::wstring Buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD N = GetModuleFileNameW(nullptr, Buf.data(), static_cast<DWORD>(Buf.size()));
        if (N == 0) return ".\\";
        if (N < Buf.size()) {
            Buf.resize(N);
            break;
        }
        Buf.resize(Buf.size() * 2);
    }
    const std::string Path = Narrow(Buf);
    const size_t Slash = Path.find_last_of("\\/");
    if (Slash == std::string::npos) return ".\\";
    return Path.substr(0, Slash + 1);
}

// No fall-back to the program's folder: under Program Files it is the
// machine's, and an elevated program would write there for every user. The
// window says so when it gets no folder.
std::string CreateWorkFolder(const std::string& Name) {
    MadeFolder(KnownFolder(CSIDL_COMMON_APPDATA), Name); // for the settings file
    return MadeFolder(WorkFilesParent(), Name);
}

std::string ExistingWorkFolder(const std::string& Name) {
    const std::string Parent = WorkFilesParent();
    if (!Parent.empty() && IsPlainFolder(Parent + Name + '\\')) return Parent + Name + '\\';
    return ExecutableFolder();
}

std::string SettingsFolder(const std::string& Name) {
    const std::string Parent = KnownFolder(CSIDL_COMMON_APPDATA);
    if (!Parent.empty() && IsPlainFolder(Parent + Name + '\\')) return Parent + Name + '\\';
    return WorkFolder;
}

} // namespace zorsd
