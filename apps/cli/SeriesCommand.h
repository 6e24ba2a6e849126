#pragma once
// program FILE --series N: the options of a series and its run over one port.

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

// Runs the series on one session. request carries the file, the steps and --verify; port is the
// name the log gives the port; endBar ends the progress bar's line before a line is printed.
int runProgramSeries(const CommandParser& parser, EditorModel& editor, FileContext& files,
                     PagerSession& session, const commands::ProgramFileRequest& request,
                     const std::string& port, const std::function<void()>& endBar);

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
    virtual Prompter& prompter() = 0;
    virtual PagerSession session(Prompter& prompter, Progress& progress) = 0;
};

// --port given several times: one thread per port, one log, one progress line per port.
int runProgramSeriesOnPorts(const CommandParser& parser,
                            const commands::ProgramFileRequest& request,
                            std::vector<std::unique_ptr<PortBench>>& benches);

} // namespace tarnholm::cli
