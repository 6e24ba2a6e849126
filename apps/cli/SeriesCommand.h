#pragma once
// program FILE --series N: the options of a series and its run over one port.

#include "commands/ProgramFile.h"

#include <QCommandLineParser>

#include <functional>
#include <optional>
#include <string>

namespace tarnholm::cli {

void addSeriesOptions(QCommandLineParser& parser);
// A usage error in the series options (the message printed); nothing when they are fine.
std::optional<int> checkSeriesOptions(const QCommandLineParser& parser);
bool seriesRequested(const QCommandLineParser& parser);

// Runs the series on one session. request carries the file, the steps and --verify; port is the
// name the log gives the port; endBar ends the progress bar's line before a line is printed.
int runProgramSeries(const QCommandLineParser& parser, EditorModel& editor, FileContext& files,
                     PagerSession& session, const commands::ProgramFileRequest& request,
                     const std::string& port, const std::function<void()>& endBar);

} // namespace tarnholm::cli
