// Feeds arbitrary bytes to the INI store as a settings file: load, look up,
// write, save, and load the saved file again. Whatever the parser accepted
// must come back unchanged from the file it wrote.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/Fastini.h"
#include "support/File.h"

using namespace zorsd;

namespace {

std::string Dump(TFastIniFile& Ini) {
    std::string out;
    for (int i = 0; i < Ini.SectionCount(); ++i) {
        TIniSection* s = Ini.SectionAt(i);
        out += "[" + s->Name + "]\n";
        for (int j = 0; j < s->ParamCount(); ++j)
            out += s->ParamAt(j)->Name() + "=" + s->ParamAt(j)->Value() + "\n";
    }
    return out;
}

const std::string& ScratchFile() {
    static const std::string path = [] {
        char dir[] = "/tmp/zorsd-fuzz-XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        return std::string(dir) + "/f.ini";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string& path = ScratchFile();
    {
        TFile f(path, GENERIC_WRITE, FILE_SHARE_NONE, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
        if (!f.IsOpen() || !f.Write(Data, static_cast<uint32_t>(Size))) std::abort();
    }
    std::string first;
    {
        TFastIniFile ini(path);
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
        if (!ini.Save()) std::abort();
    }
    TFastIniFile again(path);
    if (Dump(again) != first) std::abort();
    return 0;
}
