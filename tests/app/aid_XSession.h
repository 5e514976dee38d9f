// TXSession: a private X server (Xvfb) with a window manager (openbox) for
// tests that need the mouse and keys exactly as an X server delivers them.
// It is started before the application object, which then runs on the xcb
// platform of that server; xdotool gives the real events (XTEST), so a
// double click or a held key arrives with the server's own timing and order.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace zorsd::testaid {

class TXSession {
public:
    // Starts the server and the manager, sets DISPLAY and QT_QPA_PLATFORM=xcb.
    // When a tool is missing or does not start, the platform stays as it was and Why says so.
    TXSession();
    ~TXSession();
    TXSession(const TXSession&) = delete;
    TXSession& operator=(const TXSession&) = delete;

    bool Ok() const { return FWhy.empty(); }
    const std::string& Why() const { return FWhy; }
    const std::string& Display() const { return FDisplay; }

private:
    bool Start();
    void Stop();

    std::string FFolder;
    std::string FDisplay;
    std::string FWhy;
    pid_t FServer = -1;
    pid_t FManager = -1;
};

// Runs a program of the session (xdotool, xset) to its end; true when it exited 0.
bool RunTool(const std::vector<std::string>& Arguments);

} // namespace zorsd::testaid
