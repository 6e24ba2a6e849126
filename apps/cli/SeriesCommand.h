#pragma once
// program FILE --series N: the options of a series and its run over one port.

#include "CliPrompter.h"
#include "CommandParser.h"

#include "commands/ProgramFile.h"
#include "commands/SeriesLog.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarnholm::cli {

void addSeriesOptions(CommandParser& parser);
// A usage error in the series options (the message printed); nothing when they are fine.
std::optional<int> checkSeriesOptions(const CommandParser& parser);
bool seriesRequested(const CommandParser& parser);

// The series ledger on a PostgreSQL server (--ledger), several benches sharing it; nothing with
// error saying why (also when this program was built without it). shared[k]: code k's address is
// the same on every pager of the series.
std::unique_ptr<commands::Ledger> openSharedLedger(const std::string& address,
                                                   const std::string& series,
                                                   const std::array<bool, kCodeCount>& shared,
                                                   std::string& error);
// Why --ledger's address cannot be used (it holds a password, or this program was built without
// the PostgreSQL ledger); nothing when it can.
std::optional<std::string> sharedLedgerAddressProblem(const std::string& address);

// One port's programmer for a series on several ports, made by the pager commands: its own
// editor, files, port, clock and link. The series gives it its own gauge and a prompter that
// prints one box at a time.
class PortBench {
public:
    virtual ~PortBench() = default;
    virtual std::string name() const = 0;
    virtual EditorModel& editor() = 0;
    virtual FileContext& files() = 0;
    // The port's own boxes (printed to stderr, questions answered by the flags).
    virtual CliPrompter& prompter() = 0;
    virtual PagerSession session(Prompter& prompter, Progress& progress) = 0;
};

// The series on one port or several (--port given several times): one thread per port, one log,
// one progress line per port; the same prompts, lines, summary and --json result whatever the
// number of ports.
// FILE and the log are locked for the whole run.
int runProgramSeries(const CommandParser& parser, const commands::ProgramFileRequest& request,
                     std::vector<std::unique_ptr<PortBench>>& benches, bool quiet, bool json);

} // namespace tarnholm::cli
