// Words of the last failure that errno cannot name, one slot per thread, so
// that a refusal on the scan's worker never shows up in the window thread's log.
#include <cerrno>
#include <string>

#include "support/Text.h"
#include "support/TextSystem.h"

namespace zorsd {

namespace {
thread_local std::string LastErrorWords;
} // namespace

void SetErrorWithText(const std::string& Text) {
    LastErrorWords = EscapeControlCharacters(Text);
    errno = ErrorWithText;
}

std::string RecordedErrorText() { return LastErrorWords; }

} // namespace zorsd
