// TFastIniFile: parsing rules, lookups, conversions and the bytes written back.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Fastini.h"
#include "support/File.h"
#include "support/LineSource.h"
#include "tests/testkit/MachineSkip.h"
#include "tests/testkit/Unprivileged.h"
#include "tests/testkit/SmallTmpfs.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

namespace {

// The store's structure as one line: "[name]key=value;key=value;[name]...".
std::string Dump(TFastIniFile& Ini) {
    // Each value ends with ";", so an empty value still shows as "k=;".
    std::string out;
    for (int i = 0; i < Ini.SectionCount(); ++i) {
        TIniSection* s = Ini.SectionAt(i);
        out += "[" + s->Name + "]";
        for (int j = 0; j < s->ParamCount(); ++j) out += s->ParamAt(j)->Name() + "=" + s->ParamAt(j)->Value() + ";";
    }
    return out;
}

// The store parsed from bytes in memory.
std::string Parsed(const std::string& FileBytes) {
    TTextLineSource lines(FileBytes);
    TFastIniFile ini(lines);
    // Loading alone never marks the store modified.
    EXPECT_FALSE(ini.Modified);
    return Dump(ini);
}

// The store parsed from a file holding the bytes.
std::string ParsedFromFile(const std::string& FileBytes) {
    TempDir dir;
    WriteWholeFile(dir.File("t.ini"), FileBytes);
    TFastIniFile ini(dir.File("t.ini"));
    EXPECT_FALSE(ini.Modified);
    return Dump(ini);
}

struct ParseCase {
    const char* Name;
    std::string File;
    std::string Store;
};

// From the cases: the key loses surrounding spaces; the value keeps its leading spaces and loses
// trailing ones, but a value of only spaces keeps one space. Brackets must close after at least
// one byte, or the line is ignored. A byte-order mark stops the first line being a header, so its
// pairs fall above any header and are dropped.
std::vector<ParseCase> ParseCases() {
    return {
        {"plain", "[A]\r\nx=1\r\ny=2\r\n", "[A]x=1;y=2;"},
        {"spaces around =", "[FormMainSd]\r\nLeft = 100\r\n", "[FormMainSd]Left= 100;"},
        {"empty value", "[A]\r\nPath=\r\n", "[A]Path=;"},
        {"value of spaces keeps one", "[A]\r\nPath=   \r\n", "[A]Path= ;"},
        {"value keeps inner = and leading spaces", "[A]\r\nk=  a=b  \r\n", "[A]k=  a=b;"},
        {"leading spaces before key and header", "   [A]\r\n   k=v\r\n", "[A]k=v;"},
        {"line starting with =", "[A]\r\n=v\r\n  =w\r\nk=v\r\n", "[A]k=v;"},
        {"line without =", "[A]\r\nnothing here\r\nk=v\r\n", "[A]k=v;"},
        {"pairs above first header are dropped", "k=v\r\n[A]\r\nx=1\r\n", "[A]x=1;"},
        {"bad headers keep the current section", "[A]\r\n[]\r\na=1\r\n[B\r\nb=2\r\n  [\r\nc=3\r\n", "[A]a=1;b=2;c=3;"},
        {"spaces inside brackets, text after ]", "[ S ]junk]\r\nk=v\r\n", "[ S ]k=v;"},
        {"duplicate sections and keys kept", "[A]\r\nk=1\r\nk=2\r\n[A]\r\nk=3\r\n", "[A]k=1;k=2;[A]k=3;"},
        {"tab is part of the key", "[A]\r\n\tLeft=1\r\n", "[A]\tLeft=1;"},
        {"byte-order mark hides the first header", "\xEF\xBB\xBF[A]\r\nk=v\r\n[B]\r\nx=y\r\n", "[B]x=y;"},
        {"LF, CR and LF CR line ends, blank lines", "[A]\nx=1\r\r\r\ry=2\n\rz=3", "[A]x=1;y=2;z=3;"},
        {"comments are not special", "[A]\r\n;k=v\r\n#x=y\r\n", "[A];k=v;#x=y;"},
        {"bytes kept as they are", "[\xD0\xE0\xE7]\r\n\xCA\xEB=\xC7\r\n", "[\xD0\xE0\xE7]\xCA\xEB=\xC7;"},
        {"empty file", "", ""},
    };
}

} // namespace

// The same cases run through both a memory source and a file.
TEST(FastIniParse, Lines) {
    for (const auto& c : ParseCases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Parsed(c.File), c.Store);
    }
}

// A settings file and the same bytes in memory go through the same parser.
TEST(FastIniParse, FileGivesTheStoreOfItsBytes) {
    for (const auto& c : ParseCases()) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ParsedFromFile(c.File), c.Store);
    }
}

// The 1020 'k' bytes plus "=abc" fill the first 1024-byte piece. The rest, "ZZ=" plus 470 't'
// bytes, is parsed as a second line, so it becomes a key of its own.
TEST(FastIniParse, LongLineIsCutIntoPieces) {
    // 1500 bytes: a piece of 1024 and one of 476, each parsed as a line.
    const std::string key(1020, 'k');
    const std::string tail(470, 't');
    const std::string line = key + "=abc" + "ZZ=" + tail + "\r\n"; // 1024 + 473 bytes, then CR LF
    EXPECT_EQ(Parsed("[A]\r\n" + line), "[A]" + key + "=abc;ZZ=" + tail + ";");
    EXPECT_EQ(ParsedFromFile("[A]\r\n" + line), "[A]" + key + "=abc;ZZ=" + tail + ";");
}

TEST(FastIniParse, BinaryGarbageAndHugeFilesLoad) {
    std::string garbage;
    uint32_t x = 12345;
    // Simple generator whose top byte makes 200000 garbage bytes; the valid section after them
    // must still load.
    for (int i = 0; i < 200000; ++i) {
        x = x * 1103515245u + 12345u;
        garbage += static_cast<char>(x >> 24);
    }
    const std::string garbageFile = garbage + "\r\n[A]\r\nk=v\r\n";
    TTextLineSource garbageLines(garbageFile);
    TFastIniFile ini(garbageLines);
    EXPECT_EQ(ini.ReadString("A", "k", "d"), "v");
    EXPECT_EQ(ini.ReadInteger("NoSuch", "Left", 7), 7);

    std::string many;
    for (int i = 0; i < 50000; ++i) many += "[S" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    TTextLineSource manyLines(many);
    TFastIniFile huge(manyLines);
    EXPECT_EQ(huge.SectionCount(), 50000);
    // Finding the last of 50000 sections also tests case-folded lookup ("s49999", "K").
    EXPECT_EQ(huge.ReadInteger("s49999", "K", -1), 49999);
}

TEST(FastIniLookup, CaseFoldingIsLatinOnly) {
    // Section and key in other letter case; a Cyrillic key (cp1251 "ключ")
    // looked up with its capital form (cp1251 "КЛЮЧ").
    TTextLineSource lines("[formmainsd]\r\nLEFT=5\r\n\xEA\xEB\xFE\xF7=1\r\n");
    TFastIniFile ini(lines);
    EXPECT_EQ(ini.ReadInteger("FormMainSd", "Left", 0), 5);
    EXPECT_EQ(ini.ReadInteger("FormMainSd", "\xCA\xCB\xDE\xD7", 9), 9);
    EXPECT_EQ(ini.ReadInteger("FormMainSd", "\xEA\xEB\xFE\xF7", 9), 1);
    // A trailing space in the requested name prevents a match.
    EXPECT_EQ(ini.ReadInteger("FormMainSd ", "Left", 0), 0); // no trimming at lookup
    EXPECT_EQ(ini.ReadString("FormMainSd", "Left ", "d"), "d");
    // Only the 26 letters fold: '@' (0x40) and '`' (0x60) are not a pair.
    EXPECT_EQ(ini.FindSection("FORMMAINSD"), ini.SectionAt(0));
    TIniParam p("a@", "");
    EXPECT_TRUE(p.NameIs("A@"));
    EXPECT_FALSE(p.NameIs("a`"));
    TIniParam empty("", "v");
    // An empty key never matches, not even an empty name.
    EXPECT_FALSE(empty.NameIs(""));
}

// Lookup stops at the first section and key with a matching name. Top exists only in the second
// [FormMainSd], so it reads as 0, and writing it appends Top to the first section. The file is
// written when the store leaves the block.
TEST(FastIniLookup, FirstMatchWinsAndSaveKeepsDuplicates) {
    TempDir dir;
    WriteWholeFile(dir.File("t.ini"), "[FormMainSd]\r\nLeft=1\r\nLeft=2\r\n[FormMainSd]\r\nLeft=3\r\nTop=4\r\n");
    {
        TFastIniFile ini(dir.File("t.ini"));
        EXPECT_EQ(ini.ReadInteger("FormMainSd", "Left", 0), 1);
        EXPECT_EQ(ini.ReadInteger("FormMainSd", "Top", 0), 0); // the second section is unreachable
        ini.WriteInteger("FormMainSd", "Left", 10);
        ini.WriteInteger("FormMainSd", "Top", 20);
    }
    EXPECT_EQ(ReadWholeFile(dir.File("t.ini")),
              "[FormMainSd]\r\nLeft=10\r\nLeft=2\r\nTop=20\r\n[FormMainSd]\r\nLeft=3\r\nTop=4\r\n");
}

// In every case, Bool equals Integer != 0.
TEST(FastIniValues, Conversions) {
    struct Case {
        std::string Stored;
        long Integer;
        bool Bool;
    };
    // Reads use the defaults 77 and true; the stored text is converted like atol.
    const std::vector<Case> cases = {
        {"100", 100, true}, {" 100", 100, true}, {"-5", -5, true},  {"+7", 7, true},    {"12abc", 12, true},
        {"0", 0, false},    {"2", 2, true},      {"-1", -1, true},  {"true", 0, false}, {"yes", 0, false},
        {" ", 0, false},    {"\t3", 3, true},    {"- 3", 0, false}, {"", 77, true}, // an empty value reads as the default
    };
    std::string file = "[V]\r\n";
    for (size_t i = 0; i < cases.size(); ++i) file += "k" + std::to_string(i) + "=" + cases[i].Stored + "\r\n";
    TTextLineSource lines(file);
    TFastIniFile ini(lines);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("stored '" + cases[i].Stored + "'");
        const std::string key = "k" + std::to_string(i);
        EXPECT_EQ(ini.ReadInteger("V", key, 77), cases[i].Integer);
        EXPECT_EQ(ini.ReadBool("V", key, true), cases[i].Bool);
        EXPECT_EQ(ini.ReadString("V", key, "default"), cases[i].Stored);
    }
    // k13 is the empty-value case.
    EXPECT_EQ(ini.ReadString("V", "k13", "default"), ""); // present but empty: not the default
    EXPECT_FALSE(ini.ReadBool("V", "k13", false));
    EXPECT_FALSE(ini.Modified); // reads never mark the store
}

// WriteString with an empty section name lands in [NONAMED], and "nonamed" then folds onto that
// section. A rewrite puts CR LF after every line and writes "Left = 100" as "Left= 100". New
// sections go at the end, and new keys go at the end of their section.
TEST(FastIniSave, WrittenBytes) {
    TempDir dir;
    const std::string path = dir.File("w.ini");
    WriteWholeFile(path, "[A]\r\nPath=\r\nLeft = 100\r\n");
    {
        TFastIniFile ini(path);
        ini.WriteInteger("New", "n", -5);
        ini.WriteBool("New", "t", true);
        ini.WriteBool("New", "f", false);
        ini.WriteString("", "x", "y");
        ini.WriteString("nonamed", "z", "");
        ini.WriteString("A", "Extra", "a=b");
        EXPECT_TRUE(ini.Modified);
    }
    EXPECT_EQ(ReadWholeFile(path), "[A]\r\nPath=\r\nLeft= 100\r\nExtra=a=b\r\n"
                                   "[New]\r\nn=-5\r\nt=1\r\nf=0\r\n"
                                   "[NONAMED]\r\nx=y\r\nz=\r\n");
}

// Nothing was written, so the file keeps its LF endings and the pair above the first header.
TEST(FastIniSave, UntouchedFileStaysAsItWas) {
    TempDir dir;
    const std::string path = dir.File("u.ini");
    const std::string original = "k=v\n[ A ]\nLeft = 1   \n\n";
    WriteWholeFile(path, original);
    {
        TFastIniFile ini(path);
        EXPECT_EQ(ini.ReadInteger(" A ", "Left", 0), 1);
    }
    EXPECT_EQ(ReadWholeFile(path), original);

    // A missing file is created empty by the load and left empty.
    {
        TFastIniFile ini(dir.File("new.ini"));
        EXPECT_EQ(ini.SectionCount(), 0);
    }
    EXPECT_TRUE(FileExists(dir.File("new.ini")));
    EXPECT_EQ(ReadWholeFile(dir.File("new.ini")), "");
}

// Any write marks the store, even with an equal value, so the LF file comes back with CR LF.
TEST(FastIniSave, WriteOfTheSameValueStillSaves) {
    TempDir dir;
    const std::string path = dir.File("s.ini");
    WriteWholeFile(path, "[A]\nk=v\n");
    {
        TFastIniFile ini(path);
        ini.WriteString("A", "k", "v");
    }
    EXPECT_EQ(ReadWholeFile(path), "[A]\r\nk=v\r\n");
}

TEST(FastIniSave, UnreadableAndUnwritableFiles) {
    // Run without privileges, so chmod 0 really denies reading.
    zorsd::testkit::AsUnprivileged([] {
        TempDir dir;
        const std::string path = dir.File("locked.ini");
        WriteWholeFile(path, "[A]\r\nk=v\r\n");
        chmod(path.c_str(), 0);
        {
            // An unreadable file loads as an empty store.
            TFastIniFile ini(path);
            EXPECT_EQ(ini.SectionCount(), 0);
            EXPECT_EQ(ini.ReadString("A", "k", "default"), "default");
        }
        // A read-only folder: the file can be neither replaced nor created.
        chmod(path.c_str(), 0644);
        const std::string ro = dir.File("ro/");
        mkdir(ro.c_str(), 0755);
        WriteWholeFile(ro + "s.ini", "[A]\r\nk=v\r\n");
        chmod(ro.c_str(), 0555);
        {
            TFastIniFile ini(ro + "s.ini");
            ini.WriteString("A", "k", "changed");
            // The new text cannot be put beside the file, so the file is not
            // touched: truncating it in place could lose it halfway.
            EXPECT_FALSE(ini.Save());
            // A failed save leaves Modified set.
            EXPECT_TRUE(ini.Modified);
        }
        EXPECT_EQ(ReadWholeFile(ro + "s.ini"), "[A]\r\nk=v\r\n");
        {
            TFastIniFile ini(ro + "missing.ini");
            ini.WriteString("A", "k", "v");
            EXPECT_FALSE(ini.Save());
            EXPECT_TRUE(ini.Modified);
        }
        EXPECT_FALSE(FileExists(ro + "missing.ini"));
        chmod(ro.c_str(), 0755);
    });
}

// The new text goes to a file beside the old one, renamed over it only once
// written whole: a full disk leaves the old settings as they were.
TEST(FastIniSave, FullDiskKeepsTheOldFile) {
    TempDir dir;
    // A 64 KiB tmpfs; FillLeaving(0) takes all its free space, so the 20000-byte value cannot be
    // written.
    testkit::SmallTmpfs disk(dir.File("disk"), 64 * 1024);
    if (!disk.Mounted()) ZORSD_MACHINE_SKIP() << "mounting a tmpfs needs root";
    const std::string path = disk.Path() + "ZorSD.ini";
    const std::string old = "[FormMainSd]\r\nPath=/home/old\r\nLeft=10\r\n";
    WriteWholeFile(path, old);
    disk.FillLeaving(0);
    {
        TFastIniFile ini(path);
        ini.WriteString("FormMainSd", "Path", std::string(20000, 'p'));
        EXPECT_FALSE(ini.Save());
        EXPECT_TRUE(ini.Modified);
    }
    EXPECT_EQ(ReadWholeFile(path), old);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(disk.Path()))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // Only the old file and the filler remain.
    EXPECT_EQ(names, (std::vector<std::string>{"ZorSD.ini", "filler"})); // no temporary file is left

    // With room again the same bytes as ever are written, under the same name.
    ::unlink((disk.Path() + "filler").c_str());
    {
        TFastIniFile ini(path);
        ini.WriteString("FormMainSd", "Left", "11");
        EXPECT_TRUE(ini.Save());
    }
    EXPECT_EQ(ReadWholeFile(path), "[FormMainSd]\r\nPath=/home/old\r\nLeft=11\r\n");
}

// A value with a line break would come back as further lines, that is as
// other keys; it is not stored, and the previous value stays.
TEST(FastIniValues, LineBreaksAreNotStored) {
    TempDir dir;
    const std::string path = dir.File("b.ini");
    WriteWholeFile(path, "[FormMainSd]\r\nPath=/home/a\r\nLeft=10\r\n");
    // Values carrying CR, LF or CR LF are refused through the file's WriteString and through the
    // section's WriteString alike.
    for (const std::string value : {"/x\r\nLeft=-9000", "/x\nLeft=-9000", "/x\rLeft=-9000", "\n", "/x\n"}) {
        TFastIniFile ini(path);
        ini.WriteString("FormMainSd", "Path", value);
        ini.WriteString("FormMainSd", "Zrs", value);
        ini.FindSection("FormMainSd")->WriteString("Other", value);
        EXPECT_EQ(ini.ReadString("FormMainSd", "Path", ""), "/home/a");
        EXPECT_EQ(ini.ReadString("FormMainSd", "Zrs", "none"), "none");
        EXPECT_EQ(ini.ReadString("FormMainSd", "Other", "none"), "none");
    }
    {
        TFastIniFile ini(path);
        // A tab and an inner '=' are allowed and saved as they are.
        ini.WriteString("FormMainSd", "Path", "/home/b c=d\t");
    }
    EXPECT_EQ(ReadWholeFile(path), "[FormMainSd]\r\nPath=/home/b c=d\t\r\nLeft=10\r\n");
    TFastIniFile ini(path);
    EXPECT_EQ(ini.ReadInteger("FormMainSd", "Left", 0), 10);
}

TEST(FastIniSave, SpecialFilesAreNotRead) {
    TempDir dir;
    const std::string fifo = dir.File("fifo.ini");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Neither a FIFO nor /dev/zero yields any section, and neither marks the store.
    TFastIniFile ini(fifo); // must not block waiting for a writer
    EXPECT_EQ(ini.SectionCount(), 0);
    TFastIniFile zero("/dev/zero"); // must not read forever
    EXPECT_EQ(zero.SectionCount(), 0);
    EXPECT_FALSE(zero.Modified);
}

namespace {

// Records each setter call in order, starting from bounds 1, 2, 3, 4, so a test sees which values
// were applied and in what order.
struct FakeWindow : TBoundsWindow {
    std::string Name = "Win";
    int L = 1, T = 2, W = 3, H = 4;
    std::vector<std::string> Calls;
    std::string WindowName() const override { return Name; }
    int Left() const override { return L; }
    int Top() const override { return T; }
    int Width() const override { return W; }
    int Height() const override { return H; }
    void SetLeft(int V) override {
        L = V;
        Calls.push_back("L" + std::to_string(V));
    }
    void SetTop(int V) override {
        T = V;
        Calls.push_back("T" + std::to_string(V));
    }
    void SetWidth(int V) override {
        W = V;
        Calls.push_back("W" + std::to_string(V));
    }
    void SetHeight(int V) override {
        H = V;
        Calls.push_back("H" + std::to_string(V));
    }
};

} // namespace

// The section name comes from WindowName(). Without a usable Left, nothing is applied; with it,
// all four are set in the order Left, Top, Width, Height, whatever order the file uses. A missing
// key or empty value passes the window's current value, and stored values are applied unchanged.
// Null windows are ignored.
TEST(FastIniBounds, ReadRules) {
    struct Case {
        const char* Name;
        std::string File;
        std::vector<std::string> Calls; // applied in this order
    };
    const std::vector<Case> cases = {
        {"all four", "[Win]\r\nHeight=40\r\nWidth=30\r\nTop=20\r\nLeft=10\r\n", {"L10", "T20", "W30", "H40"}},
        {"no Left restores nothing", "[Win]\r\nTop=20\r\nWidth=30\r\nHeight=40\r\n", {}},
        {"Left only", "[Win]\r\nLeft=-50\r\n", {"L-50", "T2", "W3", "H4"}},
        {"huge and negative as stored",
         "[Win]\r\nLeft=-3000\r\nTop=-1\r\nWidth=99999\r\nHeight=0\r\n",
         {"L-3000", "T-1", "W99999", "H0"}},
        {"no section", "[Other]\r\nLeft=5\r\n", {}},
        {"empty value keeps current", "[Win]\r\nLeft=\r\nTop=9\r\n", {"L1", "T9", "W3", "H4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextLineSource lines(c.File);
        TFastIniFile ini(lines);
        FakeWindow w;
        ini.ReadFormBounds(&w);
        EXPECT_EQ(w.Calls, c.Calls);
        ini.ReadFormBounds(nullptr);
        ini.ReadFormBounds("Win", nullptr);
        EXPECT_FALSE(ini.Modified);
    }
}

// WriteFormBounds appends Left, Top, Width and Height after the keys already in the section. An
// empty name goes to [NONAMED], and a null window writes nothing.
TEST(FastIniBounds, WriteAppendsInOrder) {
    TempDir dir;
    const std::string path = dir.File("b.ini");
    {
        TFastIniFile ini(path);
        FakeWindow w;
        w.L = -8;
        w.T = 0;
        w.W = 866;
        w.H = 823;
        ini.WriteString("Win", "Style", "3");
        ini.WriteFormBounds(&w);
        ini.WriteFormBounds("", &w);
        ini.WriteFormBounds(nullptr);
    }
    EXPECT_EQ(ReadWholeFile(path), "[Win]\r\nStyle=3\r\nLeft=-8\r\nTop=0\r\nWidth=866\r\nHeight=823\r\n"
                                   "[NONAMED]\r\nLeft=-8\r\nTop=0\r\nWidth=866\r\nHeight=823\r\n");
}
