// The work folder on POSIX systems: the per-user data folder of the XDG rules,
// else the folder of the executable.
#include "support/Func.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "support/File.h"

namespace zorsd {

namespace {

// The per-user data folder: $XDG_DATA_HOME when it is an absolute path (a
// relative one is invalid and ignored), else $HOME/.local/share; empty when
// neither can be had.
std::string DataFolder() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share";
    return {};
}

// mkdir -p: a new user's ~/.local/share may not exist yet.
void MakeFolders(const std::string& Path) {
    for (size_t i = 1; i <= Path.size(); ++i) {
        if (i == Path.size() || Path[i] == '/') {
            const std::string part = Path.substr(0, i);
            if (!DirectoryExists(part)) ::mkdir(part.c_str(), 0700);
        }
    }
}

} // namespace

std::string ExecutableFolder() {
    char buf[PATH_MAX + 1];
    ssize_t n = ::readlink("/proc/self/exe", buf, PATH_MAX);
    if (n <= 0) return "./";
    std::string path(buf, static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return "./";
    return path.substr(0, slash + 1);
}

std::string CreateWorkFolder(const std::string& Name) {
    std::string path;
    std::string data = DataFolder();
    if (!data.empty()) {
        MakeFolders(data);
        if (data.back() != '/') data += '/';
        path = data + Name + '/';
        ::mkdir(path.c_str(), 0755); // one level; the existence test below decides
    }
    if (!DirectoryExists(path)) path = ExecutableFolder();
    return path;
}

std::string ExistingWorkFolder(const std::string& Name) {
    std::string data = DataFolder();
    if (!data.empty()) {
        if (data.back() != '/') data += '/';
        const std::string path = data + Name + '/';
        if (DirectoryExists(path)) return path;
    }
    return ExecutableFolder();
}

std::string SettingsFolder(const std::string& /*Name*/) { return WorkFolder; }

} // namespace zorsd
