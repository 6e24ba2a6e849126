#include "CliRunner.h"

#include <QProcess>

CliRun runCli(const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(TARNHOLM_CLI, args);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}
