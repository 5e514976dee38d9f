// The line sources of the INI store: bytes in memory are cut into the same
// pieces as a file with the same bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/File.h"
#include "support/LineSource.h"
#include "tests/testkit/TempDir.h"

using namespace zorsd;
using zorsd::testkit::TempDir;
using zorsd::testkit::WriteWholeFile;

namespace {

// Same loop as the file test, but through the TLineSource interface, so memory and file sources
// run the same reader code.
std::vector<std::string> AllLines(TLineSource& Source, uint32_t Capacity) {
    std::vector<char> buf(Capacity + 8, 'X');
    std::vector<std::string> lines;
    while (Source.ReadLine(buf.data(), Capacity)) {
        lines.emplace_back(buf.data());
        if (lines.size() > 100) break; // a source that never advances must not hang the test
    }
    return lines;
}

} // namespace

TEST(LineSource, MemoryAndFileGiveTheSamePieces) {
    struct Case {
        const char* Name;
        std::string Bytes;
        uint32_t Capacity;
        std::vector<std::string> Lines;
    };
    // Each case runs through both sources with the same Capacity and must give identical pieces.
    const std::vector<Case> cases = {
        {"crlf then unterminated", "ab\r\ncd", 1025, {"ab\r\n", "cd"}},
        {"three LF: third starts an empty line", "ab\n\n\ncd", 1025, {"ab\n\n", "\n", "cd"}},
        {"LF CR is one line end", "ab\n\rcd\n", 1025, {"ab\n\r", "cd\n"}},
        {"five CR", "x\r\r\r\r\ry", 1025, {"x\r\r", "\r\r", "\r", "y"}},
        {"empty", "", 1025, {}},
        {"long line cut at capacity - 1",
         std::string(1500, 'a') + "\r\nnext",
         1025,
         {std::string(1024, 'a'), std::string(476, 'a') + "\r\n", "next"}},
        {"tiny buffer", "abcde\nf", 3, {"ab", "cd", "e\n", "f"}},
        {"a NUL ends the text of its piece", std::string("k=v\0w\r\nx", 8), 1025, {"k=v", "x"}},
        {"no room for a byte", "abc", 1, {}},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTextLineSource memory(c.Bytes);
        // Pieces are copied up to their first NUL, so in the NUL case the first piece reads k=v
        // although the next one starts at x; Capacity 1 leaves room for no byte and yields
        // nothing.
        EXPECT_EQ(AllLines(memory, c.Capacity), c.Lines);

        WriteWholeFile(dir.File("lines"), c.Bytes);
        TFile f(dir.File("lines"), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(f.IsOpen());
        // The file source reads through the TFile opened just above.
        TFileLineSource file(f);
        EXPECT_EQ(AllLines(file, c.Capacity), c.Lines);
    }
}
