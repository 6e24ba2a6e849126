// program FILE --series N (--log FILE | --ledger URI --series-name NAME) [--resume]
// [--wait-for-pager]: pager after pager.

#include "SeriesCommand.h"

#include "Commands.h"

#include "CliFiles.h"
#include "CliPrompter.h"
#include "JsonResult.h"
#include "RawArguments.h"

#include "commands/FileLock.h"
#include "commands/Series.h"
#include "link/RealClock.h"

#include <QThread>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <unistd.h>

namespace tarnholm::cli {

void addSeriesOptions(CommandParser& parser) {
    parser.addOption({"series",
                      "Program N pagers one after the other, the addresses advanced after each "
                      "(by --increment/--decrement; 1 for every code when neither is given). "
                      "Each pager's addresses are reserved in the log before it is written; a "
                      "pager that failed before it was written gives its addresses to the next "
                      "one. --port given several times programs on every port at once.",
                      "N"});
    parser.addOption({"log",
                      "The series log: a CSV line when a pager's addresses are reserved and one "
                      "with its result, appended and synced.",
                      "FILE"});
    parser.addOption({"ledger",
                      "Instead of --log, the series ledger on a PostgreSQL server, shared by "
                      "several benches that draw addresses from one series: a postgresql:// "
                      "address or libpq's key=value words. No password in it: libpq takes it from "
                      "~/.pgpass, PGPASSFILE or a service file. Needs --series-name.",
                      "URI"});
    parser.addOption({"series-name",
                      "The series' name in the --ledger, the same on every bench (their series "
                      "files have paths of their own).",
                      "NAME"});
    parser.addOption({"resume",
                      "Continue the series from its log: only the pagers still missing are "
                      "programmed, and no address in the log is handed out again."});
    // checkSeriesOptions reads this value even when the option is absent, so a run without
    // --retire-after relies on the "3" given here to pass its check of 1 or more.
    parser.addOption({"retire-after",
                      "A port whose pagers fail K times in a row is retired; the other ports go "
                      "on.",
                      "K", "3"});
    parser.addOption({"wait-for-pager",
                      "Between pagers, poll the port until the last pager is gone and the next "
                      "one answers, instead of waiting for Enter."});
}

bool seriesRequested(const CommandParser& parser) {
    return parser.isSet("series");
}

// Returns the usage error's code when an option is wrong and nothing when all are fine, so callers
// go on only on nullopt.
std::optional<int> checkSeriesOptions(const CommandParser& parser) {
    // Without --series, any series-only option is a usage error, and no further checks are needed.
    if (!parser.isSet("series")) {
        if (parser.isSet("log") || parser.isSet("ledger") || parser.isSet("series-name") ||
            parser.isSet("resume") || parser.isSet("wait-for-pager") ||
            parser.isSet("retire-after")) {
            return parser.usageError("--log, --ledger, --series-name, --resume, --retire-after "
                                     "and --wait-for-pager belong to --series");
        }
        return std::nullopt;
    }
    bool ok = false;
    const int units = parser.value("series").toInt(&ok);
    if (!ok || units < 1) {
        return parser.usageError("--series takes a number of pagers (1 or more)");
    }
    // The two isSet results are equal when both are given or neither is; the message says which
    // case it is.
    if (parser.isSet("log") == parser.isSet("ledger")) {
        return parser.usageError(parser.isSet("log") ? "give --log or --ledger, not both"
                                                     : "a series needs --log FILE or --ledger URI");
    }
    // --ledger and --series-name go together: either one without the other is rejected, with a
    // message naming the missing one.
    if (parser.isSet("ledger") != parser.isSet("series-name")) {
        return parser.usageError(
            parser.isSet("ledger")
                ? "--ledger needs --series-name NAME, the name every bench gives for the series"
                : "--series-name belongs to --ledger (a log knows a series by its file)");
    }
    if (parser.isSet("ledger")) {
        if (const auto why = sharedLedgerAddressProblem(parser.value("ledger").toStdString()))
            return parser.usageError(QString::fromStdString(*why));
        if (parser.value("series-name").trimmed().isEmpty())
            return parser.usageError("--series-name takes a name");
    }
    // A non-number, zero or a negative count all fail here.
    const int retireAfter = parser.value("retire-after").toInt(&ok);
    if (!ok || retireAfter < 1) {
        return parser.usageError("--retire-after takes a number of pagers (1 or more)");
    }
    return std::nullopt;
}

namespace {

// One progress line per port on a terminal, redrawn in place; every other line printed while the
// ports run goes through print(), so text and the lines never cut into each other.
class ProgressBoard {
public:
    // Every port starts at 0 percent and step 0, so the first set(port, 0) is dropped as
    // unchanged; m_tty decides once between the redrawn bars and plain lines.
    ProgressBoard(std::vector<std::string> names, bool quiet)
        : m_names(std::move(names)), m_percent(m_names.size(), 0), m_step(m_names.size(), 0),
          m_tty(isatty(STDERR_FILENO)), m_quiet(quiet) {}

    // On a terminal the port's bar moves; otherwise (a log, a pipe) a line at every tenth.
    void set(std::size_t port, int percent) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // --quiet silences all progress; an unchanged percent costs nothing.
        if (m_percent[port] == percent || m_quiet)
            return;
        m_percent[port] = percent;
        if (m_tty) {
            redraw();
        } else if (percent / 10 != m_step[port]) {
            m_step[port] = percent / 10;
            if (percent > 0)
                std::fprintf(stderr, "tarnholm-cli program: %s %d%%\n", m_names[port].c_str(),
                             percent);
        }
    }
    // Prints whole lines above the board.
    template <typename Print> void print(Print&& printLines) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // "ESC[nA" moves the cursor up over the n board lines and "ESC[J" clears to the end of the
        // screen, so the printed lines land where the board was and the board is drawn again below
        // them.
        if (m_drawn)
            std::fprintf(stderr, "\x1b[%zuA\x1b[J", m_names.size());
        m_drawn = false;
        printLines();
        // stdout is flushed as well because unit lines go to stdout through printf; without it
        // they could appear after the redrawn board on a shared terminal.
        std::fflush(stdout);
        std::fflush(stderr);
        redraw();
    }

private:
    void redraw() {
        if (!m_tty || m_quiet)
            return;
        // After the first draw the cursor sits just below the board, so it moves up over the old
        // lines and overwrites them in place.
        if (m_drawn)
            std::fprintf(stderr, "\x1b[%zuA", m_names.size());
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            // The bar is 30 characters wide: 55% gives 55*30/100 = 16 '#' and 14 '.'. The clamp
            // keeps both string lengths between 0 and 30 for a percent outside 0 to 100.
            const int filled = std::clamp(m_percent[i], 0, 100) * 30 / 100;
            std::fprintf(stderr, "\r\x1b[2K%-16s [%s%s] %3d%%\n", m_names[i].c_str(),
                         std::string(std::size_t(filled), '#').c_str(),
                         std::string(std::size_t(30 - filled), '.').c_str(), m_percent[i]);
        }
        std::fflush(stderr);
        m_drawn = true;
    }

    // Guards every field below; the port threads call set() and print() at the same time.
    std::mutex m_mutex;
    std::vector<std::string> m_names;
    std::vector<int> m_percent;
    std::vector<int> m_step;
    bool m_tty;
    bool m_quiet;
    // True while the board's lines stand on the screen above the cursor; print() clears it when it
    // erases them.
    bool m_drawn = false;
};

// Routes one port's percentages to its row of the shared board.
class BoardProgress : public Progress {
public:
    BoardProgress(ProgressBoard& board, std::size_t port) : m_board(board), m_port(port) {}
    void setValue(int percent) override { m_board.set(m_port, percent); }

private:
    ProgressBoard& m_board;
    std::size_t m_port;
};

// The boxes of all ports, one at a time (a question reads its answer before the next box). With
// several ports each box printed is headed by its port's name.
class BoardPrompter : public Prompter {
public:
    BoardPrompter(CliPrompter& inner, ProgressBoard& board, std::string port, bool headed)
        : m_inner(inner), m_board(board), m_port(std::move(port)), m_headed(headed) {}
    // The inner box is shown inside board.print, so its text and the reading of its answer hold
    // the board's lock and no other port's box or bar cuts in. The answer stays Ok until the inner
    // prompter sets it.
    Answer show(const MessageBox& box) override {
        Answer answer = Answer::Ok;
        m_board.print([&] {
            // The port's name heads only a box that the inner prompter will actually print.
            if (m_headed && m_inner.wouldPrint(box))
                std::fprintf(stderr, "%s:\n", m_port.c_str());
            answer = m_inner.show(box);
        });
        return answer;
    }

private:
    CliPrompter& m_inner;
    ProgressBoard& m_board;
    std::string m_port;
    bool m_headed;
};

// Lists every code with an address as letter and address, for example "A 123 C 456" when only
// codes 0 and 2 have one; "-" when none has.
std::string addressesOf(const commands::SeriesLogEntry& e) {
    std::string codes;
    for (int k = 0; k < kCodeCount; ++k)
        if (!e.capcodes[std::size_t(k)].empty())
            codes += std::string(codes.empty() ? "" : " ") + char('A' + k) + ' ' +
                     e.capcodes[std::size_t(k)];
    return codes.empty() ? "-" : codes;
}

// This run's part of the unit ids: the start time, the machine and the process, unique enough
// for a log and for a ledger several benches share.
std::string runIdNow() {
    std::string stamp = commands::utcTimestamp();
    // The separators are stripped from the timestamp so the id holds only digits and letters from
    // it.
    stamp.erase(std::remove(stamp.begin(), stamp.end(), ':'), stamp.end());
    stamp.erase(std::remove(stamp.begin(), stamp.end(), '-'), stamp.end());
    char host[256] = {};
    // The buffer is zeroed and gethostname gets one byte less than its size, so the name stays
    // terminated even when truncated; a failed call or empty name leaves the host out.
    if (gethostname(host, sizeof host - 1) == 0 && host[0])
        stamp += std::string("-") + host;
    return stamp + "-" + std::to_string(getpid());
}

} // namespace

namespace {

// A ledger record as JSON: what a script needs to know about one unit.
QJsonObject unitJson(const commands::SeriesLogEntry& e) {
    // Only codes with an address appear, keyed by their letter ("A" for code 0).
    QJsonObject codes;
    for (int k = 0; k < kCodeCount; ++k)
        if (!e.capcodes[std::size_t(k)].empty())
            codes.insert(QString(QChar('A' + k)),
                         QString::fromStdString(e.capcodes[std::size_t(k)]));
    return QJsonObject{{"unit", QString::fromStdString(e.unit)},
                       {"port", QString::fromStdString(e.port)},
                       {"serial", QString::fromStdString(e.serialNumber)},
                       {"firmware", QString::fromStdString(e.firmware)},
                       {"addresses", codes},
                       {"result", QString::fromStdString(e.result)},
                       {"message", QString::fromStdString(e.message)},
                       {"time", QString::fromStdString(e.time)}};
}

QJsonArray linesJson(const std::vector<std::string>& lines) {
    QJsonArray out;
    for (const std::string& l : lines)
        out.append(QString::fromStdString(l));
    return out;
}

} // namespace

int runProgramSeries(const CommandParser& parser, const commands::ProgramFileRequest& request,
                     std::vector<std::unique_ptr<PortBench>>& benches, bool quiet, bool json) {
    // Prints the error under the command's name and turns it into the Failed exit status.
    const auto fail = [](const std::string& error) {
        std::fprintf(stderr, "tarnholm-cli program: %s\n", error.c_str());
        return static_cast<int>(Failed);
    };
    commands::SeriesRequest series;
    series.file = request.file;
    // With no step settings in the request, every code advances by 1 per pager.
    series.steps = request.series.value_or(commands::SeriesSettings{false, {1, 1, 1, 1, 1, 1}});

    // One run at a time on a series file and on a log: two would hand out the same addresses. A
    // shared ledger keeps the benches apart itself; the file lock still holds on this machine.
    std::string error;
    // The series file is locked before the log is opened; the lock is held until this function
    // returns.
    const auto fileLock = commands::FileLock::acquire(request.file, error);
    if (!fileLock)
        return fail(error);
    const bool shared = parser.isSet("ledger");
    std::unique_ptr<commands::FileLock> logLock;
    std::unique_ptr<commands::Ledger> log;
    if (shared) {
        // A code whose step is 0 keeps one address for the whole series, and the ledger is told
        // which codes those are.
        std::array<bool, kCodeCount> sharedCodes{};
        for (std::size_t k = 0; k < sharedCodes.size(); ++k)
            sharedCodes[k] = series.steps.steps[k] == 0;
        log = openSharedLedger(parser.value("ledger").toStdString(),
                               parser.value("series-name").toStdString(), sharedCodes, error);
    } else {
        // localPath gives back the bytes the user typed, so a log name that is not UTF-8 still
        // opens.
        const std::filesystem::path logPath = localPath(parser.value("log"));
        logLock = commands::FileLock::acquire(logPath, error);
        if (!logLock)
            return fail(error);
        log = commands::SeriesLog::open(logPath, commands::seriesFileIdentity(request.file), error);
    }
    // Opening may fail and leave log null; then history stays empty and the error set by the open
    // is what fail() prints.
    const auto history = log ? log->replay(error) : std::nullopt;
    if (!history)
        return fail(error);
    series.units = parser.value("series").toInt();
    series.resume = parser.isSet("resume");
    series.verify = request.verify;
    series.retireAfter = parser.value("retire-after").toInt();
    series.runId = runIdNow();

    std::vector<std::string> names;
    for (const auto& b : benches)
        names.push_back(b->name());
    ProgressBoard board(names, quiet);
    const auto say = [&](const std::string& line) {
        board.print([&] { std::fprintf(stderr, "%s\n", line.c_str()); });
    };
    if (series.resume)
        say("Resuming: " + std::to_string(history->programmed) + " of " +
            std::to_string(series.units) + " pagers in the " + (shared ? "ledger." : "log."));
    // In a shared ledger, another bench's pager in the middle of its programming has no result
    // yet either.
    const char* const otherBenches = "Reservations without a result (a unit of another bench may "
                                     "still be running):";
    // Reservations without a result from earlier runs are listed before the series starts; in a
    // shared ledger they are headed by a note that another bench may still be busy.
    const std::vector<std::string> openBefore = commands::unknownUnitLines(*history);
    if (shared && !openBefore.empty())
        say(otherBenches);
    for (const std::string& line : openBefore)
        say(line);

    const bool poll = parser.isSet("wait-for-pager");
    // The first pager of a port is on the bench already when nobody is there to press Enter.
    const bool askFirst = isatty(STDIN_FILENO);
    std::mutex input; // one port at a time asks for Enter
    // Each object lives in its own heap allocation so that the references taken to it below and
    // captured by the wait lambda stay valid while the vectors grow.
    std::vector<std::unique_ptr<BoardProgress>> gauges;
    std::vector<std::unique_ptr<BoardPrompter>> prompters;
    std::vector<std::unique_ptr<PagerSession>> sessions;
    std::vector<std::unique_ptr<FileContext>> files;
    std::vector<commands::SeriesPort> ports;
    for (std::size_t i = 0; i < benches.size(); ++i) {
        PortBench& bench = *benches[i];
        gauges.push_back(std::make_unique<BoardProgress>(board, i));
        prompters.push_back(std::make_unique<BoardPrompter>(bench.prompter(), board, bench.name(),
                                                            benches.size() > 1));
        sessions.push_back(
            std::make_unique<PagerSession>(bench.session(*prompters.back(), *gauges.back())));
        const FileContext& own = bench.files();
        // The port's own file context with the prompter replaced by the board prompter, so file
        // boxes are printed one at a time too.
        files.push_back(std::make_unique<FileContext>(
            FileContext{own.image, own.state, own.buffers, *prompters.back(), own.progress}));
        PagerSession& session = *sessions.back();
        const std::string name = bench.name();
        ports.push_back(commands::SeriesPort{
            name, bench.editor(), *files.back(), session,
            [&, name, &session = session](int unit, bool first) {
                if (poll) {
                    say("Waiting for pager " + std::to_string(unit) + " on " + name + "...");
                    return commands::waitForPagerByPolling(session, !first);
                }
                if (first && !askFirst)
                    return true;
                // Only one port asks for Enter at a time, so each Enter press answers exactly one
                // prompt.
                const std::lock_guard<std::mutex> lock(input);
                bool ok = false;
                board.print([&] {
                    std::fprintf(stderr,
                                 "Connect pager %d to %s and press Enter (Ctrl-D ends the "
                                 "series): ",
                                 unit, name.c_str());
                    std::fflush(stderr);
                    std::string line;
                    // getline fails at end of input (Ctrl-D), which ends the series.
                    ok = static_cast<bool>(std::getline(std::cin, line));
                    // After Ctrl-D the cursor still sits after the prompt, so a newline is printed
                    // before the board is redrawn.
                    if (!ok)
                        std::fputc('\n', stderr);
                });
                return ok;
            }});
    }

    commands::SeriesHooks hooks;
    int unit = 0;
    QJsonArray units;
    // unit counts finished entries in the order they arrive, over all ports together. With --json
    // the entry is collected instead of printed.
    hooks.unitDone = [&](const commands::SeriesLogEntry& e) {
        ++unit;
        if (json) {
            units.append(unitJson(e));
            return;
        }
        board.print([&] {
            std::printf("%s unit %d: %s, serial %s, %s\n", e.port.c_str(), unit, e.result.c_str(),
                        e.serialNumber.empty() ? "-" : e.serialNumber.c_str(),
                        addressesOf(e).c_str());
        });
    };
    hooks.note = say;
    // The serial ports open on the port's thread and need a Qt thread there.
    hooks.runThreads = [](std::vector<std::function<void()>>& jobs) {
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
    };
    const commands::SeriesResult r = commands::runSeries(ports, *log, *history, series, hooks);

    std::vector<std::string> leftOpen;
    // The log is read again after the run to list reservations still without a result; if this
    // replay fails, nothing is listed.
    if (const auto after = log->replay(error))
        for (const std::string& line : commands::unknownUnitLines(*after)) {
            // In a shared ledger the note about other benches heads the list once, before its
            // first line.
            if (leftOpen.empty() && shared)
                leftOpen.push_back(otherBenches);
            leftOpen.push_back(line);
        }
    board.print([&] {
        for (const std::string& line : leftOpen)
            std::fprintf(stderr, "%s\n", line.c_str());
        std::fprintf(stderr, "Series: %d of %d pagers programmed (%d now, %d failed units).\n",
                     r.programmed, series.units, r.programmedNow, r.failedNow);
    });
    if (json) {
        // The boxes of every port are gathered into one list for the JSON result.
        std::vector<ShownBox> boxes;
        for (const auto& b : benches)
            boxes.insert(boxes.end(), b->prompter().boxes().begin(), b->prompter().boxes().end());
        QJsonObject result = resultJson("program", static_cast<int>(r.status), boxes);
        result.insert("file", QString::fromStdString(request.file.string()));
        result.insert("ledger", QString::fromStdString(log->describe()));
        result.insert("units", units);
        result.insert("requested", series.units);
        result.insert("programmed", r.programmed);
        result.insert("programmedNow", r.programmedNow);
        result.insert("failedNow", r.failedNow);
        result.insert("complete", r.complete);
        result.insert("notes", linesJson(r.notes));
        result.insert("unresolved", linesJson(leftOpen));
        printJson(result);
    }
    // The exit status is the series' status, with or without --json.
    return static_cast<int>(r.status);
}

} // namespace tarnholm::cli
