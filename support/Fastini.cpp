#include "support/Fastini.h"

#include <cstring>

#include "support/File.h"
#include "support/Func.h"
#include "support/LineSource.h"

namespace zorsd {

namespace {

const char* const NoName = "NONAMED";
constexpr uint32_t LineCapacity = 1025; // pieces of at most 1024 bytes

char FoldLatin(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only a-z and A-Z fold; Cyrillic and every other byte must match exactly.
bool SameName(const std::string& A, const std::string& B) {
    if (A.size() != B.size()) return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (FoldLatin(A[i]) != FoldLatin(B[i])) return false;
    return true;
}

const std::string& OrNoName(const std::string& Name) {
    static const std::string noName = NoName;
    return Name.empty() ? noName : Name;
}

} // namespace

// ---- TIniParam

TIniParam::TIniParam(const std::string& Name, const std::string& Value) : FName(Name), FValue(Value) {}

void TIniParam::SetName(const std::string& Text) { FName = Text; }

void TIniParam::SetValue(const std::string& Text) { FValue = Text; }

bool TIniParam::NameIs(const std::string& Text) const { return !FName.empty() && SameName(FName, Text); }

// ---- TIniSection

TIniSection::TIniSection(const std::string& SectionName) : Name(SectionName) {}

TIniParam* TIniSection::FindParam(const std::string& Key) {
    for (auto& p : Params)
        if (p->NameIs(Key)) return p.get();
    return nullptr;
}

TIniParam* TIniSection::ParamAt(int Index) {
    if (Index < 0 || Index >= ParamCount()) return nullptr;
    return Params[static_cast<size_t>(Index)].get();
}

void TIniSection::AddParam(std::unique_ptr<TIniParam> Param) {
    if (Param) Params.push_back(std::move(Param));
}

std::string TIniSection::ReadString(const std::string& Key, const std::string& Default) {
    TIniParam* p = FindParam(Key);
    return p ? p->Value() : Default;
}

// A line break inside a value would be read back as further lines, that is as
// other keys; such a value is not stored and the previous one stays.
void TIniSection::WriteString(const std::string& Key, const std::string& Value) {
    if (Value.find_first_of("\r\n") != std::string::npos) return;
    if (TIniParam* p = FindParam(Key))
        p->SetValue(Value);
    else
        AddParam(std::make_unique<TIniParam>(Key, Value));
}

// A pair present with an empty value (only a hand-edited file has one) reads
// as the default: "Width=" must not shrink a window to nothing.
long TIniSection::ReadInteger(const std::string& Key, long Default) {
    TIniParam* p = FindParam(Key);
    if (!p || p->Value().empty()) return Default;
    return TextToInt(p->Value());
}

void TIniSection::WriteInteger(const std::string& Key, long Value) { WriteString(Key, std::to_string(Value)); }

bool TIniSection::ReadBool(const std::string& Key, bool Default) {
    TIniParam* p = FindParam(Key);
    if (!p || p->Value().empty()) return Default;
    return TextToInt(p->Value()) != 0;
}

void TIniSection::WriteBool(const std::string& Key, bool Value) { WriteString(Key, Value ? "1" : "0"); }

// ---- TFastIniFile

TFastIniFile::TFastIniFile(const std::string& Name) : FileName(Name) { Load(); }

TFastIniFile::TFastIniFile(TLineSource& Source, const std::string& Name) : FileName(Name) { Load(Source); }

TFastIniFile::~TFastIniFile() {
    if (Modified) Save();
}

void TFastIniFile::Load() {
    // Only a regular file (or none yet) is read: a FIFO would block the open
    // and a device such as /dev/zero would never end.
    if (IsSpecialFile(FileName)) return;
    TFile file(FileName, GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS, FILE_FLAG_SEQUENTIAL_SCAN | FILE_ATTRIBUTE_NORMAL);
    if (!file.IsOpen()) return;
    TFileLineSource lines(file);
    Load(lines);
    file.Close();
}

void TFastIniFile::Load(TLineSource& Source) {
    char buf[LineCapacity];
    TIniSection* current = nullptr;
    while (Source.ReadLine(buf, LineCapacity)) {
        size_t len = std::strlen(buf);
        while (len > 0 && (buf[len - 1] == '\r' || buf[len - 1] == '\n')) --len;
        size_t b = 0;
        while (b < len && buf[b] == ' ') ++b;
        if (b == len) continue;
        const char* line = buf + b;
        const size_t n = len - b;

        if (line[0] == '[') {
            const void* close = std::memchr(line + 1, ']', n - 1);
            if (!close) continue;
            const size_t nameLen = static_cast<size_t>(static_cast<const char*>(close) - (line + 1));
            if (nameLen == 0) continue;
            current = AddSection(std::string(line + 1, nameLen));
            continue;
        }
        if (!current) continue; // pairs above the first header belong nowhere

        const void* eq = std::memchr(line, '=', n);
        if (!eq || eq == line) continue;
        size_t keyLen = static_cast<size_t>(static_cast<const char*>(eq) - line);
        const size_t valueStart = keyLen + 1;
        while (keyLen > 0 && line[keyLen - 1] == ' ') --keyLen;
        // Trailing spaces go, but the value's first character always stays:
        // "Path=   " keeps one space, "Left = 100" keeps " 100".
        size_t valueLen = n - valueStart;
        while (valueLen > 1 && line[valueStart + valueLen - 1] == ' ') --valueLen;
        current->AddParam(
            std::make_unique<TIniParam>(std::string(line, keyLen), std::string(line + valueStart, valueLen)));
    }
    Modified = false;
}

// The text goes to a temporary file beside the settings file, which is then
// renamed over it: a crash or a full disk in between leaves the old file whole.
bool TFastIniFile::Save() {
    if (!ReplaceFileWith(FileName, Text())) return false;
    Modified = false;
    return true;
}

std::string TFastIniFile::Text() const {
    std::string text;
    for (const auto& s : Sections) {
        text += '[';
        text += s->Name;
        text += "]\r\n";
        for (const auto& p : s->Params) {
            text += p->Name();
            text += '=';
            text += p->Value();
            text += "\r\n";
        }
    }
    return text;
}

TIniSection* TFastIniFile::FindSection(const std::string& Name) {
    const std::string& name = OrNoName(Name);
    for (auto& s : Sections)
        if (SameName(s->Name, name)) return s.get();
    return nullptr;
}

TIniSection* TFastIniFile::AddSection(const std::string& Name) {
    Sections.push_back(std::make_unique<TIniSection>(OrNoName(Name)));
    return Sections.back().get();
}

TIniSection* TFastIniFile::SectionAt(int Index) {
    if (Index < 0 || Index >= SectionCount()) return nullptr;
    return Sections[static_cast<size_t>(Index)].get();
}

std::string TFastIniFile::ReadString(const std::string& Section, const std::string& Key, const std::string& Default) {
    TIniSection* s = FindSection(Section);
    return s ? s->ReadString(Key, Default) : Default;
}

long TFastIniFile::ReadInteger(const std::string& Section, const std::string& Key, long Default) {
    TIniSection* s = FindSection(Section);
    return s ? s->ReadInteger(Key, Default) : Default;
}

bool TFastIniFile::ReadBool(const std::string& Section, const std::string& Key, bool Default) {
    TIniSection* s = FindSection(Section);
    return s ? s->ReadBool(Key, Default) : Default;
}

namespace {
TIniSection* FindOrAdd(TFastIniFile& Ini, const std::string& Section) {
    TIniSection* s = Ini.FindSection(Section);
    return s ? s : Ini.AddSection(Section);
}
} // namespace

void TFastIniFile::WriteString(const std::string& Section, const std::string& Key, const std::string& Value) {
    Modified = true;
    FindOrAdd(*this, Section)->WriteString(Key, Value);
}

void TFastIniFile::WriteInteger(const std::string& Section, const std::string& Key, long Value) {
    Modified = true;
    FindOrAdd(*this, Section)->WriteInteger(Key, Value);
}

void TFastIniFile::WriteBool(const std::string& Section, const std::string& Key, bool Value) {
    Modified = true;
    FindOrAdd(*this, Section)->WriteBool(Key, Value);
}

// "Left" alone decides whether bounds are restored; each value is applied as
// soon as it is read, with no check against the screen.
void TFastIniFile::ReadFormBounds(const std::string& Section, TBoundsWindow* Window) {
    if (!Window) return;
    TIniSection* s = FindSection(Section);
    if (!s || !s->FindParam("Left")) return;
    Window->SetLeft(static_cast<int>(s->ReadInteger("Left", Window->Left())));
    Window->SetTop(static_cast<int>(s->ReadInteger("Top", Window->Top())));
    Window->SetWidth(static_cast<int>(s->ReadInteger("Width", Window->Width())));
    Window->SetHeight(static_cast<int>(s->ReadInteger("Height", Window->Height())));
}

void TFastIniFile::WriteFormBounds(const std::string& Section, TBoundsWindow* Window) {
    if (!Window) return;
    Modified = true;
    TIniSection* s = FindOrAdd(*this, Section);
    s->WriteInteger("Left", Window->Left());
    s->WriteInteger("Top", Window->Top());
    s->WriteInteger("Width", Window->Width());
    s->WriteInteger("Height", Window->Height());
}

void TFastIniFile::ReadFormBounds(TBoundsWindow* Window) {
    if (Window) ReadFormBounds(Window->WindowName(), Window);
}

void TFastIniFile::WriteFormBounds(TBoundsWindow* Window) {
    if (Window) WriteFormBounds(Window->WindowName(), Window);
}

} // namespace zorsd
