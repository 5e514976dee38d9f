// Feeds arbitrary bytes to the INI store as a settings file's text: parse,
// look up, write, and parse the text it would save. Whatever the parser
// accepted must come back unchanged from the text it writes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/Fastini.h"
#include "support/LineSource.h"

using namespace zorsd;

namespace {

std::string Dump(TFastIniFile& Ini) {
    std::string out;
    for (int i = 0; i < Ini.SectionCount(); ++i) {
        TIniSection* s = Ini.SectionAt(i);
        out += "[" + s->Name + "]\n";
        for (int j = 0; j < s->ParamCount(); ++j) out += s->ParamAt(j)->Name() + "=" + s->ParamAt(j)->Value() + "\n";
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    std::string first, saved;
    {
        TTextLineSource lines(std::string_view(reinterpret_cast<const char*>(Data), Size));
        TFastIniFile ini(lines);
        // Look-ups with names taken from the input itself.
        const std::string head(reinterpret_cast<const char*>(Data), Size < 16 ? Size : 16);
        ini.ReadString(head, head, "d");
        // A value that survives a save and a load: no line ends, no NUL, no
        // trailing space.
        std::string value = head;
        for (char& c : value)
            if (c == '\r' || c == '\n' || c == '\0') c = '_';
        value += 'x';
        ini.ReadInteger("FormMainSd", "Left", 0);
        ini.ReadBool("FormMainSd", "Hints", true);
        if (TIniSection* s = ini.SectionAt(0)) {
            if (TIniParam* p = s->ParamAt(0)) {
                const std::string key = p->Name();
                ini.ReadInteger(s->Name, key, 0);
                ini.WriteInteger(s->Name, key, -5);
            }
        }
        ini.WriteString("", "k", value);
        first = Dump(ini);
        saved = ini.Text();
    }
    TTextLineSource savedLines(saved);
    TFastIniFile again(savedLines);
    if (Dump(again) != first) std::abort();
    return 0;
}
