// The manual on Windows is the compiled ZorSD.chm, shown by the system's HTML
// Help (hhctrl.ocx from the system folder, loaded when first asked: a program
// that never shows its help never loads it). A folder of pages named so (a
// build tree) goes to the desktop's browser as on Linux.
#include "app/HelpFile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <windows.h>

namespace zorsd {

namespace {

constexpr UINT HH_DISPLAY_TOPIC = 0x0000;
using THtmlHelpW = HWND(WINAPI*)(HWND, LPCWSTR, UINT, DWORD_PTR);

THtmlHelpW HtmlHelpFunction() {
    static const THtmlHelpW Function = [] {
        const HMODULE Module = LoadLibraryExW(L"hhctrl.ocx", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return Module ? reinterpret_cast<THtmlHelpW>(reinterpret_cast<void*>(GetProcAddress(Module, "HtmlHelpW")))
                      : nullptr;
    }();
    return Function;
}

} // namespace

bool OpenHelpTopic(const QString& TopicPath) {
    const int Slash = TopicPath.lastIndexOf(QLatin1Char('/'));
    const QString HelpFile = TopicPath.left(Slash);
    if (Slash < 0 || !QFileInfo(HelpFile).isFile()) return QDesktopServices::openUrl(QUrl::fromLocalFile(TopicPath));
    const THtmlHelpW HtmlHelp = HtmlHelpFunction();
    if (!HtmlHelp) return false;
    // "C:\...\ZorSD.chm::/records.html": the page inside the compiled file.
    const QString Target = QDir::toNativeSeparators(HelpFile) + QStringLiteral("::/") + TopicPath.mid(Slash + 1);
    return HtmlHelp(GetDesktopWindow(), reinterpret_cast<LPCWSTR>(Target.utf16()), HH_DISPLAY_TOPIC, 0) != nullptr;
}

} // namespace zorsd
