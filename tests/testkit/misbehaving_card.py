#!/usr/bin/python3
"""A card that misbehaves on demand, for tests.

Serves a FUSE folder with two files:
  card.img  the card: the bytes of a backing image file, read-only
  control   write one command per write() to change how card.img behaves;
            the write returns once the change is in force (EINVAL: refused)

Commands:
  delay MS          every read of card.img waits MS milliseconds first
  fail FROM COUNT   reads touching 512-byte sectors FROM..FROM+COUNT-1 answer EIO
  heal              no sector fails any more
  image PATH        card.img now serves PATH (another card; its size may differ)
  gone              card.img has size 0 and every read answers EIO (a pulled card)
  hold              reads of card.img wait until "release" (a reader that hangs)
  release           held reads go on

Reading control gives "reads N held N": reads of card.img served so far and
reads waiting in a hold, so a test knows a reader is stuck without a timer.

The folder is mounted with direct_io, so every read of card.img reaches this
server (no page cache of the file), and with zero attribute timeouts, so a
stat() sees a new size at once. The file system's name is
"zorsd-misbehaving-<pid>": a mount whose server is gone is recognisably stale.

Usage: misbehaving_card.py MOUNT_FOLDER IMAGE [--ready-fd FD]
FD gets one byte once the folder serves.
"""

import errno
import os
import stat
import sys
import threading
import time

import fusepy

SECTOR = 512


HOLD_LIMIT_S = 120


def watch_parent(card, mount):
    """When the test that started this server is gone (killed, crashed), held
    reads go on and fail, and the folder is unmounted, which ends the server:
    nothing is left stuck on the machine."""
    parent = os.getppid()
    while os.getppid() == parent:
        time.sleep(0.5)
    with card.guard:
        card.holding = False
        card.gone = True
        card.guard.notify_all()
    time.sleep(1.0)
    os.system("umount -l '%s' >/dev/null 2>&1 || fusermount -u -z '%s' >/dev/null 2>&1" % (mount, mount))


class MisbehavingCard(fusepy.Operations):
    use_ns = True

    def __init__(self, image, ready_fd):
        self.guard = threading.Condition()
        self.image = None
        self.image_fd = -1
        self.size = 0
        self.delay_ms = 0
        self.failing = []  # (first, end) sector ranges, end excluded
        self.gone = False
        self.holding = False
        self.reads = 0
        self.held = 0
        self.ready_fd = ready_fd
        self.switch_to(image)
        now = time.time_ns()
        self.times = dict(st_atime=now, st_mtime=now, st_ctime=now)

    def switch_to(self, image):
        fd = os.open(image, os.O_RDONLY | os.O_CLOEXEC)
        size = os.fstat(fd).st_size
        if self.image_fd >= 0:
            os.close(self.image_fd)
        self.image, self.image_fd, self.size, self.gone = image, fd, size, False

    def init(self, path):
        if self.ready_fd >= 0:
            os.write(self.ready_fd, b"1")
            os.close(self.ready_fd)
            self.ready_fd = -1

    def getattr(self, path, fh=None):
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2, **self.times)
        if path == "/card.img":
            with self.guard:
                size = 0 if self.gone else self.size
            return dict(st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=size, **self.times)
        if path == "/control":
            return dict(st_mode=stat.S_IFREG | 0o600, st_nlink=1, st_size=0, **self.times)
        raise fusepy.FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", "card.img", "control"]

    def open(self, path, flags):
        if path not in ("/card.img", "/control"):
            raise fusepy.FuseOSError(errno.ENOENT)
        if path == "/card.img" and (flags & os.O_ACCMODE) != os.O_RDONLY:
            raise fusepy.FuseOSError(errno.EROFS)
        return 0

    def truncate(self, path, length, fh=None):
        if path != "/control":
            raise fusepy.FuseOSError(errno.EROFS)

    def read(self, path, size, offset, fh):
        if path == "/control":
            with self.guard:
                text = "reads %d held %d\n" % (self.reads, self.held)
            return text.encode()[offset : offset + size]
        with self.guard:
            self.reads += 1
            if self.holding:
                self.held += 1
                self.guard.notify_all()
                # A hold never outlasts HOLD_LIMIT_S: a stuck reader is a
                # kernel task that not even SIGKILL ends, and a loop device
                # held that long stalls udev for the whole machine.
                deadline = time.monotonic() + HOLD_LIMIT_S
                while self.holding and time.monotonic() < deadline:
                    self.guard.wait(timeout=1.0)
                self.held -= 1
            delay_ms = self.delay_ms
        if delay_ms:
            time.sleep(delay_ms / 1000.0)
        with self.guard:
            if self.gone:
                raise fusepy.FuseOSError(errno.EIO)
            first, end = offset // SECTOR, (offset + size + SECTOR - 1) // SECTOR
            if any(f < end and first < e for f, e in self.failing):
                raise fusepy.FuseOSError(errno.EIO)
            return os.pread(self.image_fd, size, offset)

    def write(self, path, data, offset, fh):
        if path != "/control":
            raise fusepy.FuseOSError(errno.EROFS)
        words = data.decode(errors="replace").split()
        try:
            self.command(words)
        except (ValueError, IndexError, OSError):
            raise fusepy.FuseOSError(errno.EINVAL)
        return len(data)

    def command(self, words):
        with self.guard:
            name = words[0]
            if name == "delay":
                self.delay_ms = max(0, int(words[1]))
            elif name == "fail":
                first, count = int(words[1]), int(words[2])
                if first < 0 or count <= 0:
                    raise ValueError(words)
                self.failing.append((first, first + count))
            elif name == "heal":
                self.failing = []
            elif name == "image":
                self.switch_to(" ".join(words[1:]))
            elif name == "gone":
                self.gone = True
            elif name == "hold":
                self.holding = True
            elif name == "release":
                self.holding = False
                self.guard.notify_all()
            else:
                raise ValueError(name)


def main(argv):
    ready_fd = -1
    args = list(argv[1:])
    if "--ready-fd" in args:
        at = args.index("--ready-fd")
        ready_fd = int(args[at + 1])
        del args[at : at + 2]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    mount, image = args
    card = MisbehavingCard(image, ready_fd)
    threading.Thread(target=watch_parent, args=(card, mount), daemon=True).start()
    fusepy.FUSE(
        card,
        mount,
        foreground=True,
        direct_io=True,
        attr_timeout=0,
        entry_timeout=0,
        fsname="zorsd-misbehaving-%d" % os.getpid(),
    )
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
