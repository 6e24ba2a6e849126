#pragma once
// program FILE --series N: the options of a series and its run over one port.

#include "CliPrompter.h"
#include "CommandParser.h"

#include "commands/ProgramFile.h"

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
