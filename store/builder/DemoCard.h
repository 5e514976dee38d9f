// The demo card of `zorsd-cli demo`: a card image with several recordings of
// audible, varied content (speech from espeak-ng when it is installed, else
// tones), some with Cyrillic texts.
#pragma once

#include <string>

namespace zorsd {

// False with the text to show in ErrorText when the image cannot be written.
bool WriteDemoCardImage(const std::string& Path, std::string& ErrorText);

} // namespace zorsd
