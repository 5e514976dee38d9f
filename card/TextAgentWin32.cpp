// Windows asks for rights through its own elevation, not through a disk
// service with password agents: there is nothing to start on the terminal.
#include "card/TerminalAgent.h"

namespace zorsd {

void UseTerminalForPasswordQuestions() {}

} // namespace zorsd
