/*
 * Runs a private PulseAudio daemon for the lifetime of one object. Start checks that pulseaudio
 * and pactl are on the path and builds a runtime folder and a client config inside a temporary
 * directory. It points this process's PulseAudio variables at them, launches the daemon detached
 * and reads its PID from the daemon's pid file. Any failure leaves a reason in FWhy, which Ok
 * tests. StreamCount asks pactl how many sink inputs exist, and the destructor sends SIGTERM to
 * the recorded PID.
 */
#include "tests/app/aid_PulseServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

namespace zorsd::testaid {

TPulseServer::TPulseServer() {
    // Some failures, such as a failed config write or a missing pid file, return false without a
    // reason, so a generic one is filled in here to keep Ok false.
    if (!Start() && FWhy.isEmpty()) FWhy = "no PID of the private PulseAudio server";
}

TPulseServer::~TPulseServer() {
    // With no PID nothing was started. Otherwise kill with signal 0 only probes whether the
    // process still exists, and the wait ends when that probe fails or after 5000 ms.
    if (FPid <= 0) return;
    ::kill(static_cast<pid_t>(FPid), SIGTERM);
    (void)QTest::qWaitFor([this] { return ::kill(static_cast<pid_t>(FPid), 0) != 0; }, 5000);
}

// Anonymous access: a root test run has no per-user cookie to share with the client.
bool TPulseServer::Start() {
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() || QStandardPaths::findExecutable("pactl").isEmpty()) {
        FWhy = "pulseaudio and pactl (packages pulseaudio, pulseaudio-utils) are not installed";
        return false;
    }
    const QString Runtime = FDir.filePath("runtime");
    QDir().mkpath(Runtime);
    QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile Conf(FDir.filePath("client.conf"));
    // autospawn = no keeps a client from starting a daemon of its own when the private one cannot
    // be reached.
    if (!Conf.open(QIODevice::WriteOnly) || Conf.write("autospawn = no\n") < 0) return false;
    Conf.close();
    // These variables are set in this process, so the daemon launched below, every later pactl
    // call and the tested code all find the private socket.
    qputenv("XDG_RUNTIME_DIR", Runtime.toUtf8());
    qputenv("PULSE_RUNTIME_PATH", (Runtime + "/pulse").toUtf8());
    qputenv("PULSE_SERVER", ("unix:" + Runtime + "/pulse/native").toUtf8());
    qputenv("PULSE_CLIENTCONFIG", FDir.filePath("client.conf").toUtf8());
    QProcess Server;
    QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
    Env.insert("HOME", Runtime); // the daemon keeps its state files in here
    Server.setProcessEnvironment(Env);
    Server.setProcessChannelMode(QProcess::MergedChannels);
    // -D daemonizes, so the started process exits once the daemon runs. waitForFinished waits for
    // that exit, and exit code 0 means the daemon came up.
    Server.start("pulseaudio", {"-D", "--system=false", "--exit-idle-time=-1", "--disallow-exit", "-n",
                                "--load=module-null-sink sink_name=null rate=8000 channels=1",
                                "--load=module-native-protocol-unix auth-anonymous=1", "--load=module-always-sink"});
    if (!Server.waitForFinished(15000) || Server.exitCode() != 0) {
        FWhy = "the private PulseAudio server did not start: " + QString::fromLocal8Bit(Server.readAll()).trimmed();
        return false;
    }
    QFile Pid(Runtime + "/pulse/pid");
    // toLongLong gives 0 for unreadable text, so a missing or malformed pid file makes Start
    // return false.
    if (Pid.open(QIODevice::ReadOnly)) FPid = Pid.readAll().trimmed().toLongLong();
    return FPid > 0;
}

int TPulseServer::StreamCount() const {
    QProcess List;
    List.start("pactl", {"list", "short", "sink-inputs"});
    if (!List.waitForFinished(10000) || List.exitCode() != 0) return -1;
    // The short listing has one line per sink input. Empty parts are skipped, so no streams gives
    // 0.
    return static_cast<int>(QString::fromUtf8(List.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts).size());
}

} // namespace zorsd::testaid
