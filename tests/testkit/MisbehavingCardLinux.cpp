/*
 * A forked Python FUSE server mounts card.img and a control file in a temporary folder, and
 * card.img is attached read-only as a loop device. Start clears stale mounts and loop devices,
 * then waits for the server's ready byte before calling losetup. Every change is one text line
 * written to the control file, and reading that file gives the read and held counters. Size
 * changes go through MediumChanged; content changes drop the loop device's cached pages so the
 * next read reaches the server.
 */
#include "tests/testkit/MisbehavingCard.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#ifndef ZORSD_MISBEHAVING_CARD_PY
#error "ZORSD_MISBEHAVING_CARD_PY names the FUSE server script"
#endif

namespace zorsd::testkit {

namespace {

// The server's mount folder; its name tells a stale loop device of this aid
// from the loop devices of other tests.
const char* const MountName = "misbehaving-card";
// Mount sources are this prefix followed by the server's pid. ServedMounts parses that pid to tell
// whether the server still runs.
const char* const FsNamePrefix = "zorsd-misbehaving-";
// Debian's own interpreter, which has python3-fusepy (another python3 may come first on PATH).
const char* const Python = "/usr/bin/python3";

// Collects the command's whole stdout with stderr discarded. The result is empty when popen fails
// or nothing is printed.
std::string Output(const std::string& Command) {
    std::string Out;
    if (FILE* Pipe = popen((Command + " 2>/dev/null").c_str(), "r")) {
        char Buffer[512];
        size_t Got;
        while ((Got = fread(Buffer, 1, sizeof Buffer, Pipe)) > 0) Out.append(Buffer, Got);
        pclose(Pipe);
    }
    return Out;
}

// True only when the shell reports exit status 0; all output is discarded.
bool Quietly(const std::string& Command) { return std::system((Command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Trimmed(std::string Text) {
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == ' ')) Text.pop_back();
    return Text;
}

// mountinfo escapes blanks and backslashes as \ooo.
std::string Unescaped(const std::string& Field) {
    std::string Out;
    for (size_t I = 0; I < Field.size(); ++I) {
        // Needs all three octal digits, so \040 becomes a blank. A backslash too near the end is
        // copied as it is.
        if (Field[I] == '\\' && I + 3 < Field.size()) {
            Out += static_cast<char>(std::stoi(Field.substr(I + 1, 3), nullptr, 8));
            I += 3;
        } else {
            Out += Field[I];
        }
    }
    return Out;
}

struct TServedMount {
    std::string Folder;
    bool Alive = false; // its server still runs
};

std::vector<TServedMount> ServedMounts() {
    std::vector<TServedMount> Mounts;
    std::ifstream In("/proc/self/mountinfo");
    std::string Line;
    while (std::getline(In, Line)) {
        std::istringstream Fields(Line);
        std::string Id, Parent, Device, Root, Folder, Word;
        // Fields are id, parent, major:minor, root and mount point. Options and optional fields
        // follow up to "-", and then come the type and the source.
        Fields >> Id >> Parent >> Device >> Root >> Folder;
        while (Fields >> Word && Word != "-") {}
        std::string Type, Source;
        Fields >> Type >> Source;
        // Keeps only FUSE mounts (type fuse or fuse.*) whose source carries the prefix.
        if (Type.rfind("fuse", 0) != 0 || Source.rfind(FsNamePrefix, 0) != 0) continue;
        const pid_t Pid = static_cast<pid_t>(std::atol(Source.c_str() + std::char_traits<char>::length(FsNamePrefix)));
        // EPERM still means that a process with this pid exists.
        const bool Alive = Pid > 0 && (kill(Pid, 0) == 0 || errno == EPERM);
        Mounts.push_back({Unescaped(Folder), Alive});
    }
    return Mounts;
}

// What a test that crashed left behind: loop devices on a served file whose
// server is gone (or whose mount was already taken away), and such mounts.
void ClearStale() {
    const std::vector<TServedMount> Mounts = ServedMounts();
    std::set<std::string> LiveFiles;
    for (const TServedMount& M : Mounts)
        if (M.Alive) LiveFiles.insert(M.Folder + "/card.img");
    const std::string Tail = std::string("/") + MountName + "/card.img";
    std::error_code Error;
    for (const auto& Entry : std::filesystem::directory_iterator("/sys/block", Error)) {
        const std::string Name = Entry.path().filename().string();
        if (Name.rfind("loop", 0) != 0) continue;
        std::ifstream In(Entry.path() / "loop" / "backing_file");
        std::string File;
        if (!std::getline(In, File)) continue; // not attached
        // A loop device counts as this aid's when its backing file ends in
        // /misbehaving-card/card.img.
        const bool Ours = File.size() > Tail.size() && File.compare(File.size() - Tail.size(), Tail.size(), Tail) == 0;
        // A lazily unmounted served folder shows its file from the folder's own root.
        const bool Unmounted = File == "/card.img";
        if ((Ours && !LiveFiles.count(File)) || Unmounted) Quietly("losetup -d /dev/" + Name);
    }
    // Dead mounts go only after their loop devices are detached. MNT_DETACH unmounts even while
    // something still holds the mount.
    for (const TServedMount& M : Mounts)
        if (!M.Alive) ::umount2(M.Folder.c_str(), MNT_DETACH);
}

} // namespace

TMisbehavingCard::TMisbehavingCard(const std::string& ImagePath) { Start(ImagePath); }

void TMisbehavingCard::Start(const std::string& ImagePath) {
    if (!RunningAsRoot()) {
        FMissing = "a FUSE mount and losetup need root";
        return;
    }
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        FMissing = "/dev/fuse is missing";
        return;
    }
    // Runs before this card mounts anything.
    ClearStale();
    FMount = FDir.File(MountName);
    FServed = FMount + "/card.img";
    FControl = FMount + "/control";
    ::mkdir(FMount.c_str(), 0755);
    const std::string Log = FDir.File("server.log");

    // The server writes one byte on this pipe once it is mounted. Both ends are close-on-exec, so
    // only the copy on fd 3 reaches it.
    int Ready[2];
    if (pipe2(Ready, O_CLOEXEC) != 0) {
        FMissing = "pipe2 failed";
        return;
    }
    // Everything the child needs is made before fork: only exec-safe calls after it.
    const std::string ReadyFd = "3";
    std::vector<std::string> Args = {Python, ZORSD_MISBEHAVING_CARD_PY, FMount, ImagePath, "--ready-fd", ReadyFd};
    std::vector<char*> Argv;
    for (std::string& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    // Taken before fork: if the parent dies before PR_SET_PDEATHSIG is in place, getppid differs
    // and the child exits.
    const pid_t Parent = getpid();
    FServer = fork();
    if (FServer == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM); // a test that dies takes its server with it
        if (getppid() != Parent) _exit(127);
        const int LogFd = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (LogFd >= 0) {
            dup2(LogFd, 1);
            dup2(LogFd, 2);
        }
        dup2(Ready[1], 3); // dup2 leaves close-on-exec off
        execv(Python, Argv.data());
        _exit(127);
    }
    // With the write end closed here, a server that exits without writing makes poll report
    // hang-up and read return 0. Served then stays false instead of waiting out the 60 s.
    close(Ready[1]);
    bool Served = false;
    if (FServer > 0) {
        pollfd Fd{Ready[0], POLLIN, 0};
        char Byte = 0;
        Served = poll(&Fd, 1, 60000) == 1 && read(Ready[0], &Byte, 1) == 1;
    }
    close(Ready[0]);
    if (!Served) {
        FMissing = "the FUSE server did not start (python3-fusepy and fuse3 installed?): " + ReadWholeFile(Log);
        return;
    }
    // -r attaches read-only. The name printed by --show must start with /dev/loop.
    FLoop = Trimmed(Output("losetup -r --find --show '" + FServed + "'"));
    if (FLoop.rfind("/dev/loop", 0) != 0) {
        FMissing = "losetup -r could not attach " + FServed;
        FLoop.clear();
    }
}

TMisbehavingCard::~TMisbehavingCard() {
    // Held reads are released first so that the loop device can detach and the server can end.
    if (FServer > 0) Command("release");
    if (!FLoop.empty()) Quietly("losetup -d " + FLoop);
    if (FServer > 0) {
        kill(FServer, SIGTERM); // libfuse ends its loop and unmounts
        int Status = 0;
        bool Ended = false;
        // Up to 1000 polls 10 ms apart, about 10 s, before SIGKILL.
        for (int Try = 0; Try < 1000 && !Ended; ++Try) {
            Ended = waitpid(FServer, &Status, WNOHANG) == FServer;
            if (!Ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!Ended) {
            kill(FServer, SIGKILL);
            waitpid(FServer, &Status, 0);
        }
    }
    // FMount is empty when Start stopped before mounting. The lazy unmount covers a server that
    // ended without unmounting.
    if (!FMount.empty()) ::umount2(FMount.c_str(), MNT_DETACH);
}

bool TMisbehavingCard::Command(const std::string& Line) {
    // FServer stays -1 when Start returned early, and is negative when fork failed.
    if (FServer <= 0) return false;
    // Each command opens the control file anew; a short write counts as refused.
    const int Fd = open(FControl.c_str(), O_WRONLY | O_CLOEXEC);
    if (Fd < 0) return false;
    const bool Done = write(Fd, Line.data(), Line.size()) == static_cast<ssize_t>(Line.size());
    close(Fd);
    return Done;
}

bool TMisbehavingCard::Status(int64_t& Reads, int64_t& Held) const {
    std::ifstream In(FControl);
    std::string ReadsWord, HeldWord;
    // The control file reads as two word-number pairs, reads first and held second. The words are
    // skipped, and false means the stream failed.
    return static_cast<bool>(In >> ReadsWord >> Reads >> HeldWord >> Held);
}

namespace {
// The kernel drops a block device's cached pages when its medium changes; a
// loop device needs to be told.
bool DropCachedPages(const std::string& Loop) {
    const int Fd = open(Loop.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0) return false;
    const bool Dropped = ioctl(Fd, BLKFLSBUF, 0) == 0;
    close(Fd);
    return Dropped;
}
} // namespace

bool TMisbehavingCard::MediumChanged() {
    struct stat St {};
    stat(FServed.c_str(), &St); // the zero attribute timeout makes this fetch the new size
    // losetup -c makes the loop device take the new size; pages are dropped only when it
    // succeeded.
    return Quietly("losetup -c " + FLoop) && DropCachedPages(FLoop);
}

bool TMisbehavingCard::SetDelayMs(int Ms) { return Command("delay " + std::to_string(Ms)); }

bool TMisbehavingCard::FailSectors(uint64_t From, uint64_t Count) {
    // Without dropping them, pages cached before the change would still be served without reaching
    // the server.
    return Command("fail " + std::to_string(From) + " " + std::to_string(Count)) && DropCachedPages(FLoop);
}

bool TMisbehavingCard::Heal() { return Command("heal") && DropCachedPages(FLoop); }

// Refused after ReattachTo, since the loop device no longer reads the served file.
bool TMisbehavingCard::Pull() { return FLoopOnServed && Command("gone") && MediumChanged(); }

bool TMisbehavingCard::SwapTo(const std::string& ImagePath) {
    // Pull comes first, so the reader sees size 0 before the other image's size.
    return Pull() && Command("image " + ImagePath) && MediumChanged();
}

bool TMisbehavingCard::ReattachTo(const std::string& ImagePath) {
    if (FLoop.empty() || !Quietly("losetup -d " + FLoop)) return false;
    // Set before reattaching, so a failed attach also leaves Pull and SwapTo refusing.
    FLoopOnServed = false;
    // losetup -d only marks a device that is still open; it is free once closed.
    return Quietly("losetup -r " + FLoop + " '" + ImagePath + "'");
}

bool TMisbehavingCard::Hold() { return Command("hold"); }

bool TMisbehavingCard::Release() { return Command("release"); }

bool TMisbehavingCard::WaitForHeldRead() {
    // 6000 polls 10 ms apart, about 60 s. An unreadable status ends the wait at once.
    for (int Try = 0; Try < 6000; ++Try) {
        int64_t Reads = 0, Held = 0;
        if (!Status(Reads, Held)) return false;
        if (Held > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int64_t TMisbehavingCard::HeldReads() const {
    int64_t Reads = 0, Held = 0;
    // -1 when the control file cannot be read.
    return Status(Reads, Held) ? Held : -1;
}

int64_t TMisbehavingCard::Reads() const {
    int64_t Reads = 0, Held = 0;
    return Status(Reads, Held) ? Reads : -1;
}

} // namespace zorsd::testkit
