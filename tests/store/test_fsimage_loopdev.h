// A loop device over a file for the tests that need a real block device
// (root only): attached in the constructor, detached in the destructor.
#pragma once

#include <cstdio>
#include <string>

namespace zorsd::testaid {

inline std::string RunAndRead(const std::string& Command) {
    std::string Out;
    if (FILE* P = ::popen(Command.c_str(), "r")) {
        char Buf[256];
        while (std::fgets(Buf, sizeof Buf, P)) Out += Buf;
        ::pclose(P);
    }
    while (!Out.empty() && (Out.back() == '\n' || Out.back() == ' ')) Out.pop_back();
    return Out;
}

class TLoopDevice {
public:
    explicit TLoopDevice(const std::string& File, bool ReadOnly = false) {
        FPath = RunAndRead(std::string("losetup ") + (ReadOnly ? "-r " : "") + "-f --show '" + File + "' 2>/dev/null");
        if (FPath.rfind("/dev/", 0) != 0) FPath.clear();
    }
    ~TLoopDevice() {
        if (!FPath.empty()) RunAndRead("losetup -d " + FPath + " 2>/dev/null");
    }
    TLoopDevice(const TLoopDevice&) = delete;
    TLoopDevice& operator=(const TLoopDevice&) = delete;

    bool Attached() const { return !FPath.empty(); }
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

} // namespace zorsd::testaid
