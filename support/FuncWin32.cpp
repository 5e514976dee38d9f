// The work folder on Windows: "ZorSD\" in the machine-wide application data
// folder (CSIDL_COMMON_APPDATA, C:\ProgramData), else the program's own folder.
#include "support/Func.h"

#include "support/File.h"
#include "support/SystemWin32.h"

#include <sddl.h>
#include <shlobj.h>

namespace zorsd {

namespace {

// The machine-wide application data folder with a trailing '\'; empty when the
// system does not give it.
std::string CommonDataFolder() {
    wchar_t Buf[MAX_PATH] = {};
    if (SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, Buf) != S_OK) return {};
    std::string Path = Narrow(Buf, lstrlenW(Buf));
    if (!Path.empty() && Path.back() != '\\' && Path.back() != '/') Path += '\\';
    return Path;
}

// The folder is the machine's, not its creator's: every user may change the
// settings and work files in it (the application data folder alone lets others
// only read what one user wrote there).
void CreateSharedFolder(const std::string& Path) {
    PSECURITY_DESCRIPTOR Descriptor = nullptr;
    // Full control for Users, SYSTEM and Administrators, inherited by files and folders.
    const bool HaveDescriptor = ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;OICI;FA;;;BU)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)", SDDL_REVISION_1, &Descriptor, nullptr);
    SECURITY_ATTRIBUTES Attributes{sizeof(SECURITY_ATTRIBUTES), HaveDescriptor ? Descriptor : nullptr, FALSE};
    CreateDirectoryW(SystemPath(Path).c_str(), HaveDescriptor ? &Attributes : nullptr);
    if (Descriptor) LocalFree(Descriptor);
}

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

std::string CreateWorkFolder(const std::string& Name) {
    std::string Path;
    const std::string Data = CommonDataFolder();
    if (!Data.empty()) {
        Path = Data + Name + '\\';
        CreateSharedFolder(Path); // the existence test below decides
    }
    if (!DirectoryExists(Path)) Path = ExecutableFolder();
    return Path;
}

std::string ExistingWorkFolder(const std::string& Name) {
    const std::string Data = CommonDataFolder();
    if (!Data.empty() && DirectoryExists(Data + Name + '\\')) return Data + Name + '\\';
    return ExecutableFolder();
}

} // namespace zorsd
