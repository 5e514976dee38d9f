// The Win32 side of the card: a drive letter opened as \\.\E: (the test run
// maps it to a card image, as a card reader's volume is), the geometry
// from the volume's length where the disk control is missing, the card lock
// between handles, the system's error texts and the work folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "archive/CardArchive.h"
#include "card/CardLock.h"
#include "card/Disk.h"
#include "card/DriveList.h"
#include "support/File.h"
#include "support/Func.h"
#include "support/Text.h"
#include "support/TextSystem.h"
#include "tests/testkit/CardFixture.h"
#include "tests/testkit/TempDir.h"

#include "card/VolumePathWin32.h"
#include "support/SystemWin32.h" // last: windows.h

#include <shlobj.h>

namespace zorsd {
namespace {

using testkit::ReadWholeFile;
using testkit::TCardBuilder;
using testkit::TempDir;
using testkit::WriteWholeFile;

constexpr THandle NoHandle = -1; // windows.h makes INVALID_HANDLE_VALUE a HANDLE

// The image file that the test run puts behind drive E: (build/wine-run links
// drive E: of the Wine prefix to it) is named by ZORSD_TEST_DRIVE_E.
std::string Variable(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value ? Value : "";
}

TEST(DiskWin32, DriveLetterReadsTheCardLikeItsImage) {
    const std::string Letter = "E:", Image = Variable("ZORSD_TEST_DRIVE_E");
    if (Image.empty()) GTEST_SKIP() << "no drive letter mapped to a card image";
    TCardBuilder(2).Recording(1, 4).Write(Image);

    std::vector<uint8_t> FromLetter(512), FromFile(512), Scratch(512);
    for (const std::string& Path : {Letter, "\\\\.\\" + Letter, Image}) {
        SCOPED_TRACE(Path);
        const THandle H = OpenVolume(Path, GENERIC_READ);
        ASSERT_NE(H, NoHandle) << SystemErrorText(GetLastError());
        DISK_GEOMETRY G;
        ASSERT_TRUE(GetDriveGeometry(H, G)) << SystemErrorText(GetLastError());
        EXPECT_EQ(G.Cylinders, 2);
        EXPECT_EQ(G.TracksPerCylinder, 255u);
        EXPECT_EQ(G.SectorsPerTrack, 63u);
        EXPECT_EQ(G.BytesPerSector, 512u);
        // The last sector of the volume reads whole, the one past it is the end.
        EXPECT_EQ(ReadSector(H, 2 * 16065 - 1, Scratch.data(), 512), 512u);
        EXPECT_EQ(ReadSector(H, 1, (Path == Image ? FromFile : FromLetter).data(), 512), 512u);
        errno = 0;
        EXPECT_EQ(ReadSector(H, 2 * 16065, Scratch.data(), 512), 0u);
        EXPECT_EQ(GetLastError(), 0) << "the end of the volume is no error";
        CloseVolume(H);
    }
    EXPECT_EQ(FromLetter, FromFile);
}

TEST(DiskWin32, FailuresCarryTheSystemsCodeAndText) {
    TempDir Dir;
    EXPECT_EQ(OpenVolume(Dir.File("missing.img"), GENERIC_READ), NoHandle);
    EXPECT_EQ(GetLastError(), Win32ErrorBase + ERROR_FILE_NOT_FOUND);
    const std::string Text = SystemErrorText(GetLastError());
    EXPECT_FALSE(Text.empty());
    EXPECT_NE(Text.back(), '.');
    EXPECT_EQ(Text.find_first_of("\r\n"), std::string::npos) << Text;
    // The core's own errno values keep the C run-time's texts.
    EXPECT_EQ(SystemErrorText(ENOSPC), "No space left on device");

    // Writing through a handle opened for reading is refused by the system.
    const std::string Image = TCardBuilder(1).Write(Dir.File("card.img"));
    const THandle H = OpenVolume(Image, GENERIC_READ);
    ASSERT_NE(H, NoHandle);
    const std::vector<uint8_t> Sector(512, 0x55);
    EXPECT_EQ(WriteSector(H, 0, Sector.data(), 512), 0u);
    EXPECT_GE(GetLastError(), Win32ErrorBase);
    EXPECT_FALSE(IsReadOnlyVolume(H)); // a file is no write-protected card
    CloseVolume(H);
}

// Only an administrator opens a raw volume: a refused volume says what to do,
// a refused image file only what the system says (Wine runs every program
// with an administrator's rights, so the refusal itself is not reached here).
TEST(DiskWin32, RefusedVolumeAsksForAnElevatedPrompt) {
    const std::string Denied = SystemErrorText(Win32ErrorBase + ERROR_ACCESS_DENIED);
    for (const std::string Volume : {"E:", "e:\\", "\\\\.\\E:"}) {
        const std::string Text = VolumeOpenFailureText(Volume, ERROR_ACCESS_DENIED);
        EXPECT_EQ(Text.rfind(Denied, 0), 0u) << Volume;
        EXPECT_NE(Text.find("от имени администратора"), std::string::npos) << Volume;
    }
    EXPECT_EQ(VolumeOpenFailureText("C:\\cards\\card.img", ERROR_ACCESS_DENIED), Denied);
    EXPECT_EQ(VolumeOpenFailureText("E:", ERROR_FILE_NOT_FOUND),
              SystemErrorText(Win32ErrorBase + ERROR_FILE_NOT_FOUND));
}

TEST(DiskWin32, CardLockKeepsReadersAndTheRestoreApart) {
    TempDir Dir;
    const std::string Image = TCardBuilder(1).Write(Dir.File("card.img"));
    {
        TCardLock Reader1(Image, TCardLock::Shared);
        TCardLock Reader2(Image, TCardLock::Shared);
        EXPECT_FALSE(Reader1.Busy());
        EXPECT_FALSE(Reader2.Busy());
        TCardLock Restore(Image, TCardLock::Exclusive);
        EXPECT_TRUE(Restore.Busy());
        // The lock covers no sector: a reader still reads through its own handle.
        const THandle H = OpenVolume(Image, GENERIC_READ);
        std::vector<uint8_t> Sector(512);
        EXPECT_EQ(ReadSector(H, 0, Sector.data(), 512), 512u);
        CloseVolume(H);
    }
    TCardLock Restore(Image, TCardLock::Exclusive);
    EXPECT_FALSE(Restore.Busy());
    const THandle H = OpenVolume(Image, GENERIC_READ | GENERIC_WRITE);
    const std::vector<uint8_t> Sector(512, 0x55);
    EXPECT_EQ(WriteSector(H, 0, Sector.data(), 512), 512u) << "the restore writes while it holds the lock";
    EXPECT_EQ(FlushVolume(H), 0);
    CloseVolume(H);
    TCardLock Reader(Image, TCardLock::Shared);
    EXPECT_TRUE(Reader.Busy());
}

TEST(DiskWin32, DriveListHasTheSystemDrive) {
    const std::vector<TDriveEntry> Drives = EnumerateDrives({}, FormatSettingsFor("ru_RU", "ru_RU"));
    bool Found = false;
    for (const TDriveEntry& D : Drives) {
        if (D.Name != "C") continue;
        Found = true;
        EXPECT_EQ(D.DrivePath, "C:");
        EXPECT_EQ(D.Kind, DRIVE_FIXED);
        EXPECT_EQ(D.Text.rfind("C: ", 0), 0u) << D.Text;
        EXPECT_NE(D.Text.find(" FIXED"), std::string::npos) << D.Text;
    }
    EXPECT_TRUE(Found);
}

TEST(TextWin32, LocaleDataComesFromTheSystem) {
    TFormatSettings Fs;
    EXPECT_TRUE(SystemNumericSettings("de_DE.UTF-8", Fs));
    EXPECT_EQ(Fs.DecimalSeparator, ",");
    EXPECT_TRUE(SystemTimeSettings("de_DE", Fs));
    EXPECT_EQ(Fs.DateSeparator, ".");
    EXPECT_EQ(Fs.ShortMonthNames[2], "Mär");
    EXPECT_FALSE(SystemTimeSettings("xx_YY", Fs));
    EXPECT_FALSE(SystemDefaultLocaleName().empty());
    EXPECT_EQ(SystemDefaultLocaleName().find('-'), std::string::npos);
}

std::string KnownFolderPath(int Csidl) {
    wchar_t Path[MAX_PATH] = {};
    EXPECT_EQ(SHGetFolderPathW(nullptr, Csidl, nullptr, 0, Path), S_OK);
    return Narrow(Path, lstrlenW(Path)) + "\\";
}

// Links are what the system shows as reparse points. Wine 8 makes none: its
// CreateSymbolicLinkW succeeds without a link, and it shows Unix links as the
// files they point at.
bool IsLink(const std::string& Path) {
    const DWORD Attributes = GetFileAttributesW(SystemPath(Path).c_str());
    return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The work files are the running user's (the local application data folder,
// which other users cannot change); the settings stay the machine's, in the
// common application data folder with the permissions it passes on.
TEST(FuncWin32, WorkFilesAreTheUsersAndSettingsTheMachines) {
    const std::string Name = "ZorSD-test-" + std::to_string(GetCurrentProcessId());
    const std::string Folder = CreateWorkFolder(Name);
    EXPECT_EQ(Folder, KnownFolderPath(CSIDL_LOCAL_APPDATA) + Name + "\\");
    EXPECT_TRUE(DirectoryExists(Folder));
    EXPECT_EQ(ExistingWorkFolder(Name), Folder);
    const std::string Settings = KnownFolderPath(CSIDL_COMMON_APPDATA) + Name + "\\";
    EXPECT_EQ(SettingsFolder(Name), Settings);
    EXPECT_TRUE(DirectoryExists(Settings));
    RemoveDirectoryW(Widen(Folder).c_str());
    RemoveDirectoryW(Widen(Settings).c_str());
    EXPECT_EQ(ExistingWorkFolder(Name), ExecutableFolder());
    EXPECT_TRUE(FileExists(ExecutableFolder() + "test_card.exe"));
}

// A work folder that is a link to another folder is not used: no work folder
// (the window says so) rather than writes where the link points.
TEST(FuncWin32, WorkFolderThatIsALinkIsRefused) {
    TempDir Dir;
    const std::string Name = "ZorSD-link-" + std::to_string(GetCurrentProcessId());
    const std::string Link = KnownFolderPath(CSIDL_LOCAL_APPDATA) + Name;
    if (!CreateSymbolicLinkW(SystemPath(Link).c_str(), SystemPath(Dir.Path()).c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY))
        GTEST_SKIP() << "no directory links here: " << GetLastError();
    if (!IsLink(Link)) {
        RemoveDirectoryW(Widen(Link).c_str());
        GTEST_SKIP() << "the system made no link (Wine 8 makes none)";
    }
    EXPECT_EQ(CreateWorkFolder(Name), "");
    RemoveDirectoryW(Widen(Link).c_str());
    RemoveDirectoryW(Widen(KnownFolderPath(CSIDL_COMMON_APPDATA) + Name).c_str());
}

// A file opened for writing is never reached through a link: the target keeps
// its bytes and the open fails with the reason.
TEST(FileWin32, WritingThroughALinkIsRefused) {
    TempDir Dir;
    const std::string Target = Dir.File("target.txt"), Link = Dir.File("record.wav");
    WriteWholeFile(Target, "kept");
    if (!CreateSymbolicLinkW(SystemPath(Link).c_str(), SystemPath(Target).c_str(), 0))
        GTEST_SKIP() << "no file links here: " << GetLastError();
    if (!IsLink(Link)) GTEST_SKIP() << "the system made no link (Wine 8 makes none)";
    TFile File;
    EXPECT_FALSE(File.Open(Link, GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    EXPECT_NE(SystemErrorText(GetLastError()).find("ссылк"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(Target), "kept");
    EXPECT_TRUE(IsLink(Link)); // the link is kept too
    TFile Reader;              // reading through a link stays allowed
    EXPECT_TRUE(Reader.Open(Link, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL));
}

// Paths printed and written keep the folder's own separator.
TEST(FileWin32, PathInFolderKeepsTheFoldersSeparator) {
    const struct {
        const char* Folder;
        const char* Path;
    } Cases[] = {{"C:\\out\\wexp", "C:\\out\\wexp\\1.wav"},
                 {"C:\\out\\", "C:\\out\\1.wav"},
                 {"C:/out/wexp", "C:/out/wexp/1.wav"},
                 {"wexp", "wexp\\1.wav"},
                 {"C:/out/", "C:/out/1.wav"},
                 {"C:\\a/b", "C:\\a/b\\1.wav"}};
    for (const auto& Case : Cases) EXPECT_EQ(PathInFolder(Case.Folder, "1.wav"), Case.Path) << Case.Folder;
}

// The archive of a drive letter is named after the volume's label, else the letter.
TEST(CardArchiveWin32, DriveLetterNamesItsArchive) {
    std::string Label;
    for (const TDriveEntry& Drive : EnumerateDrives(TDriveSource{}, TFormatSettings{}))
        if (Drive.Name == "E") Label = Drive.Label;
    const std::string Expected = Label.empty() ? "E" : Label;
    for (const std::string Path : {"E:", "e:", "E:\\", "\\\\.\\E:"}) EXPECT_EQ(ArchiveCardName(Path), Expected) << Path;
    EXPECT_EQ(ArchiveCardName("C:\\cards\\demo.img"), "demo");
}

} // namespace
} // namespace zorsd
