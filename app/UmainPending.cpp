// Handlers whose own files are not in the tree yet; each goes as soon as its
// file defines it.
#include "app/Umain.h"

namespace zorsd {

} // namespace zorsd
