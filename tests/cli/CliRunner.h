#pragma once
// Runs the built tarnholm-cli and captures what it printed.

#include <QByteArray>
#include <QStringList>

struct CliRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

CliRun runCli(const QStringList& args, const QByteArray& input = {});
