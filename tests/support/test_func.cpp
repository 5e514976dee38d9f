// Work folder, settings file life cycle, window placement and TextToInt.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/File.h"
#include "support/Func.h"
#include "tests/testkit/Unprivileged.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // The old value is copied into FOld before setenv or unsetenv runs, since the pointer getenv
    // returned need not stay valid once the environment changes.
    ScopedEnv(const char* Name, const std::optional<std::string>& Value) : FName(Name) {
        if (const char* old = std::getenv(Name)) FOld = old;
        if (Value)
            setenv(Name, Value->c_str(), 1);
        else
            unsetenv(Name);
    }
    // A variable that was unset before is unset again rather than left set to an empty string.
    ~ScopedEnv() {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    // Only the pointer is kept, so Name must outlive the object; the callers pass string literals.
    const char* FName;
    std::optional<std::string> FOld;
};

// Placement lives in plain fields, so tests can move the window directly and read back what
// RestoreFormPlacement set.
struct Window : TBoundsWindow {
    std::string Name;
    int L, T, W, H;
    Window(std::string N, int l, int t, int w, int h) : Name(std::move(N)), L(l), T(t), W(w), H(h) {}
    std::string WindowName() const override { return Name; }
    int Left() const override { return L; }
    int Top() const override { return T; }
    int Width() const override { return W; }
    int Height() const override { return H; }
    void SetLeft(int V) override { L = V; }
    void SetTop(int V) override { T = V; }
    void SetWidth(int V) override { W = V; }
    void SetHeight(int V) override { H = V; }
};

// What the main window does with the settings during one run.
struct RunResult {
    long Style;
    std::string Skin;
    bool AllDrives, Hints;
};
// Opens the store, restores placement, reads four values with defaults, writes them straight back
// and saves placement before closing. Writing the values back means a first run, or a run over a
// damaged file, leaves a file holding exactly these keys.
RunResult MainWindowRun(Window& W) {
    OpenSettings("ZorSD.ini");
    RestoreFormPlacement(&W);
    RunResult r{
        SettingsFile->ReadInteger("FormMainSd", "Style", 3), SettingsFile->ReadString("FormMainSd", "Skin", "Calcium"),
        SettingsFile->ReadBool("FormMainSd", "AllDrives", false), SettingsFile->ReadBool("FormMainSd", "Hints", true)};
    SettingsFile->WriteInteger("FormMainSd", "Style", r.Style);
    SettingsFile->WriteString("FormMainSd", "Skin", r.Skin);
    SettingsFile->WriteBool("FormMainSd", "AllDrives", r.AllDrives);
    SettingsFile->WriteBool("FormMainSd", "Hints", r.Hints);
    SaveFormPlacement(&W);
    CloseSettings();
    return r;
}

// SetUp points WorkFolder at the fresh temporary folder, where OpenSettings puts its file;
// TearDown closes any store a failing test left open and clears WorkFolder.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { WorkFolder = Dir.Path(); }
    void TearDown() override {
        CloseSettings();
        WorkFolder.clear();
    }
    TempDir Dir;
};

} // namespace

TEST(TextToIntTest, AtolRules) {
    const std::vector<std::pair<std::string, long>> cases = {
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {" -5", -5},
        {"+42", 42},
        {"\t\n 7", 7},
        {"--5", 0},
        {"- 5", 0},
        {"0x1F", 0},
        {"007", 7},
        {"1 2", 1},
        {"-0", 0},
        {"2147483648", 2147483648L},
        {"-2147483649", -2147483649L},
    };
    // Leading blanks and one sign are skipped, digits are read up to the first non-digit, and
    // anything else yields 0: 0x1F stops at the x, and values past 32 bits survive because the
    // result is a long.
    for (const auto& [text, value] : cases) EXPECT_EQ(TextToInt(text), value) << "'" << text << "'";
    // Far past the range: wraps silently (no overflow check), never traps.
    TextToInt(std::string(400, '9'));
}

TEST(WorkFolderTest, DataFolderChoiceAndFallback) {
    TempDir dir;
    WriteWholeFile(dir.File("a-file"), "x");
    // The folder ends with a slash and holds the test binary itself, test_support.
    const std::string exeFolder = ExecutableFolder();
    ASSERT_FALSE(exeFolder.empty());
    EXPECT_EQ(exeFolder.back(), '/');
    EXPECT_TRUE(FileExists(exeFolder + "test_support"));

    struct Case {
        const char* Name;
        std::optional<std::string> Xdg, Home;
        std::string Expected;
    };
    // An absolute XDG_DATA_HOME wins, a relative one is passed over for HOME, and with neither
    // usable, or when the chosen data folder is a file, the executable's folder is used.
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME", dir.Path() + "xdg", dir.Path() + "home", dir.Path() + "xdg/ZorSD/"},
        {"XDG_DATA_HOME with slash, missing parents made", dir.Path() + "deep/er/", std::nullopt,
         dir.Path() + "deep/er/ZorSD/"},
        {"HOME when XDG unset", std::nullopt, dir.Path() + "home", dir.Path() + "home/.local/share/ZorSD/"},
        {"relative XDG ignored", std::string("relative"), dir.Path() + "home", dir.Path() + "home/.local/share/ZorSD/"},
        {"data folder is a file", dir.File("a-file"), std::nullopt, exeFolder},
        {"nothing known", std::nullopt, std::nullopt, exeFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Both ScopedEnv objects end with the iteration, so each case starts from the original
        // environment.
        ScopedEnv xdg("XDG_DATA_HOME", c.Xdg);
        ScopedEnv home("HOME", c.Home);
        const std::string path = CreateWorkFolder("ZorSD");
        EXPECT_EQ(path, c.Expected);
        EXPECT_TRUE(DirectoryExists(path));
    }
}

TEST(WorkFolderTest, UnwritableDataFolderFallsBack) {
    zorsd::testkit::AsUnprivileged([] {
        TempDir dir;
        const std::string ro = dir.Path() + "ro";
        // A 0555 parent blocks creating the work folder inside it, so CreateWorkFolder falls back
        // to the executable folder.
        mkdir(ro.c_str(), 0555);
        ScopedEnv xdg("XDG_DATA_HOME", ro);
        EXPECT_EQ(CreateWorkFolder("ZorSD"), ExecutableFolder());
        // An existing work folder is used even when it is not writable.
        chmod(ro.c_str(), 0755);
        mkdir((ro + "/ZorSD").c_str(), 0555);
        chmod(ro.c_str(), 0555);
        EXPECT_EQ(CreateWorkFolder("ZorSD"), ro + "/ZorSD/");
        // Write access comes back so the temporary folder and its contents can be removed.
        chmod(ro.c_str(), 0755);
    });
}

TEST_F(SettingsTest, FirstRunWritesTheMainWindowSection) {
    OpenSettings("ZorSD.ini");
    ASSERT_NE(SettingsFile, nullptr);
    EXPECT_TRUE(FileExists(Dir.File("ZorSD.ini"))); // created empty on open
    EXPECT_EQ(ReadWholeFile(Dir.File("ZorSD.ini")), "");
    CloseSettings();
    // CloseSettings resets the global pointer to null.
    EXPECT_EQ(SettingsFile, nullptr);

    // The name matches the section MainWindowRun writes to, so the placement keys follow the four
    // values in one section.
    Window main("FormMainSd", 0, 0, 865, 823);
    const RunResult r = MainWindowRun(main);
    EXPECT_EQ(r.Style, 3);
    EXPECT_EQ(r.Skin, "Calcium");
    EXPECT_FALSE(r.AllDrives);
    EXPECT_TRUE(r.Hints);
    // Every line ends in CRLF, and keys appear in the order they were first written.
    EXPECT_EQ(ReadWholeFile(Dir.File("ZorSD.ini")),
              "[FormMainSd]\r\nStyle=3\r\nSkin=Calcium\r\nAllDrives=0\r\nHints=1\r\n"
              "Left=0\r\nTop=0\r\nWidth=865\r\nHeight=823\r\n");
}

TEST_F(SettingsTest, PlacementCarriesOverToTheNextRun) {
    {
        Window main("FormMainSd", 0, 0, 865, 823);
        MainWindowRun(main);
    }
    {
        // During the second run a message window is moved and resized.
        OpenSettings("ZorSD.ini");
        // No MessageForm section exists yet, so restoring keeps the constructor's values.
        Window msg("MessageForm", 100, 100, 710, 399);
        RestoreFormPlacement(&msg);
        EXPECT_EQ(msg.W, 710);
        // A negative left edge and a larger size are stored as given and come back unchanged in
        // the next run.
        msg.L = -20;
        msg.W = 900;
        msg.H = 1200;
        SaveFormPlacement(&msg);
        CloseSettings();
    }
    OpenSettings("ZorSD.ini");
    Window msg("MessageForm", 100, 100, 710, 399);
    RestoreFormPlacement(&msg);
    EXPECT_EQ(msg.L, -20);
    EXPECT_EQ(msg.W, 900);
    EXPECT_EQ(msg.H, 1200);
    CloseSettings();
    // Without an open settings store placement calls do nothing.
    RestoreFormPlacement(&msg);
    SaveFormPlacement(&msg);
    // L still holds the value the open store restored, so the closed-store restore did not reset
    // it.
    EXPECT_EQ(msg.L, -20);
}

TEST_F(SettingsTest, DamagedSettingsFileGivesDefaults) {
    struct Case {
        const char* Name;
        std::string Bytes;
    };
    std::string garbage;
    for (int i = 0; i < 70000; ++i) garbage += static_cast<char>((i * 7919) ^ (i >> 3));
    const std::vector<Case> cases = {
        {"binary garbage", garbage},
        {"huge unterminated line", std::string(3 << 20, 'A')},
        {"wrong types", "[FormMainSd]\r\nStyle=report\r\nHints=\r\nLeft=\r\nWidth=x\r\n"},
    };
    // Each case replaces the file, runs the main window once and expects only defaults and the
    // constructor's placement.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteWholeFile(Dir.File("ZorSD.ini"), c.Bytes);
        Window main("FormMainSd", 0, 0, 865, 823);
        const RunResult r = MainWindowRun(main);
        EXPECT_TRUE(r.Hints);
        EXPECT_FALSE(r.AllDrives);
        EXPECT_EQ(r.Skin, "Calcium");
        EXPECT_EQ(main.L, 0);
        EXPECT_EQ(main.H, 823);
        // The next run reads back what this one wrote.
        OpenSettings("ZorSD.ini");
        EXPECT_EQ(SettingsFile->ReadString("FormMainSd", "Skin", "?"), "Calcium");
        CloseSettings();
    }
}

TEST_F(SettingsTest, SettingsPathTakenByAFolder) {
    // Neither readable nor writable, even for root: defaults, and no crash.
    ASSERT_EQ(mkdir(Dir.File("ZorSD.ini").c_str(), 0755), 0);
    Window main("FormMainSd", 5, 6, 865, 823);
    const RunResult r = MainWindowRun(main);
    EXPECT_EQ(r.Style, 3);
    EXPECT_TRUE(r.Hints);
    // The constructor's placement stays, since nothing could be read.
    EXPECT_EQ(main.L, 5);
    EXPECT_TRUE(DirectoryExists(Dir.File("ZorSD.ini")));
}

TEST_F(SettingsTest, UnreadableOrUnwritableSettingsAreSurvived) {
    zorsd::testkit::AsUnprivileged([] {
        TempDir dir; // made by the unprivileged user
        WorkFolder = dir.Path();
        const std::string ini = dir.File("ZorSD.ini");
        WriteWholeFile(ini, "[FormMainSd]\r\nHints=0\r\n");
        // Mode 0 makes the file unreadable, and the 0555 folder blocks deleting or replacing it.
        chmod(ini.c_str(), 0);
        chmod(dir.Path().c_str(), 0555); // neither deletable nor replaceable
        Window main("FormMainSd", 0, 0, 865, 823);
        EXPECT_TRUE(MainWindowRun(main).Hints); // unreadable: the default
        // Permissions are restored before the content check and before the temporary folder is
        // removed.
        chmod(dir.Path().c_str(), 0755);
        chmod(ini.c_str(), 0644);
        EXPECT_EQ(ReadWholeFile(ini), "[FormMainSd]\r\nHints=0\r\n"); // unwritable: left alone
    });
}
