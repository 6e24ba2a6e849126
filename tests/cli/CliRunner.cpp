/*
 * Runs a program to completion with optional standard input and returns its exit code, or -1 when
 * it did not exit normally, plus both captured outputs; runCli aims it at tarnholm-cli.
 */
#include "CliRunner.h"

#include <QProcess>

CliRun runProgram(const QString& program, const QStringList& args, const QByteArray& input) {
    QProcess p;
    p.start(program, args);
    p.waitForStarted();
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            p.readAllStandardError()};
}

CliRun runCli(const QStringList& args, const QByteArray& input) {
    return runProgram(TARNHOLM_CLI, args, input);
}
