// A loop device attached to an image file for one test (needs root), detached
// at the end. Valid() is false when losetup could not attach it; then
// ZORSD_LOOP_OR_SKIP(Loop) skips the test, or fails it where the machine must
// provide loop devices.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/testkit/MachineSkip.h"

namespace zorsd::testkit {

class TLoopDevice {
public:
    // Options go to losetup as they are, e.g. "-r" or "--sector-size 2048".
    explicit TLoopDevice(const std::string& ImagePath, const std::string& Options = "") : FOptions(Options) {
        const std::string Command = "losetup -f --show " + Options + " '" + ImagePath + "' 2>/dev/null";
        if (FILE* Pipe = popen(Command.c_str(), "r")) {
            char Line[256] = {};
            if (fgets(Line, sizeof Line, Pipe)) FPath = Line;
            pclose(Pipe);
        }
        while (!FPath.empty() && (FPath.back() == '\n' || FPath.back() == ' ')) FPath.pop_back();
    }
    ~TLoopDevice() {
        if (!FPath.empty()) std::system(("losetup -d " + FPath + " 2>/dev/null").c_str());
    }
    TLoopDevice(const TLoopDevice&) = delete;
    TLoopDevice& operator=(const TLoopDevice&) = delete;

    bool Valid() const { return FPath.rfind("/dev/loop", 0) == 0; }
    const std::string& Path() const { return FPath; }
    const std::string& Options() const { return FOptions; }

private:
    std::string FOptions;
    std::string FPath;
};

} // namespace zorsd::testkit

#define ZORSD_LOOP_OR_SKIP(Loop)                                                                                       \
    if (!(Loop).Valid()) ZORSD_MACHINE_SKIP() << "losetup " << (Loop).Options() << " could not attach a loop device"
