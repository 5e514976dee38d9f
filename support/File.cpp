// The platform-neutral part of TFile: the line reader, built on the wrapper's
// own position, read and seek (the system calls live in File<Platform>.cpp).
#include "support/File.h"

#include "support/LineSource.h"

namespace zorsd {

std::filesystem::path FsPath(const std::string& Utf8) {
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(Utf8.data()), Utf8.size()));
}

std::string Utf8Of(const std::filesystem::path& Path) {
    const std::u8string Text = Path.u8string();
    return std::string(reinterpret_cast<const char*>(Text.data()), Text.size());
}

bool TFile::ReadLine(char* Buffer, uint32_t Capacity) {
    if (!IsOpen()) return false;
    if (Buffer == nullptr || Capacity == 0) {
        Failed = true;
        return false;
    }
    const uint32_t start = Position();
    const uint32_t keptTransferred = Transferred; // the line reader leaves it alone
    Read(Buffer, Capacity - 1);
    const uint32_t got = Transferred;
    Transferred = keptTransferred;
    // A short read is the end of the file, not a failure; no byte at all is.
    Failed = LastError != 0 || got == 0;
    if (got == 0) {
        Buffer[0] = 0;
        return false;
    }
    // The line is its text plus at most two line-end characters.
    const uint32_t len = FirstLineLength(Buffer, got);
    Buffer[len] = 0;
    SeekFromStart(int64_t{start} + len);
    return !Failed;
}

} // namespace zorsd
