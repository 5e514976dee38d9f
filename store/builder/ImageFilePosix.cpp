/*
 * Implements TImageFile and CanWriteImageAt on POSIX file descriptors kept in Handle, where -1
 * means closed.
 */
#include "store/builder/ImageFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace zorsd {

TImageFile::~TImageFile() { Close(); }

bool TImageFile::Create(const std::string& Path, uint64_t Size) {
    // A second Create first closes the descriptor that is already open.
    Close();
    const int Fd = open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Fd < 0) return false;
    Handle = Fd;
    // On failure the descriptor stays in Handle, and Close or the destructor releases it.
    return ftruncate(Fd, static_cast<off_t>(Size)) == 0;
}

bool TImageFile::WriteAt(uint64_t Offset, const uint8_t* Data, size_t Size) {
    const int Fd = static_cast<int>(Handle);
    while (Size > 0) {
        // pwrite takes its own offset and writes what it can, so the loop continues after partial
        // writes.
        const ssize_t Done = pwrite(Fd, Data, Size, static_cast<off_t>(Offset));
        if (Done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that makes no progress would loop forever, so it is reported as EIO.
        if (Done == 0) {
            errno = EIO;
            return false;
        }
        Data += Done;
        Offset += static_cast<uint64_t>(Done);
        Size -= static_cast<size_t>(Done);
    }
    return true;
}

bool TImageFile::Close() {
    if (Handle < 0) return true;
    const int Fd = static_cast<int>(Handle);
    // Handle is cleared first, so a failed close is not repeated by the destructor.
    Handle = -1;
    return close(Fd) == 0;
}

bool CanWriteImageAt(const std::string& Path) {
    // Without O_TRUNC an existing file keeps its bytes.
    const int Probe = open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (Probe < 0) return false;
    close(Probe);
    return true;
}

} // namespace zorsd
