#pragma once
// Runs the built tarnholm-cli (or another program) and captures what it printed.

#include <QByteArray>
#include <QString>
#include <QStringList>

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CliRun runProgram(const QString& program, const QStringList& args, const QByteArray& input = {});
CliRun runCli(const QStringList& args, const QByteArray& input = {});
