// Requests from outside to end the program (SIGTERM and SIGINT on POSIX)
// close the window like "Выход", whenever they arrive: they are caught from
// the first moment on and handled by the message loop once the window
// exists. The platform's own file gives these two functions.
#pragma once

#include <functional>

class QObject;

namespace zorsd {

// Called first thing in main(), before the application object exists.
void CatchCloseSignals();

// Once the window exists: Close runs in the message loop for each request,
// the ones that came earlier included. Context ends the delivery when it goes.
void DeliverCloseSignals(QObject* Context, std::function<void()> Close);

} // namespace zorsd
