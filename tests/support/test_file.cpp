// TFile: results, Failed/LastError/Transferred bookkeeping and the line reader.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/File.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::ReadWholeFile;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

namespace {

// Every line ReadLine returns until it reports failure.
std::vector<std::string> AllLines(const std::string& Path, uint32_t Capacity) {
    // Opened fresh for each call, so every read starts at offset 0 of whatever WriteWholeFile last
    // put at Path.
    TFile f(Path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(f.IsOpen());
    // The 'X' filler past Capacity makes a piece that is not terminated within Capacity come out
    // with trailing 'X' bytes instead of matching by chance.
    std::vector<char> buf(Capacity + 8, 'X');
    std::vector<std::string> lines;
    f.Transferred = 12345; // the line reader leaves the count of Read and Write alone
    while (f.ReadLine(buf.data(), Capacity)) {
        lines.emplace_back(buf.data());
        if (lines.size() > 100) break; // a reader that never advances must not hang the test
    }
    // The loop ends only on a false return, and that return must also raise Failed; for an empty
    // file this happens on the very first call.
    EXPECT_TRUE(f.Failed);
    EXPECT_EQ(f.LastError, 0u); // the end of the file is no system error
    EXPECT_EQ(f.Transferred, 12345u);
    return lines;
}

} // namespace

// Each piece is the text up to a line end plus at most two CR or LF bytes; a third line-end byte
// starts the next piece, as in the five-CR case: x\r\r, \r\r, \r, then y. A last piece without a
// line end is still returned, and an empty file gives no pieces.
TEST(TFileTest, ReadLineSplitsAtLineEndRuns) {
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Lines;
    };
    const std::vector<Case> cases = {
        {"crlf then unterminated", "ab\r\ncd", {"ab\r\n", "cd"}},
        {"three LF: third starts an empty line", "ab\n\n\ncd", {"ab\n\n", "\n", "cd"}},
        {"LF CR is one line end", "ab\n\rcd\n", {"ab\n\r", "cd\n"}},
        {"lone CR", "ab\rcd", {"ab\r", "cd"}},
        {"five CR", "x\r\r\r\r\ry", {"x\r\r", "\r\r", "\r", "y"}},
        {"starts with line ends", "\r\nab", {"\r\n", "ab"}},
        {"empty file", "", {}},
        {"only a line end", "\n", {"\n"}},
    };
    // One folder serves all cases; each case overwrites the same file before reading it back.
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteWholeFile(dir.File("lines"), c.Bytes);
        // Capacity 1025 leaves room for 1024 bytes of text plus the terminator, more than any case
        // here needs.
        EXPECT_EQ(AllLines(dir.File("lines"), 1025), c.Lines);
    }
}

TEST(TFileTest, ReadLineCutsLongLinesAtCapacityMinusOne) {
    TempDir dir;
    const std::string longLine(1500, 'a');
    WriteWholeFile(dir.File("long"), longLine + "\r\nnext");
    // A piece holds at most 1024 bytes here, so the 1500 a's split into 1024 and the remaining
    // 476, and the CRLF goes with the second piece.
    const auto lines = AllLines(dir.File("long"), 1025);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(1024, 'a'));
    EXPECT_EQ(lines[1], std::string(476, 'a') + "\r\n");
    EXPECT_EQ(lines[2], "next");

    // A tiny buffer still advances through the file piece by piece.
    WriteWholeFile(dir.File("small"), "abcde\nf");
    // Capacity 3 gives two bytes per piece: ab, cd, then e with its LF, then the unterminated f.
    EXPECT_EQ(AllLines(dir.File("small"), 3), (std::vector<std::string>{"ab", "cd", "e\n", "f"}));
}

TEST(TFileTest, ReadPastEndKeepsTheBytesItGot) {
    TempDir dir;
    WriteWholeFile(dir.File("f"), std::string(100, 'z'));
    TFile f(dir.File("f"), GENERIC_READ, FILE_SHARE_NONE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(f.IsOpen());
    std::vector<char> buf(512, 0);
    // Asking for 512 bytes of a 100-byte file returns false, yet Transferred counts the 100 bytes
    // that did arrive and they are in the buffer.
    EXPECT_FALSE(f.Read(buf.data(), 512));
    EXPECT_TRUE(f.Failed);
    EXPECT_EQ(f.Transferred, 100u);
    EXPECT_EQ(buf[99], 'z');
    // Failed describes only the latest call: the successful Position clears the flag the short
    // Read raised.
    EXPECT_EQ(f.Position(), 100u);
    EXPECT_FALSE(f.Failed);
}

TEST(TFileTest, ClosedFileRefusesAndKeepsFields) {
    TempDir dir;
    TFile f;
    // A failed open leaves its errno behind for the later checks.
    EXPECT_FALSE(f.Open(dir.File("missing"), GENERIC_READ, 0, OPEN_EXISTING, 0));
    EXPECT_TRUE(f.Failed);
    EXPECT_EQ(f.LastError, static_cast<uint32_t>(ENOENT));
    EXPECT_FALSE(f.IsOpen());

    char buf[16] = {};
    f.Transferred = 7;
    // On a file that is not open, Read refuses and resets Transferred from the 7 set above to 0.
    EXPECT_FALSE(f.Read(buf, sizeof buf));
    EXPECT_EQ(f.Transferred, 0u);
    EXPECT_FALSE(f.Write(buf, sizeof buf));
    // Failed is still raised from the open, so these checks show only that the refusals leave
    // LastError at the open's ENOENT.
    EXPECT_TRUE(f.Failed);
    EXPECT_EQ(f.LastError, static_cast<uint32_t>(ENOENT));

    // Clearing Failed first lets the next checks see whether Size, Position, Close or ReadLine
    // raise it on a closed file.
    f.Failed = false;
    EXPECT_EQ(f.Size(), 0u);
    EXPECT_EQ(f.Position(), 0u);
    EXPECT_FALSE(f.Close());
    EXPECT_FALSE(f.ReadLine(buf, sizeof buf));
    EXPECT_FALSE(f.Failed); // none of these touched a field
    EXPECT_EQ(f.LastError, static_cast<uint32_t>(ENOENT));

    // Unlike the calls above, a refused seek does raise Failed.
    EXPECT_FALSE(f.SeekFromStart(0));
    EXPECT_TRUE(f.Failed);
}

TEST(TFileTest, OpenTwiceAndCloseTwice) {
    TempDir dir;
    WriteWholeFile(dir.File("a"), "a");
    TFile f(dir.File("a"), GENERIC_READ, 0, OPEN_EXISTING, 0);
    ASSERT_TRUE(f.IsOpen());
    // Kept to show that the second Open neither replaces nor closes the handle.
    const auto handle = f.Handle;
    // Markers that a refused Open must leave as they are.
    f.Failed = true;
    f.LastError = 42;
    EXPECT_FALSE(f.Open(dir.File("a"), GENERIC_READ, 0, OPEN_EXISTING, 0));
    EXPECT_EQ(f.Handle, handle);
    EXPECT_TRUE(f.Failed);
    EXPECT_EQ(f.LastError, 42u);
    EXPECT_TRUE(f.Close());
    // Close succeeds once; the second call finds no handle, returns false, and Handle stays -1.
    EXPECT_FALSE(f.Close());
    EXPECT_EQ(f.Handle, -1);
}

// Each disposition is tried on a missing and an existing file, writing three bytes at offset 0
// whenever the open succeeds. Dispositions that keep the old bytes overwrite only the first three,
// so old-content becomes new-content, while truncating ones leave just new.
TEST(TFileTest, Dispositions) {
    struct Case {
        const char* Name;
        uint32_t Disposition;
        bool Exists; // whether the file is there before the open
        bool Opens;
        std::string After; // content after open + write "new", "-" when missing
    };
    const std::vector<Case> cases = {
        {"create new, missing", CREATE_NEW, false, true, "new"},
        {"create new, existing", CREATE_NEW, true, false, "old-content"},
        {"create always truncates", CREATE_ALWAYS, true, true, "new"},
        {"create always, missing", CREATE_ALWAYS, false, true, "new"},
        {"open existing keeps the rest", OPEN_EXISTING, true, true, "new-content"},
        {"open existing, missing", OPEN_EXISTING, false, false, "-"},
        {"open always, missing", OPEN_ALWAYS, false, true, "new"},
        {"open always, existing", OPEN_ALWAYS, true, true, "new-content"},
        {"truncate existing", TRUNCATE_EXISTING, true, true, "new"},
        {"truncate existing, missing", TRUNCATE_EXISTING, false, false, "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh folder per case, so Exists alone decides whether the file is there.
        TempDir dir;
        const std::string path = dir.File("d");
        if (c.Exists) WriteWholeFile(path, "old-content");
        TFile f;
        EXPECT_EQ(f.Open(path, GENERIC_WRITE, FILE_SHARE_READ, c.Disposition, FILE_ATTRIBUTE_NORMAL), c.Opens);
        if (f.IsOpen()) {
            EXPECT_TRUE(f.Write("new", 3));
        }
        // Called even after a failed open; its false result is ignored.
        f.Close();
        EXPECT_EQ(FileExists(path) ? ReadWholeFile(path) : std::string("-"), c.After);
    }
}

TEST(TFileTest, AccessModesAreEnforced) {
    TempDir dir;
    WriteWholeFile(dir.File("r"), "data");
    char buf[4];
    TFile readOnly(dir.File("r"), GENERIC_READ, 0, OPEN_EXISTING, 0);
    // A write through a read-only open fails with EBADF.
    EXPECT_FALSE(readOnly.Write("x", 1));
    EXPECT_EQ(readOnly.LastError, static_cast<uint32_t>(EBADF));
    TFile writeOnly(dir.File("r"), GENERIC_WRITE, 0, OPEN_EXISTING, 0);
    EXPECT_FALSE(writeOnly.Read(buf, 1));
    TFile both(dir.File("r"), GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING, 0);
    EXPECT_TRUE(both.Write("DA", 2));
    // The write left the position at 2; without the seek the read would start after DA and get
    // only two bytes.
    EXPECT_TRUE(both.SeekFromStart(0));
    EXPECT_TRUE(both.Read(buf, 4));
    EXPECT_EQ(std::string(buf, 4), "DAta");
    EXPECT_EQ(both.Size(), 4u);
    // A negative offset is refused with EINVAL.
    EXPECT_FALSE(both.SeekFromStart(-1));
    EXPECT_EQ(both.LastError, static_cast<uint32_t>(EINVAL));
}

TEST(TFileTest, FolderIsNotAFile) {
    TempDir dir;
    TFile f;
    // Opening a folder as a file fails with EISDIR, and FileExists is false for a folder that
    // DirectoryExists reports.
    EXPECT_FALSE(f.Open(dir.Path(), GENERIC_READ, 0, OPEN_EXISTING, 0));
    EXPECT_EQ(f.LastError, static_cast<uint32_t>(EISDIR));
    EXPECT_TRUE(DirectoryExists(dir.Path()));
    EXPECT_FALSE(FileExists(dir.Path()));
    // Deleting a path that does not exist reports false.
    EXPECT_FALSE(DeleteFileAt(dir.File("missing")));
}

// A path that names a FIFO, a device or a folder where a file is expected:
// nothing blocks, and the node is neither deleted nor replaced by a file.
TEST(TFileTest, SpecialFilesAreNeitherDeletedNorReplacedNorWaitedFor) {
    TempDir dir;
    const std::string fifo = dir.File("fifo"), folder = dir.File("folder"), file = dir.File("file");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    WriteWholeFile(file, "data");

    struct Case {
        std::string Path;
        bool Special;
    };
    for (const Case& c : {Case{fifo, true}, Case{folder, true}, Case{"/dev/null", true}, Case{file, false},
                          Case{dir.File("missing"), false}}) {
        EXPECT_EQ(IsSpecialFile(c.Path), c.Special) << c.Path;
        // Only special nodes go on to the refusal checks; the regular and the missing path stop
        // here.
        if (!c.Special) continue;
        EXPECT_FALSE(DeleteFileAt(c.Path)) << c.Path;
        EXPECT_FALSE(CopyFileOver(file, c.Path)) << c.Path;
        EXPECT_EQ(errno, EEXIST) << c.Path; // the reason a caller's message shows
        EXPECT_TRUE(IsSpecialFile(c.Path)) << c.Path << " was replaced";
    }

    // A FIFO without a reader refuses the open for writing at once; one
    // without a writer opens for reading and ends at once.
    TFile writer;
    // CREATE_ALWAYS does not turn the FIFO into a regular file: the open fails with ENXIO instead
    // of waiting for a reader.
    EXPECT_FALSE(writer.Open(fifo, GENERIC_WRITE, 0, CREATE_ALWAYS, 0));
    EXPECT_EQ(writer.LastError, static_cast<uint32_t>(ENXIO));
    TFile reader(fifo, GENERIC_READ, 0, OPEN_EXISTING, 0);
    ASSERT_TRUE(reader.IsOpen());
    char buf[16];
    // No writer ever opens the FIFO, so the first ReadLine already meets the end and returns
    // false.
    EXPECT_FALSE(reader.ReadLine(buf, sizeof buf));

    // A link is deleted, its target is not.
    ASSERT_EQ(symlink(file.c_str(), dir.File("link").c_str()), 0);
    EXPECT_TRUE(DeleteFileAt(dir.File("link")));
    EXPECT_EQ(ReadWholeFile(file), "data");
}

TEST(TFileTest, CopyFileOverReplacesTarget) {
    TempDir dir;
    const std::string big(200000, 'b');
    WriteWholeFile(dir.File("from"), big);
    WriteWholeFile(dir.File("to"), "an older and different file");
    // All 200000 bytes arrive, and nothing of the shorter old text remains.
    EXPECT_TRUE(CopyFileOver(dir.File("from"), dir.File("to")));
    EXPECT_EQ(ReadWholeFile(dir.File("to")), big);
    struct stat st {};
    ASSERT_EQ(stat(dir.File("to").c_str(), &st), 0);
    // The replaced target ends with permission bits 0644.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A missing source fails and leaves the existing target as it was.
    EXPECT_FALSE(CopyFileOver(dir.File("missing"), dir.File("to")));
    EXPECT_EQ(ReadWholeFile(dir.File("to")), big);
    EXPECT_FALSE(CopyFileOver(dir.File("from"), dir.File("no-folder/to")));
    // No temporary files left behind.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path())) ++entries;
    // Only from and to remain, even after the two failed copies.
    EXPECT_EQ(entries, 2u);
}

TEST(TFileTest, TemporaryFilesAndFoldersAreNewAndEmpty) {
    TempDir dir;
    // Two calls with the same prefix must yield different names.
    const std::string a = CreateTemporaryFile(dir.Path(), "t-");
    const std::string b = CreateTemporaryFile(dir.Path(), "t-");
    ASSERT_FALSE(a.empty());
    EXPECT_NE(a, b);
    // rfind from position 0 checks that the name starts with the folder and prefix; the size check
    // shows exactly six characters follow the prefix.
    EXPECT_EQ(a.rfind(dir.Path() + "t-", 0), 0u);
    EXPECT_EQ(a.size(), (dir.Path() + "t-XXXXXX").size());
    EXPECT_EQ(ReadWholeFile(a), "");

    const std::string folder = CreateTemporaryFolder(dir.Path(), "f-");
    ASSERT_FALSE(folder.empty());
    // The folder name comes back with a trailing slash, and its permission bits are 0700.
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(DirectoryExists(folder));
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A parent folder that does not exist gives an empty string for both a file and a folder.
    EXPECT_EQ(CreateTemporaryFile(dir.File("missing/"), "t-"), "");
    EXPECT_EQ(CreateTemporaryFolder(dir.File("missing/"), "f-"), "");
}
