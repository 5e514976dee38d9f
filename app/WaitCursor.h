// TWaitCursor: shows the hourglass for the lifetime of one object. Used as a
// local of a long command, so every way out of it restores the cursor; nested
// objects restore in reverse order.
#pragma once

namespace zorsd {

class TWaitCursor {
public:
    TWaitCursor();
    ~TWaitCursor();
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
    bool FSet = false; // false without a GUI application (the CLI, core tests)
};

} // namespace zorsd
