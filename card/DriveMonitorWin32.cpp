// The drive watch on Windows: a hidden top-level window on a thread of its
// own receives the system's WM_DEVICECHANGE broadcasts (a volume arriving or
// removed, a card inserted into a reader or taken out). Letters that come and
// go without a broadcast (a network or substituted drive) are caught by a
// look at the drive letters once a second. A change is reported as a byte on a
// loopback socket, the descriptor that the window's QSocketNotifier and the
// CLI's wait watch as on Linux; a burst is one byte until acknowledged.
#include "card/DriveMonitor.h"

#include <atomic>
#include <thread>

#include <winsock2.h>

#include <dbt.h>

#include "support/SystemWin32.h"

namespace zorsd {

namespace {

constexpr UINT_PTR kLetterTimer = 1;
constexpr UINT kLetterCheckMs = 1000;

// Two connected loopback sockets: the watch writes to one, the front end
// watches the other.
bool MakeSocketPair(SOCKET& Reader, SOCKET& Writer) {
    Reader = Writer = INVALID_SOCKET;
    const SOCKET Listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (Listener == INVALID_SOCKET) return false;
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int Length = sizeof Address;
    bool Made = bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0 &&
                listen(Listener, 1) == 0 && getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length) == 0;
    if (Made) {
        Writer = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        Made = Writer != INVALID_SOCKET && connect(Writer, reinterpret_cast<sockaddr*>(&Address), sizeof Address) == 0;
    }
    if (Made) {
        Reader = accept(Listener, nullptr, nullptr);
        Made = Reader != INVALID_SOCKET;
    }
    closesocket(Listener);
    if (Made) {
        u_long NonBlocking = 1;
        ioctlsocket(Reader, FIONBIO, &NonBlocking);
        return true;
    }
    if (Writer != INVALID_SOCKET) closesocket(Writer);
    Reader = Writer = INVALID_SOCKET;
    return false;
}

} // namespace

struct TDriveMonitor::TImpl {
    std::string Source;
    bool WinsockStarted = false;
    SOCKET Reader = INVALID_SOCKET, Writer = INVALID_SOCKET;
    std::atomic<bool> Pending{false};
    HANDLE Quit = nullptr;
    DWORD Letters = 0;
    std::thread Watch;

    void Signal() {
        if (Pending.exchange(true)) return; // one byte per burst
        const char Byte = 1;
        send(Writer, &Byte, 1, 0);
    }

    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
        auto* Self = reinterpret_cast<TImpl*>(GetWindowLongPtrW(Window, GWLP_USERDATA));
        if (Self && Message == WM_DEVICECHANGE &&
            (W == DBT_DEVICEARRIVAL || W == DBT_DEVICEREMOVECOMPLETE || W == DBT_DEVNODES_CHANGED))
            Self->Signal();
        if (Self && Message == WM_TIMER && W == kLetterTimer) Self->LookAtLetters();
        return DefWindowProcW(Window, Message, W, L);
    }

    // Whether the drive letters changed since the last look.
    void LookAtLetters() {
        const DWORD Now = GetLogicalDrives();
        if (Now == Letters) return;
        Letters = Now;
        Signal();
    }

    // The watch's thread until Quit is set: its window and message loop; where
    // no window can be made (no desktop, as Wine without a display), only the
    // look at the drive letters.
    void Run() {
        const HINSTANCE Instance = GetModuleHandleW(nullptr);
        const wchar_t* const ClassName = L"ZorSDDriveWatch";
        WNDCLASSW Class{};
        Class.lpfnWndProc = WindowProc;
        Class.hInstance = Instance;
        Class.lpszClassName = ClassName;
        RegisterClassW(&Class); // fails harmlessly when a second monitor registered it already
        // A top-level window, never shown: message-only windows get no broadcasts.
        const HWND Window = CreateWindowExW(0, ClassName, L"ZorSD drive watch", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                            Instance, nullptr);
        Letters = GetLogicalDrives();
        if (Window) {
            SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
            SetTimer(Window, kLetterTimer, kLetterCheckMs, nullptr);
        }
        for (;;) {
            const DWORD Woken = Window ? MsgWaitForMultipleObjects(1, &Quit, FALSE, INFINITE, QS_ALLINPUT)
                                       : WaitForSingleObject(Quit, kLetterCheckMs);
            if (Woken == WAIT_OBJECT_0) break;
            if (!Window) {
                LookAtLetters();
                continue;
            }
            MSG Message;
            while (PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&Message);
        }
        if (Window) {
            KillTimer(Window, kLetterTimer);
            DestroyWindow(Window);
        }
    }
};

TDriveMonitor::TDriveMonitor() : FImpl(std::make_unique<TImpl>()) {
    TImpl& I = *FImpl;
    WSADATA Data;
    I.WinsockStarted = WSAStartup(MAKEWORD(2, 2), &Data) == 0;
    if (!I.WinsockStarted || !MakeSocketPair(I.Reader, I.Writer)) return;
    I.Quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!I.Quit) {
        closesocket(I.Reader);
        closesocket(I.Writer);
        I.Reader = I.Writer = INVALID_SOCKET;
        return;
    }
    I.Source = "WM_DEVICECHANGE";
    I.Watch = std::thread([&I] { I.Run(); });
}

TDriveMonitor::~TDriveMonitor() {
    TImpl& I = *FImpl;
    if (I.Watch.joinable()) {
        SetEvent(I.Quit);
        I.Watch.join();
    }
    if (I.Quit) CloseHandle(I.Quit);
    if (I.Reader != INVALID_SOCKET) closesocket(I.Reader);
    if (I.Writer != INVALID_SOCKET) closesocket(I.Writer);
    if (I.WinsockStarted) WSACleanup();
}

int TDriveMonitor::ChangeDescriptor() const {
    return FImpl->Reader == INVALID_SOCKET ? -1 : static_cast<int>(FImpl->Reader);
}

void TDriveMonitor::Acknowledge() {
    TImpl& I = *FImpl;
    if (I.Reader == INVALID_SOCKET) return;
    I.Pending = false; // a change from now on writes a new byte
    char Bytes[64];
    while (recv(I.Reader, Bytes, sizeof Bytes, 0) > 0) {}
}

const std::string& TDriveMonitor::Source() const { return FImpl->Source; }

namespace {

// Set by Ctrl+C, Ctrl+Break and the console's closing while a watch waits.
HANDLE StopEvent = nullptr;
bool StopHandled = false;

BOOL WINAPI OnStop(DWORD Event) {
    switch (Event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT: SetEvent(StopEvent); return TRUE;
    default: return FALSE;
    }
}

} // namespace

// Without a console there is no Ctrl+C to take (the handler may then be
// refused): the watch runs until the process is ended.
TStopSignals::TStopSignals() {
    if (!StopEvent) StopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!StopEvent) return;
    FFd = 0;
    StopHandled = SetConsoleCtrlHandler(OnStop, TRUE) != 0;
}

TStopSignals::~TStopSignals() {
    if (StopHandled) SetConsoleCtrlHandler(OnStop, FALSE);
    StopHandled = false;
}

bool WaitForDriveChange(TDriveMonitor& Monitor, const TStopSignals& Stop) {
    if (!Stop.Valid() || Monitor.ChangeDescriptor() < 0) return false;
    const auto Reader = static_cast<SOCKET>(Monitor.ChangeDescriptor());
    const WSAEVENT Readable = WSACreateEvent();
    if (Readable == WSA_INVALID_EVENT) return false;
    WSAEventSelect(Reader, Readable, FD_READ);
    // FD_READ is signalled again for bytes that were there before the select.
    const HANDLE Events[2] = {Readable, StopEvent};
    const DWORD Woken = WaitForMultipleObjects(2, Events, FALSE, INFINITE);
    WSAEventSelect(Reader, nullptr, 0);
    WSACloseEvent(Readable);
    if (Woken != WAIT_OBJECT_0) return false;
    Monitor.Acknowledge();
    return true;
}

} // namespace zorsd
