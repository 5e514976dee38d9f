/*
 * Chooses the busy message by mode: Shared gets the being-written text, any other mode the
 * being-read text.
 */
#include "card/CardLock.h"

namespace zorsd {

std::string CardBusyText(TCardLock::TMode Mode) {
    return Mode == TCardLock::Shared ? "SD карта занята: на неё записывается файловая система. Повторите позже"
                                     : "SD карта занята: её читает другая программа. Повторите позже";
}

} // namespace zorsd
