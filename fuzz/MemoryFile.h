// What the fuzz targets share: a file that lives in memory only (memfd),
// reached through a path by the functions that open cards and images by
// name, and a scratch folder for the files they write, removed at exit.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace zorsd::fuzz {

class TMemoryFile {
public:
    explicit TMemoryFile(const char* Name) : FFd(memfd_create(Name, MFD_CLOEXEC)) {
        if (FFd < 0) std::abort();
    }
    ~TMemoryFile() { close(FFd); }
    TMemoryFile(const TMemoryFile&) = delete;
    TMemoryFile& operator=(const TMemoryFile&) = delete;

    std::string Path() const { return "/proc/self/fd/" + std::to_string(FFd); }

    // Size bytes of zeros (sparse: a card of megabytes costs nothing).
    void Reset(uint64_t Size) {
        if (ftruncate(FFd, 0) != 0 || ftruncate(FFd, static_cast<off_t>(Size)) != 0) std::abort();
    }
    void WriteAt(uint64_t Offset, const void* Data, size_t Size) {
        if (Size > 0 && pwrite(FFd, Data, Size, static_cast<off_t>(Offset)) != static_cast<ssize_t>(Size)) std::abort();
    }
    std::string Contents() const {
        std::string Bytes(static_cast<size_t>(lseek(FFd, 0, SEEK_END)), '\0');
        if (!Bytes.empty() && pread(FFd, Bytes.data(), Bytes.size(), 0) != static_cast<ssize_t>(Bytes.size()))
            std::abort();
        return Bytes;
    }

private:
    int FFd;
};

// A folder of this process (ends with '/') in memory where the system has one
// (/dev/shm), else in its temporary folder; emptied by ClearScratchFolder and
// removed when the fuzzer exits.
inline const std::string& ScratchFolder() {
    // Never destroyed: the exit handler below still needs it.
    static const std::string& Path = *new std::string([] {
        std::error_code Ec;
        const std::filesystem::path Base =
            std::filesystem::is_directory("/dev/shm", Ec) ? "/dev/shm" : std::filesystem::temp_directory_path();
        std::string Dir = (Base / "zorsd-fuzz-XXXXXX").string();
        if (!mkdtemp(Dir.data())) std::abort();
        std::atexit([] {
            std::error_code Ec;
            std::filesystem::remove_all(ScratchFolder(), Ec);
        });
        return Dir + "/";
    }());
    return Path;
}

inline void ClearScratchFolder() {
    for (const auto& Entry : std::filesystem::directory_iterator(ScratchFolder()))
        std::filesystem::remove_all(Entry.path());
}

} // namespace zorsd::fuzz
