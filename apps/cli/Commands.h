#pragma once
// One function per tarnholm-cli command. Each takes the arguments after the command name and
// returns the exit status: 0 success, 1 the operation ended with a message (diff, compare: the
// codeplugs differ), 2 usage error (diff, compare: trouble), 3 the pager holds a partly written
// codeplug (program), 4 programmed but the restart was not confirmed (program).

#include "commands/CommandStatus.h"

#include <QStringList>

namespace tarnholm::cli {

enum ExitStatus {
    Ok = int(commands::CommandStatus::Ok),
    Failed = int(commands::CommandStatus::Failed),
    Usage = int(commands::CommandStatus::Usage),
    // diff, compare: a file refused or unreadable, a pager not read (1: they differ)
    Trouble = int(commands::CommandStatus::Usage),
};

int runDump(const QStringList& args);
int runCheck(const QStringList& args);
int runNew(const QStringList& args);
int runDiff(const QStringList& args);
int runEdit(const QStringList& args);
int runRead(const QStringList& args);
int runProgram(const QStringList& args);
int runPorts(const QStringList& args);
int runCompare(const QStringList& args);
int runLedger(const QStringList& args);

} // namespace tarnholm::cli
