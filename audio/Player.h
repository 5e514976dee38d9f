// The media player the play panel drives: the operations the window needs,
// with positions and lengths in milliseconds. TMediaPlayer (audio/qt) is the
// one real implementation; tests drive the window through a scripted one.
#pragma once

#include <string>

namespace zorsd {

enum class TPlayerMode { NotReady, Stopped, Playing, Open };

class TPlayer {
public:
    virtual ~TPlayer() = default;
    virtual void SetFileName(const std::string& Name) = 0; // kept across Close
    virtual std::string FileName() const = 0;
    virtual void SetTimeFormatMilliseconds() = 0;
    // Opens FileName (closing an open file first); false with ErrorText on failure.
    virtual bool Open(std::string& ErrorText) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual int Length() const = 0;            // ms, while a file is open
    virtual int Position() const = 0;          // ms
    virtual TPlayerMode Mode() const = 0;      // NotReady when no file is open
    virtual void SetStartPosition(int Ms) = 0; // used up by the next Play
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Seek(int Ms) = 0;
    // Why the last Open or Play failed (no sound output, unreadable file); empty otherwise.
    virtual std::string ErrorText() const { return {}; }
};

} // namespace zorsd
