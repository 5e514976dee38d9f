// The file of a card image being written: replaced by an empty file of the
// image's full size (sparse where nothing is written), then written at 64-bit
// offsets. Failures are results with errno set; the system calls live in
// ImageFile<Platform>.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorsd {

class TImageFile {
public:
    TImageFile() = default;
    ~TImageFile();
    TImageFile(const TImageFile&) = delete;
    TImageFile& operator=(const TImageFile&) = delete;

    bool Create(const std::string& Path, uint64_t Size);
    // Writes all of Data at Offset.
    bool WriteAt(uint64_t Offset, const uint8_t* Data, size_t Size);
    // False when the system reports an error at the close (a late write error).
    bool Close();

private:
    intptr_t Handle = -1;
};

// Opens Path for writing, creating it when missing and leaving its bytes as
// they are: whether an image can be written there at all.
bool CanWriteImageAt(const std::string& Path);

} // namespace zorsd
