// program FILE --series N [--log FILE] [--resume] [--wait-for-pager]: pager after pager.

#include "SeriesCommand.h"

#include "Commands.h"

#include "commands/Series.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace tarnholm::cli {

void addSeriesOptions(QCommandLineParser& parser) {
    parser.addOption({"series",
                      "Program N pagers one after the other, the addresses advanced after each "
                      "(by --increment/--decrement; 1 for every code when neither is given). A "
                      "failed pager is logged and the next one gets the same addresses.",
                      "N"});
    parser.addOption({"log", "The series log: one CSV line per pager, appended.", "FILE"});
    parser.addOption({"resume",
                      "Continue the series from its log: only the pagers still missing are "
                      "programmed, and no address in the log is handed out again."});
    parser.addOption({"wait-for-pager",
                      "Between pagers, poll the port until the last pager is gone and the next "
                      "one answers, instead of waiting for Enter."});
}

bool seriesRequested(const QCommandLineParser& parser) {
    return parser.isSet("series");
}

std::optional<int> checkSeriesOptions(const QCommandLineParser& parser) {
    if (!parser.isSet("series")) {
        if (parser.isSet("log") || parser.isSet("resume") || parser.isSet("wait-for-pager")) {
            std::fputs("tarnholm-cli program: --log, --resume and --wait-for-pager belong to "
                       "--series\n",
                       stderr);
            return Usage;
        }
        return std::nullopt;
    }
    bool ok = false;
    const int units = parser.value("series").toInt(&ok);
    if (!ok || units < 1) {
        std::fputs("tarnholm-cli program: --series takes a number of pagers (1 or more)\n", stderr);
        return Usage;
    }
    if (!parser.isSet("log")) {
        std::fputs("tarnholm-cli program: a series needs --log FILE\n", stderr);
        return Usage;
    }
    return std::nullopt;
}

int runProgramSeries(const QCommandLineParser& parser, EditorModel& editor, FileContext& files,
                     PagerSession& session, const commands::ProgramFileRequest& request,
                     const std::string& port, const std::function<void()>& endBar) {
    const std::string logPath = parser.value("log").toStdString();
    std::string error;
    const auto history = commands::readSeriesLog(logPath, error);
    const auto log = history ? commands::SeriesLog::open(logPath, error) : nullptr;
    if (!log) {
        std::fprintf(stderr, "tarnholm-cli program: %s\n", error.c_str());
        return Failed;
    }

    commands::SeriesRequest series;
    series.file = request.file;
    series.steps = request.series.value_or(commands::SeriesSettings{false, {1, 1, 1, 1, 1, 1}});
    series.units = parser.value("series").toInt();
    series.resume = parser.isSet("resume");
    series.verify = request.verify;
    series.port = port;
    if (series.resume)
        std::fprintf(stderr, "Resuming: %d of %d pagers in the log.\n", history->programmed,
                     series.units);

    const bool poll = parser.isSet("wait-for-pager");
    commands::SeriesHooks hooks;
    hooks.waitForPager = [&](int attempt) {
        if (poll) {
            std::fprintf(stderr, "Waiting for pager %d on %s...\n", attempt, port.c_str());
            return commands::waitForPagerByPolling(session, attempt > 1);
        }
        // The first pager is on the bench already unless we are asked on a terminal.
        if (attempt == 1 && !isatty(STDIN_FILENO))
            return true;
        std::fprintf(stderr,
                     "Connect pager %d and press Enter (Ctrl-D ends the series): ", attempt);
        std::fflush(stderr);
        std::string line;
        return static_cast<bool>(std::getline(std::cin, line));
    };
    int unit = 0;
    hooks.unitDone = [&](const commands::SeriesLogEntry& e) {
        endBar();
        std::string codes;
        for (int k = 0; k < kCodeCount; ++k)
            if (!e.capcodes[std::size_t(k)].empty())
                codes += std::string(codes.empty() ? "" : " ") + char('A' + k) + ' ' +
                         e.capcodes[std::size_t(k)];
        std::printf("%s unit %d: %s, serial %s, %s\n", port.c_str(), ++unit, e.result.c_str(),
                    e.serialNumber.empty() ? "-" : e.serialNumber.c_str(), codes.c_str());
        std::fflush(stdout);
    };

    const commands::SeriesResult r =
        commands::runSeries(editor, files, session, *log, *history, series, hooks);
    endBar();
    for (const std::string& note : r.notes)
        std::fprintf(stderr, "%s\n", note.c_str());
    std::fprintf(stderr, "Series: %d of %d pagers programmed (%d now, %d failed units).\n",
                 r.programmed, series.units, r.programmedNow, r.failedNow);
    return static_cast<int>(r.status);
}

} // namespace tarnholm::cli
