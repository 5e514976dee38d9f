/*
 * Runs xdotool and waits up to 30 seconds while Qt events keep flowing; true only on a normal exit
 * with code 0.
 */
#include "tests/app/aid_Xdo.h"

#include <QProcess>
#include <QtTest>

namespace zorsd::testaid {

bool Xdo(const QStringList& Arguments) {
    QProcess Tool;
    Tool.start("xdotool", Arguments);
    if (!Tool.waitForStarted(10000)) return false;
    return QTest::qWaitFor([&] { return Tool.state() == QProcess::NotRunning; }, 30000) &&
           Tool.exitStatus() == QProcess::NormalExit && Tool.exitCode() == 0;
}

} // namespace zorsd::testaid
