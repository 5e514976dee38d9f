// TFastIniFile: an INI file held in memory as ordered sections of ordered
// key/value pairs. Loaded once at construction, written back at destruction
// only when something was written. First match wins; only Latin letters fold case.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace zorsd {

class TLineSource;

class TIniParam {
public:
    TIniParam(const std::string& Name, const std::string& Value);
    void SetName(const std::string& Text);
    void SetValue(const std::string& Text);
    bool NameIs(const std::string& Text) const;
    const std::string& Name() const { return FName; }
    const std::string& Value() const { return FValue; }

private:
    std::string FName;
    std::string FValue;
};

class TIniSection {
public:
    explicit TIniSection(const std::string& Name);
    TIniParam* FindParam(const std::string& Key);
    TIniParam* ParamAt(int Index);
    int ParamCount() const { return static_cast<int>(Params.size()); }
    void AddParam(std::unique_ptr<TIniParam> Param);
    std::string ReadString(const std::string& Key, const std::string& Default);
    void WriteString(const std::string& Key, const std::string& Value);
    long ReadInteger(const std::string& Key, long Default);
    void WriteInteger(const std::string& Key, long Value);
    bool ReadBool(const std::string& Key, bool Default);
    void WriteBool(const std::string& Key, bool Value);

    std::string Name;
    std::vector<std::unique_ptr<TIniParam>> Params;
};

// A window whose outer bounds can be read and set; the window layer adapts its
// widgets to it so that the bounds rules stay in the core.
class TBoundsWindow {
public:
    virtual ~TBoundsWindow() = default;
    virtual std::string WindowName() const = 0;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetLeft(int Value) = 0;
    virtual void SetTop(int Value) = 0;
    virtual void SetWidth(int Value) = 0;
    virtual void SetHeight(int Value) = 0;
};

class TFastIniFile {
public:
    explicit TFastIniFile(const std::string& FileName);
    // A store parsed from Source (bytes in memory, say) instead of its file;
    // it saves to FileName like any other, and without one it is never saved.
    explicit TFastIniFile(TLineSource& Source, const std::string& FileName = "");
    ~TFastIniFile();
    TFastIniFile(const TFastIniFile&) = delete;
    TFastIniFile& operator=(const TFastIniFile&) = delete;

    void Load();                    // the sections of FileName
    void Load(TLineSource& Source); // the sections of Source, after those already held
    bool Save();
    std::string Text() const; // the bytes Save writes
    TIniSection* FindSection(const std::string& Name);
    TIniSection* AddSection(const std::string& Name);
    TIniSection* SectionAt(int Index);
    int SectionCount() const { return static_cast<int>(Sections.size()); }

    std::string ReadString(const std::string& Section, const std::string& Key, const std::string& Default);
    long ReadInteger(const std::string& Section, const std::string& Key, long Default);
    bool ReadBool(const std::string& Section, const std::string& Key, bool Default);
    void WriteString(const std::string& Section, const std::string& Key, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Key, long Value);
    void WriteBool(const std::string& Section, const std::string& Key, bool Value);

    void ReadFormBounds(const std::string& Section, TBoundsWindow* Window);
    void WriteFormBounds(const std::string& Section, TBoundsWindow* Window);
    void ReadFormBounds(TBoundsWindow* Window);
    void WriteFormBounds(TBoundsWindow* Window);

    std::vector<std::unique_ptr<TIniSection>> Sections;
    std::string FileName;
    bool Modified = false;
};

} // namespace zorsd
