// program FILE --series N [--log FILE] [--resume] [--wait-for-pager]: pager after pager.

#include "SeriesCommand.h"

#include "Commands.h"

#include "commands/ParallelSeries.h"
#include "commands/Series.h"
#include "link/RealClock.h"

#include <QThread>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace tarnholm::cli {

void addSeriesOptions(CommandParser& parser) {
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

bool seriesRequested(const CommandParser& parser) {
    return parser.isSet("series");
}

std::optional<int> checkSeriesOptions(const CommandParser& parser) {
    if (!parser.isSet("series")) {
        if (parser.isSet("log") || parser.isSet("resume") || parser.isSet("wait-for-pager")) {
            return parser.usageError("--log, --resume and --wait-for-pager belong to --series");
        }
        return std::nullopt;
    }
    bool ok = false;
    const int units = parser.value("series").toInt(&ok);
    if (!ok || units < 1) {
        return parser.usageError("--series takes a number of pagers (1 or more)");
    }
    if (!parser.isSet("log")) {
        return parser.usageError("a series needs --log FILE");
    }
    return std::nullopt;
}

int runProgramSeries(const CommandParser& parser, EditorModel& editor, FileContext& files,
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

namespace {

// One progress line per port on a terminal, redrawn in place; every other line printed while the
// ports run goes through print(), so text and the lines never cut into each other.
class ProgressBoard {
public:
    explicit ProgressBoard(std::vector<std::string> names)
        : m_names(std::move(names)), m_percent(m_names.size(), 0), m_tty(isatty(STDERR_FILENO)) {}

    void set(std::size_t port, int percent) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_percent[port] == percent)
            return;
        m_percent[port] = percent;
        redraw();
    }
    // Prints whole lines above the board.
    template <typename Print> void print(Print&& printLines) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_drawn)
            std::fprintf(stderr, "\x1b[%zuA\x1b[J", m_names.size());
        m_drawn = false;
        printLines();
        std::fflush(stdout);
        std::fflush(stderr);
        redraw();
    }

private:
    void redraw() {
        if (!m_tty)
            return;
        if (m_drawn)
            std::fprintf(stderr, "\x1b[%zuA", m_names.size());
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            const int filled = std::clamp(m_percent[i], 0, 100) * 30 / 100;
            std::fprintf(stderr, "\r\x1b[2K%-16s [%s%s] %3d%%\n", m_names[i].c_str(),
                         std::string(std::size_t(filled), '#').c_str(),
                         std::string(std::size_t(30 - filled), '.').c_str(), m_percent[i]);
        }
        std::fflush(stderr);
        m_drawn = true;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_names;
    std::vector<int> m_percent;
    bool m_tty;
    bool m_drawn = false;
};

class BoardProgress : public Progress {
public:
    BoardProgress(ProgressBoard& board, std::size_t port) : m_board(board), m_port(port) {}
    void setValue(int percent) override { m_board.set(m_port, percent); }

private:
    ProgressBoard& m_board;
    std::size_t m_port;
};

// The boxes of all ports, one at a time (a question reads its answer before the next box).
class BoardPrompter : public Prompter {
public:
    BoardPrompter(Prompter& inner, ProgressBoard& board, std::string port)
        : m_inner(inner), m_board(board), m_port(std::move(port)) {}
    Answer show(const MessageBox& box) override {
        Answer answer = Answer::Ok;
        m_board.print([&] {
            std::fprintf(stderr, "%s:\n", m_port.c_str());
            answer = m_inner.show(box);
        });
        return answer;
    }

private:
    Prompter& m_inner;
    ProgressBoard& m_board;
    std::string m_port;
};

} // namespace

int runProgramSeriesOnPorts(const CommandParser& parser,
                            const commands::ProgramFileRequest& request,
                            std::vector<std::unique_ptr<PortBench>>& benches) {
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
    if (series.resume)
        std::fprintf(stderr, "Resuming: %d of %d pagers in the log.\n", history->programmed,
                     series.units);

    std::vector<std::string> names;
    for (const auto& b : benches)
        names.push_back(b->name());
    ProgressBoard board(names);
    const bool poll = parser.isSet("wait-for-pager");
    std::mutex input; // one port at a time asks for Enter
    std::vector<std::unique_ptr<BoardProgress>> gauges;
    std::vector<std::unique_ptr<BoardPrompter>> prompters;
    std::vector<std::unique_ptr<PagerSession>> sessions;
    std::vector<std::unique_ptr<FileContext>> files;
    std::vector<commands::SeriesPort> ports;
    for (std::size_t i = 0; i < benches.size(); ++i) {
        PortBench& bench = *benches[i];
        gauges.push_back(std::make_unique<BoardProgress>(board, i));
        prompters.push_back(std::make_unique<BoardPrompter>(bench.prompter(), board, bench.name()));
        sessions.push_back(
            std::make_unique<PagerSession>(bench.session(*prompters.back(), *gauges.back())));
        const FileContext& own = bench.files();
        files.push_back(std::make_unique<FileContext>(
            FileContext{own.image, own.state, own.buffers, *prompters.back(), own.progress}));
        PagerSession& session = *sessions.back();
        const std::string name = bench.name();
        ports.push_back(commands::SeriesPort{
            name, bench.editor(), *files.back(), session,
            [&, name, &session = session](int attempt) {
                if (poll)
                    return commands::waitForPagerByPolling(session, attempt > 1);
                const std::lock_guard<std::mutex> lock(input);
                bool ok = false;
                board.print([&] {
                    std::fprintf(stderr, "Connect a pager to %s and press Enter (Ctrl-D ends): ",
                                 name.c_str());
                    std::fflush(stderr);
                    std::string line;
                    ok = static_cast<bool>(std::getline(std::cin, line));
                });
                return ok;
            }});
    }
    const commands::ParallelSeriesResult r = commands::runParallelSeries(
        ports, *log, *history, series,
        [&](const commands::SeriesLogEntry& e) {
            board.print([&] {
                std::printf("%s: %s, serial %s, A %s\n", e.port.c_str(), e.result.c_str(),
                            e.serialNumber.empty() ? "-" : e.serialNumber.c_str(),
                            e.capcodes[0].empty() ? "-" : e.capcodes[0].c_str());
            });
        },
        commands::utcTimestamp,
        // The serial ports open on the port's thread and need a Qt thread there.
        [](std::vector<std::function<void()>>& jobs) {
            std::vector<std::unique_ptr<QThread>> threads;
            for (auto& job : jobs)
                threads.emplace_back(QThread::create([&job] {
                    tightenTimerSlack(); // this thread paces the port's bytes
                    job();
                }));
            for (auto& t : threads)
                t->start();
            for (auto& t : threads)
                t->wait();
        });
    board.print([&] {
        for (const std::string& note : r.notes)
            std::fprintf(stderr, "%s\n", note.c_str());
        std::fprintf(stderr, "Series: %d of %d pagers programmed (%d now, %d failed units).\n",
                     r.programmed, series.units, r.programmedNow, r.failedNow);
    });
    return static_cast<int>(r.status);
}

} // namespace tarnholm::cli
