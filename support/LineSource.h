// Where the INI store reads its lines from: a file, or bytes held in memory.
// Both cut the same pieces (FirstLineLength), so both are parsed alike.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zorsd {

class TFile;

// Length of the first line of Bytes: its text and at most two line-end
// characters (CR LF, LF CR, LF LF, ...); a third one starts the next line,
// which is then empty. 0 only when Count is 0.
uint32_t FirstLineLength(const char* Bytes, uint32_t Count);

class TLineSource {
public:
    virtual ~TLineSource() = default;
    // The next line, cut after Capacity - 1 bytes, into Buffer with a final
    // NUL; false at the end (and on a read failure).
    virtual bool ReadLine(char* Buffer, uint32_t Capacity) = 0;
};

// The lines of an open file, read from its current position.
class TFileLineSource : public TLineSource {
public:
    explicit TFileLineSource(TFile& Source) : File(Source) {}
    bool ReadLine(char* Buffer, uint32_t Capacity) override;

private:
    TFile& File;
};

// The lines of Bytes, which must outlive the source.
class TTextLineSource : public TLineSource {
public:
    explicit TTextLineSource(std::string_view Bytes) : Rest(Bytes) {}
    bool ReadLine(char* Buffer, uint32_t Capacity) override;

private:
    std::string_view Rest;
};

} // namespace zorsd
