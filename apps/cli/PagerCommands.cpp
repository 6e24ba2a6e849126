// The pager commands: read and program, over a real serial port (or a pseudo-terminal such as the
// simulated pager's).

#include "CliFiles.h"
#include "CommandParser.h"
#include "Commands.h"
#include "DecidedSave.h"
#include "JsonResult.h"
#include "PagerReadJob.h"
#include "PortProbe.h"
#include "RawArguments.h"
#include "SeriesCommand.h"

#include "commands/CodeplugFiles.h"
#include "commands/FileLock.h"
#include "commands/PagerCommands.h"
#include "commands/ProgramFile.h"
#include "editor/EditorModel.h"
#include "files/CodeplugFile.h"
#include "link/PortNames.h"
#include "link/RealClock.h"
#include "link/TSerial.h"
#include "link/Trace.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <unistd.h>

namespace tarnholm::cli {

namespace {

// Ctrl-C, SIGTERM and SIGHUP (the terminal closed, the ssh session dropped) ask the running
// operation to stop at its next byte. While a pager is being written the stop waits until the
// whole codeplug is in (a line says so); a second request within a few seconds stops at once and
// leaves the pager partly written. After a stop that took effect, the next signal ends the
// program at once (the handler gives the signal back to the system).
StopToken g_stop;

void say(const char* text) {
    // Only async-signal-safe calls here; a terminal that hung up makes the write fail, which is
    // fine.
    const ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
    (void)ignored;
}

extern "C" void onStopSignal(int signal) {
    switch (g_stop.request()) {
    case StopToken::Effect::Deferred:
        say("\ntarnholm-cli: the pager is being written; it stops once the whole codeplug is in. "
            "Press Ctrl-C again within 5 s to stop at once (the pager is then partly written).\n");
        return;
    case StopToken::Effect::StopsAtOnce:
        say("\ntarnholm-cli: stopping at once; the pager will hold a partly written codeplug.\n");
        break;
    case StopToken::Effect::Stopping:
        break;
    }
    std::signal(signal, SIG_DFL);
}

void stopOnSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// The gauge on stderr: a bar redrawn in place on a terminal; otherwise (a log, a pipe) a line at
// every tenth of the way, so a log shows how far a run got. Each shows the time since the start.
class ProgressDisplay : public Progress {
public:
    ProgressDisplay(QString command, bool quiet)
        : m_command(std::move(command)), m_tty(isatty(STDERR_FILENO)), m_quiet(quiet) {}
    ~ProgressDisplay() override { finish(); }
    void setValue(int percent) override {
        percent = std::clamp(percent, 0, 100);
        if (m_quiet || percent == m_last)
            return;
        m_last = percent;
        const double seconds = elapsedSeconds();
        if (m_tty) {
            const int filled = percent * 40 / 100;
            std::fprintf(stderr, "\r[%s%s] %3d%% %6.1f s",
                         std::string(std::size_t(filled), '#').c_str(),
                         std::string(std::size_t(40 - filled), '.').c_str(), percent, seconds);
            std::fflush(stderr);
            m_drawn = true;
        } else if (percent / 10 > m_lastStep) {
            m_lastStep = percent / 10;
            std::fprintf(stderr, "tarnholm-cli %s: %d%%, %.1f s\n", qPrintable(m_command), percent,
                         seconds);
        }
    }
    // Ends the bar's line so that boxes start on a line of their own.
    void finish() {
        if (m_drawn)
            std::fputs("\n", stderr);
        m_drawn = false;
        m_last = -1;
    }
    double elapsedSeconds() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }

private:
    QString m_command;
    bool m_tty;
    bool m_quiet;
    bool m_drawn = false;
    int m_last = -1;
    int m_lastStep = 0;
    std::chrono::steady_clock::time_point m_start = std::chrono::steady_clock::now();
};

// Ends the progress bar's line before each box.
class BarAwarePrompter : public Prompter {
public:
    BarAwarePrompter(Prompter& inner, ProgressDisplay& bar) : m_inner(inner), m_bar(bar) {}
    Answer show(const MessageBox& box) override {
        m_bar.finish();
        return m_inner.show(box);
    }

private:
    Prompter& m_inner;
    ProgressDisplay& m_bar;
};

// What went over the link, for the summary -v prints.
struct LinkCounts {
    long sent = 0;
    long received = 0;
    long pauses = 0;
    long pausedMs = 0;
};

class CountingPort : public BytePort {
public:
    CountingPort(BytePort& port, LinkCounts& counts) : m_port(port), m_counts(counts) {}
    bool purge() override { return m_port.purge(); }
    bool writeByte(std::uint8_t b) override {
        const bool ok = m_port.writeByte(b);
        m_counts.sent += ok;
        return ok;
    }
    bool readByte(std::uint8_t& b) override {
        const bool ok = m_port.readByte(b);
        m_counts.received += ok;
        return ok;
    }

private:
    BytePort& m_port;
    LinkCounts& m_counts;
};

class CountingClock : public Clock {
public:
    CountingClock(Clock& clock, LinkCounts& counts) : m_clock(clock), m_counts(counts) {}
    void sleepMs(int ms) override {
        ++m_counts.pauses;
        m_counts.pausedMs += std::max(ms, 0);
        m_clock.sleepMs(ms);
    }
    void holdMs(int ms) override {
        ++m_counts.pauses;
        m_counts.pausedMs += std::max(ms, 0);
        m_clock.holdMs(ms);
    }
    std::int64_t ticksMs() override { return m_clock.ticksMs(); }
    void letEventsRun() override { m_clock.letEventsRun(); }

private:
    Clock& m_clock;
    LinkCounts& m_counts;
};

struct PortChoice {
    std::string device;
    std::string displayName;
};

// The port --port auto found; parsePagerArgs looks for it once, before any port is opened.
std::optional<PortChoice> g_autoPort;

// PORT is a device path, or COMn: port n as the window's port menu opens it (ports/COMn beside
// the program, else the platform's device of port n), or auto once it has been found.
std::optional<PortChoice> choosePort(const QString& port) {
    if (isAutoPort(port))
        return g_autoPort;
    const QRegularExpression com("^COM([0-9]+)$", QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(port);
    if (m.hasMatch()) {
        const int n = m.captured(1).toInt();
        if (n < 1 || n > kPortCount)
            return std::nullopt;
        return PortChoice{portDevice(n, QCoreApplication::applicationDirPath().toStdString()),
                          PortDisplayNames()[std::size_t(n - 1)]};
    }
    if (port.isEmpty())
        return std::nullopt;
    return PortChoice{port.toStdString(), port.toStdString()};
}

// The options every pager command shares, as given.
struct PagerOptions {
    QString command;
    PortChoice port;
    std::optional<bool> yes;
    int retries = 0;
    bool quiet = false;
    bool verbose = false;
    bool json = false;
    QString trace;
    int troubleStatus = Failed; // the status when --port auto finds no single pager
};

// Everything one pager operation needs: the program's state, the port, the clock, the trace.
struct PagerRun {
    explicit PagerRun(const PagerOptions& o)
        : options(o), session(o.yes, o.retries), bar(o.command, o.quiet),
          prompter(session.prompter, bar), serial(o.port.device, o.port.displayName, prompter),
          editor(session.image, session.state, prompter) {
        session.prompter.setQuiet(o.quiet);
        editor.refreshPage(0);
        stopOnSignals();
        serial.setStopToken(&g_stop);
        serial.setClock(&clock);
        clock.setStopToken(&g_stop);
        link.stop = &g_stop;
    }

    bool startTrace() {
        if (options.trace.isEmpty())
            return true;
        if (!trace.open(localPath(options.trace))) {
            std::fprintf(stderr, "tarnholm-cli %s: cannot create the trace file %s\n",
                         qPrintable(options.command), qPrintable(options.trace));
            return false;
        }
        tracingPort = std::make_unique<TracingPort>(serial, trace);
        tracingClock = std::make_unique<TracingClock>(clock, trace);
        return true;
    }

    PagerSession pagerSession() {
        BytePort& port = tracingPort ? static_cast<BytePort&>(*tracingPort) : serial;
        Clock& c = tracingClock ? static_cast<Clock&>(*tracingClock) : clock;
        countingPort = std::make_unique<CountingPort>(port, counts);
        countingClock = std::make_unique<CountingClock>(c, counts);
        return PagerSession{*countingPort, *countingClock,
                            link,          prompter,
                            bar,           [this] { return reopenForOperation(serial); }};
    }

    // After the operation: the bar's line ended, the port's notes and the link summary (-v), and
    // where to look when the device is not there.
    // Returns false when the trace file could not be written completely (said on stderr).
    bool finish(bool success) {
        bar.finish();
        const QByteArray name = options.command.toUtf8();
        const char* command = name.constData();
        if (options.verbose) {
            if (!serial.lastWarning().empty())
                std::fprintf(stderr, "tarnholm-cli: note: %s\n", serial.lastWarning().c_str());
            std::string port = options.port.displayName;
            if (options.port.device != port)
                port += " (" + options.port.device + ")";
            std::fprintf(stderr,
                         "tarnholm-cli %s: %s: %ld bytes sent, %ld received, %ld pauses "
                         "(%.1f s), %.1f s in all\n",
                         command, port.c_str(), counts.sent, counts.received, counts.pauses,
                         counts.pausedMs / 1000.0, bar.elapsedSeconds());
        }
        std::error_code ec;
        if (!success && !std::filesystem::exists(options.port.device, ec))
            std::fprintf(stderr,
                         "tarnholm-cli %s: %s does not exist; run 'tarnholm-cli ports' to see "
                         "the serial ports of this system.\n",
                         command, options.port.device.c_str());
        if (!options.trace.isEmpty() && !trace.close()) {
            std::fprintf(stderr,
                         "tarnholm-cli %s: the trace file %s could not be written completely; "
                         "it ends early.\n",
                         command, qPrintable(options.trace));
            return false;
        }
        return true;
    }

    QJsonObject result(int status, const PagerOutcome& outcome) const {
        QJsonObject json = resultJson(options.command, status, session.prompter.boxes());
        json.insert("port", QString::fromStdString(options.port.displayName));
        json.insert("device", QString::fromStdString(options.port.device));
        json.insert("pager", pagerJson(outcome));
        json.insert("stopped", outcome.stopped);
        return json;
    }

    PagerOptions options;
    CliSession session;
    ProgressDisplay bar;
    BarAwarePrompter prompter;
    TSerial serial;
    RealClock clock;
    PagerLink link;
    EditorModel editor;
    TraceLog trace;
    LinkCounts counts;
    std::unique_ptr<TracingPort> tracingPort;
    std::unique_ptr<TracingClock> tracingClock;
    std::unique_ptr<CountingPort> countingPort;
    std::unique_ptr<CountingClock> countingClock;
};

// One port of a series (its trace and link summary as a single run has them).
class PagerRunBench : public PortBench {
public:
    explicit PagerRunBench(const PagerOptions& options)
        : m_run(options), m_name(options.port.displayName) {}
    ~PagerRunBench() override { m_run.finish(true); }
    bool startTrace() { return m_run.startTrace(); }
    std::string name() const override { return m_name; }
    EditorModel& editor() override { return m_run.editor; }
    FileContext& files() override { return m_run.session.ctx; }
    CliPrompter& prompter() override { return m_run.session.prompter; }
    PagerSession session(Prompter& prompter, Progress& progress) override {
        PagerSession s = m_run.pagerSession();
        return PagerSession{s.port, s.clock, s.link, prompter, progress, s.reopen};
    }

private:
    PagerRun m_run;
    std::string m_name;
};

void addPagerOptions(CommandParser& parser) {
    parser.addOption({"port",
                      "Serial port: a device path or COMn ('tarnholm-cli ports' lists them), or "
                      "auto: the one port where a pager answers its version query.",
                      "PORT"},
                     OptionRole::Required);
    parser.addOption(
        {"trace", "Write every byte both ways and every pause, time-stamped, to T.", "T"});
    parser.addOption(
        {"retries", "Answer the protocol-error box with Retry N times before Cancel.", "N", "0"});
    parser.addOption({"yes", "Answer every question Yes (e.g. replace an existing file)."});
    parser.addOption({"no", "Answer every question No."});
    parser.addOption({"json", "Print the result as JSON on stdout: status, message boxes, the "
                              "pager's identity, the addresses."});
    parser.addOption(
        {{"q", "quiet"}, "Print only what went wrong: no information boxes, no progress."});
    parser.addOption({{"v", "verbose"},
                      "Also print the port's notes (e.g. no modem lines) and a "
                      "summary of the link: bytes, pauses, time."});
}

// Common parsing; returns an exit status when the command ends here. beforePort runs before a
// port is looked for (--port auto asks the ports), and may end the command too.
std::optional<int> parsePagerArgs(CommandParser& parser, const QStringList& args, int positionals,
                                  PagerOptions& options,
                                  const std::function<std::optional<int>()>& beforePort = {}) {
    if (const auto status = parser.parse(args))
        return status;
    if (parser.positionalArguments().size() != positionals)
        return parser.usageError(positionals ? "expected one FILE" : "expected no FILE");
    bool retriesOk = false;
    options.retries = parser.value("retries").toInt(&retriesOk);
    if (!retriesOk || options.retries < 0)
        return parser.usageError("--retries takes a count of 0 or more");
    if (parser.isSet("yes") && parser.isSet("no"))
        return parser.usageError("give --yes or --no, not both");
    if (parser.isSet("quiet") && parser.isSet("verbose"))
        return parser.usageError("give -q or -v, not both");
    if (beforePort)
        if (const auto status = beforePort())
            return status;
    if (const QStringList ports = parser.values("port");
        std::any_of(ports.begin(), ports.end(), isAutoPort)) {
        if (ports.size() > 1)
            return parser.usageError("--port auto finds one port; it takes no other --port");
        const auto found =
            findPagerPort(options.command, parser.isSet("json"), options.troubleStatus);
        if (!found)
            return options.troubleStatus;
        g_autoPort = PortChoice{found->device, found->name};
    }
    const auto port = choosePort(parser.value("port"));
    if (!port)
        return parser.usageError("no such port " + parser.value("port") +
                                 "; run 'tarnholm-cli ports' to see the serial ports");
    options.port = *port;
    options.yes = yesNo(parser);
    options.quiet = parser.isSet("quiet");
    options.verbose = parser.isSet("verbose");
    options.json = parser.isSet("json");
    options.trace = parser.value("trace");
    return std::nullopt;
}

// "2" or "1,0,3": one step per code A..F (0..8); a single step applies to every code.
std::optional<std::array<int, 6>> parseSteps(const QString& text) {
    const QStringList parts = text.split(',');
    if (parts.isEmpty() || parts.size() > 6)
        return std::nullopt;
    std::array<int, 6> steps{};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 8)
            return std::nullopt;
        steps[std::size_t(i)] = v;
    }
    if (parts.size() == 1)
        steps.fill(steps[0]);
    return steps;
}

// The addresses a codeplug file holds, read without a word (the command's own load shows the
// boxes): for the --json result of a programming run, which may advance them afterwards.
std::optional<CodeplugImage> peekFile(const std::string& path) {
    CodeplugImage image;
    EditorState state;
    FileBuffers buffers;
    RecordingPrompter silent;
    NullProgress progress;
    FileContext ctx{image, state, buffers, silent, progress};
    startFromDefault(image, state);
    if (!commands::loadFile(ctx, path))
        return std::nullopt;
    return image;
}

const char* const kReadExitStatuses =
    "Exit status: 0 done, 1 ended with a message (the pager was not read, or the file not "
    "saved), 2 usage error.";
const char* const kProgramExitStatuses =
    "Exit status: 0 done, 1 ended with a message (nothing written, or for a series the addresses "
    "not advanced or not saved), 2 usage error, 3 the pager holds a partly written codeplug "
    "(program it again), 4 programmed, but the pager did not confirm its restart (switch it off "
    "and on).";

} // namespace

int runRead(const QStringList& args) {
    CommandParser parser("read");
    parser.setApplicationDescription(QString("Read a pager's codeplug and save it as FILE (.dat), "
                                             "as Read Pager and Save do in the window.\n") +
                                     kReadExitStatuses);
    addPagerOptions(parser);
    parser.addOption({{"o", "output"}, "File to save the codeplug to.", "FILE"},
                     OptionRole::Required);
    PagerOptions options;
    options.command = "read";
    if (const auto status = parsePagerArgs(parser, args, 0, options))
        return *status;
    const QString output = parser.value("output");
    if (output.isEmpty() || isStdStream(output))
        return parser.usageError("-o takes a file name");
    PagerRun run(options);
    if (!run.startTrace())
        return Failed;
    PagerSession session = run.pagerSession();
    const PagerOutcome outcome = commands::readPager(run.editor, session);
    const bool traceWritten = run.finish(outcome.success);
    std::optional<SaveOutcome> saved;
    // Save as the window saves after its Read: the field that has the focus (edtFrequency, given
    // it by the redisplay) runs its rule first, so the pager's words are kept or repaired as the
    // window would keep or repair them.
    if (outcome.success && run.editor.commitPending(run.prompter))
        saved = saveDecided(run.session, output, options.yes, options.verbose, "read");
    const int status = saved && saved->status == SaveStatus::Saved && traceWritten ? Ok : Failed;
    if (options.json) {
        QJsonObject json = run.result(status, outcome);
        json.insert("file", status == Ok ? QJsonValue(QString::fromStdString(saved->path.string()))
                                         : QJsonValue());
        if (outcome.success)
            json.insert("addresses", addressesJson(run.editor.image()));
        printJson(json);
    } else if (status == Ok) {
        std::printf("%s\n", saved->path.c_str());
    }
    return status;
}

int runProgram(const QStringList& args) {
    CommandParser parser("program");
    parser.setApplicationDescription(
        QString("Program a pager with the codeplug FILE, as Load and Program Pager do in the "
                "window. With --increment/--decrement the next pager's addresses are written back "
                "into FILE itself (the old one kept as FILE.bak); --no keeps FILE as it is. "
                "Ctrl-C stops at the next byte.\n") +
        kProgramExitStatuses);
    addPagerOptions(parser);
    parser.addOption({"increment",
                      "After success, advance every enabled address by its step (0..8; one per "
                      "code A..F, or one for all) and write them back into FILE itself.",
                      "S[,S...]"});
    parser.addOption({"decrement", "As --increment, moving the addresses down.", "S[,S...]"});
    parser.addOption({"verify", "Read the written codeplug back before the pager restarts and "
                                "compare it with what was sent (a difference fails the run)."});
    addSeriesOptions(parser);
    parser.addPositionalArgument("FILE", "Codeplug file to program.");
    PagerOptions options;
    options.command = "program";
    if (const auto status = parsePagerArgs(parser, args, 1, options))
        return *status;
    if (isStdStream(parser.positionalArguments().first()))
        return parser.usageError(
            "FILE must be a file (a series writes the next addresses into it)");
    if (const auto status = checkSeriesOptions(parser))
        return *status;
    if (parser.isSet("increment") && parser.isSet("decrement"))
        return parser.usageError("give --increment or --decrement, not both");
    const bool advance = parser.isSet("increment") || parser.isSet("decrement");
    std::array<int, 6> steps{};
    if (advance) {
        const auto parsed =
            parseSteps(parser.value(parser.isSet("increment") ? "increment" : "decrement"));
        if (!parsed)
            return parser.usageError("steps are 0..8, at most six, comma-separated");
        steps = *parsed;
    }

    commands::ProgramFileRequest request;
    request.file = localPath(parser.positionalArguments().first());
    if (advance)
        request.series = commands::SeriesSettings{parser.isSet("decrement"), steps};
    request.answer = options.yes;
    request.verify = parser.isSet("verify");
    if (seriesRequested(parser)) {
        // One port or several: one thread and one session per port, the same run either way.
        if (parser.values("port").size() > 1 && parser.isSet("trace"))
            return parser.usageError("several --port take no --trace");
        std::vector<std::unique_ptr<PortBench>> benches;
        for (const QString& port : parser.values("port")) {
            const auto choice = choosePort(port);
            if (!choice)
                return parser.usageError("no such port " + port +
                                         "; run 'tarnholm-cli ports' to see the serial ports");
            PagerOptions one = options;
            one.port = *choice;
            auto bench = std::make_unique<PagerRunBench>(one);
            if (!bench->startTrace())
                return Failed;
            benches.push_back(std::move(bench));
        }
        return runProgramSeries(parser, request, benches, options.quiet, options.json);
    }
    if (parser.values("port").size() > 1)
        return parser.usageError("several --port need --series");
    // A run that writes the next addresses into FILE holds it against a second run doing the
    // same, which would program its pager with the same addresses.
    std::unique_ptr<commands::FileLock> fileLock;
    if (advance && options.yes != false) {
        std::string error;
        fileLock = commands::FileLock::acquire(request.file, error);
        if (!fileLock) {
            std::fprintf(stderr, "tarnholm-cli program: %s\n", error.c_str());
            return Failed;
        }
    }
    const std::optional<CodeplugImage> programmed =
        options.json ? peekFile(request.file.string()) : std::nullopt;
    PagerRun run(options);
    if (!run.startTrace())
        return Failed;
    PagerSession session = run.pagerSession();
    const commands::ProgramFileResult result =
        commands::programFile(run.editor, run.session.ctx, session, request);
    const bool traceWritten = run.finish(result.outcome.success);
    // An incomplete trace turns a success into "ended with a message"; a pager status stays.
    const int status = result.status == commands::CommandStatus::Ok && !traceWritten
                           ? Failed
                           : static_cast<int>(result.status);
    for (const std::string& note : result.notes)
        std::fprintf(stderr, "%s\n", note.c_str());
    if (options.json) {
        const PagerOutcome& outcome = result.outcome;
        QJsonObject json = run.result(status, outcome);
        json.insert("file", QString::fromStdString(request.file.string()));
        json.insert("pagerTouched", outcome.pagerTouched);
        json.insert("partlyWritten", outcome.partlyWritten);
        json.insert("resetConfirmed", outcome.resetConfirmed);
        if (programmed)
            json.insert("addresses", addressesJson(*programmed));
        QJsonArray notes;
        for (const std::string& note : result.notes)
            notes.append(QString::fromStdString(note));
        json.insert("notes", notes);
        json.insert("nextAddressesSaved",
                    result.writeBack &&
                        result.writeBack->status == commands::WriteBackStatus::Written);
        if (outcome.addressesAdvanced && outcome.nextAddresses) {
            QJsonObject next;
            for (int k = 0; k < kCodeCount; ++k)
                next.insert(
                    QString(QChar('A' + k)),
                    QJsonObject{{"address", QString::fromStdString(
                                                outcome.nextAddresses->texts[std::size_t(k)])},
                                {"enabled", outcome.nextAddresses->enabled[std::size_t(k)]}});
            json.insert("nextAddresses", next);
        }
        printJson(json);
        return status;
    }
    for (const std::string& line : result.addresses)
        std::printf("%s\n", line.c_str());
    return status;
}

int runOnPagerRead(CommandParser& parser, const QStringList& args, PagerReadJob& job) {
    addPagerOptions(parser);
    PagerOptions options;
    options.command = parser.commandName().section(' ', 1);
    options.troubleStatus = Trouble;
    if (const auto status =
            parsePagerArgs(parser, args, 1, options, [&] { return job.prepare(parser); }))
        return *status;
    PagerRun run(options);
    if (!run.startTrace())
        return Trouble;
    PagerSession session = run.pagerSession();
    const PagerOutcome outcome = commands::readPager(run.editor, session);
    const bool traceWritten = run.finish(outcome.success);
    // The codeplug as read would save it: the save's own steps (stamp, firmware version,
    // checksums, fill) on a copy, so that a file read from this pager agrees with it.
    std::optional<CodeplugImage> saved;
    if (outcome.success) {
        CodeplugImage image = run.session.image;
        EditorState state = run.session.state;
        FileBuffers buffers;
        prepareSave(image);
        if (writeCodeplugText(image, state, buffers, run.prompter).written)
            saved = image;
    }
    const int status = !saved || !traceWritten ? Trouble : job.judge(*saved, options.json);
    if (options.json) {
        QJsonObject json = run.result(status, outcome);
        job.addToJson(json, saved.has_value());
        printJson(json);
    }
    return status;
}

} // namespace tarnholm::cli
