// TPulseServer: a private PulseAudio server with a null sink named "null",
// reached by this process (and its children) through its own runtime folder.
// Whether something plays is seen as a stream (sink input) on that server.
#pragma once

#include <QString>
#include <QTemporaryDir>

namespace zorsd::testaid {

class TPulseServer {
public:
    TPulseServer(); // starts it; Why says what failed
    ~TPulseServer();

    bool Ok() const { return FWhy.isEmpty(); }
    const QString& Why() const { return FWhy; }
    // Streams now playing into the server; -1 when pactl fails.
    int StreamCount() const;
    // The daemon's process, for a test that takes the server away.
    qint64 Pid() const { return FPid; }

private:
    bool Start();

    QTemporaryDir FDir;
    qint64 FPid = 0;
    QString FWhy;
};

} // namespace zorsd::testaid
