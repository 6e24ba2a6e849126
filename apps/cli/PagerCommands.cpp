// The pager commands: read and program, over a real serial port (or a pseudo-terminal such as the
// simulated pager's).

#include "CliFiles.h"
#include "Commands.h"
#include "SeriesCommand.h"

#include "commands/CodeplugFiles.h"
#include "commands/PagerCommands.h"
#include "commands/ProgramFile.h"
#include "editor/EditorModel.h"
#include "link/PortNames.h"
#include "link/RealClock.h"
#include "link/TSerial.h"
#include "link/Trace.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace tarnholm::cli {

namespace {

// Ctrl-C and SIGTERM ask the running operation to stop at its next byte; a second one ends the
// program at once (the handler gives the signal back to the system).
StopToken g_stop;

extern "C" void onStopSignal(int signal) {
    g_stop.request();
    std::signal(signal, SIG_DFL);
}

void stopOnSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

// A progress bar on stderr, drawn only when stderr is a terminal.
class TerminalProgress : public Progress {
public:
    TerminalProgress() : m_tty(isatty(STDERR_FILENO)) {}
    ~TerminalProgress() override { finish(); }
    void setValue(int percent) override {
        if (!m_tty || percent == m_last)
            return;
        m_last = percent;
        const int filled = std::clamp(percent, 0, 100) * 40 / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(std::size_t(filled), '#').c_str(),
                     std::string(std::size_t(40 - filled), '.').c_str(), percent);
        std::fflush(stderr);
        m_drawn = true;
    }
    // Ends the bar's line so that boxes start on a line of their own.
    void finish() {
        if (m_drawn)
            std::fputs("\n", stderr);
        m_drawn = false;
        m_last = -1;
    }

private:
    bool m_tty;
    bool m_drawn = false;
    int m_last = -1;
};

// Ends the progress bar's line before each box.
class BarAwarePrompter : public Prompter {
public:
    BarAwarePrompter(Prompter& inner, TerminalProgress& bar) : m_inner(inner), m_bar(bar) {}
    Answer show(const MessageBox& box) override {
        m_bar.finish();
        return m_inner.show(box);
    }

private:
    Prompter& m_inner;
    TerminalProgress& m_bar;
};

struct PortChoice {
    std::string device;
    std::string displayName;
};

// PORT is a device path, or COMn: port n as the window's port menu opens it (ports/COMn beside
// the program, else the platform's device of port n).
std::optional<PortChoice> choosePort(const QString& port) {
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

// Everything one pager operation needs: the program's state, the port, the clock, the trace.
struct PagerRun {
    PagerRun(std::optional<bool> yes, int retries, const PortChoice& port)
        : session(yes, retries), prompter(session.prompter, bar),
          serial(port.device, port.displayName, prompter),
          editor(session.image, session.state, prompter) {
        editor.refreshPage(0);
        stopOnSignals();
        serial.setStopToken(&g_stop);
        serial.setClock(&clock);
        clock.setStopToken(&g_stop);
        link.stop = &g_stop;
    }

    bool startTrace(const QString& path) {
        if (path.isEmpty())
            return true;
        if (!trace.open(path.toStdString())) {
            std::fprintf(stderr, "tarnholm-cli: cannot create the trace file %s\n",
                         qPrintable(path));
            return false;
        }
        tracingPort = std::make_unique<TracingPort>(serial, trace);
        tracingClock = std::make_unique<TracingClock>(clock, trace);
        return true;
    }

    PagerSession pagerSession() {
        BytePort& port = tracingPort ? static_cast<BytePort&>(*tracingPort) : serial;
        Clock& c = tracingClock ? static_cast<Clock&>(*tracingClock) : clock;
        return PagerSession{port,     c,   link,
                            prompter, bar, [this] { return reopenForOperation(serial); }};
    }

    CliSession session;
    TerminalProgress bar;
    BarAwarePrompter prompter;
    TSerial serial;
    RealClock clock;
    PagerLink link;
    EditorModel editor;
    TraceLog trace;
    std::unique_ptr<TracingPort> tracingPort;
    std::unique_ptr<TracingClock> tracingClock;
};

// One port of a series on several ports.
class PagerRunBench : public PortBench {
public:
    PagerRunBench(std::optional<bool> yes, int retries, const PortChoice& port)
        : m_run(yes, retries, port), m_name(port.displayName) {}
    std::string name() const override { return m_name; }
    EditorModel& editor() override { return m_run.editor; }
    FileContext& files() override { return m_run.session.ctx; }
    Prompter& prompter() override { return m_run.session.prompter; }
    PagerSession session(Prompter& prompter, Progress& progress) override {
        return PagerSession{m_run.serial, m_run.clock,
                            m_run.link,   prompter,
                            progress,     [this] { return reopenForOperation(m_run.serial); }};
    }

private:
    PagerRun m_run;
    std::string m_name;
};

void addPagerOptions(QCommandLineParser& parser) {
    parser.addHelpOption();
    parser.addOption({"port", "Serial port: a device path or COMn.", "PORT"});
    parser.addOption(
        {"trace", "Write every byte both ways and every pause, time-stamped, to T.", "T"});
    parser.addOption({"retries",
                      "Answer the protocol-error box with Retry N times before Cancel (default "
                      "0).",
                      "N", "0"});
    parser.addOption({"yes", "Answer every question Yes (e.g. replace an existing file)."});
    parser.addOption({"no", "Answer every question No."});
    parser.addOption({{"v", "verbose"}, "Also print the port's notes (e.g. no modem lines)."});
}

// The port's notes, with -v only: a pseudo-terminal has no modem lines, which is expected.
void printNotes(const QCommandLineParser& parser, const TSerial& serial) {
    if (parser.isSet("verbose") && !serial.lastWarning().empty())
        std::fprintf(stderr, "tarnholm-cli: note: %s\n", serial.lastWarning().c_str());
}

// Common parsing; returns an exit status when the command ends here.
std::optional<int> parsePagerArgs(QCommandLineParser& parser, const QString& command,
                                  const QStringList& args, int positionals) {
    if (!parser.parse(QStringList{"tarnholm-cli " + command} + args)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return Usage;
    }
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Ok;
    }
    bool retriesOk = false;
    const int retries = parser.value("retries").toInt(&retriesOk);
    if (!parser.isSet("port") || parser.positionalArguments().size() != positionals || !retriesOk ||
        retries < 0 || (parser.isSet("yes") && parser.isSet("no"))) {
        std::fprintf(stderr, "tarnholm-cli %s: see --help for the arguments\n",
                     qPrintable(command));
        return Usage;
    }
    if (!choosePort(parser.value("port"))) {
        std::fprintf(stderr, "tarnholm-cli %s: no such port %s\n", qPrintable(command),
                     qPrintable(parser.value("port")));
        return Usage;
    }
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

} // namespace

int runRead(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Read a pager's codeplug and save it as FILE (.dat), as Read "
                                     "Pager and Save do in the window.");
    addPagerOptions(parser);
    parser.addOption({{"o", "output"}, "File to save the codeplug to.", "FILE"});
    if (const auto status = parsePagerArgs(parser, "read", args, 0))
        return *status;
    if (!parser.isSet("output")) {
        std::fputs("tarnholm-cli read: -o FILE is required\n", stderr);
        return Usage;
    }
    PagerRun run(yesNo(parser), parser.value("retries").toInt(), *choosePort(parser.value("port")));
    if (!run.startTrace(parser.value("trace")))
        return Failed;
    PagerSession session = run.pagerSession();
    const PagerOutcome outcome = commands::readPager(run.editor, session);
    run.bar.finish();
    printNotes(parser, run.serial);
    if (!outcome.success)
        return Failed;
    const SaveOutcome saved = run.session.save(parser.value("output"));
    if (saved.status != SaveStatus::Saved)
        return Failed;
    std::printf("%s\n", saved.path.c_str());
    return Ok;
}

int runProgram(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Program a pager with the codeplug FILE, as Load and Program Pager do in the window.\n"
        "With --increment/--decrement the next pager's addresses are written back into FILE\n"
        "itself (the old one kept as FILE.bak); --no keeps FILE as it is.\n"
        "Ctrl-C stops at the next byte. Exit status: 0 programmed, 1 ended with a message\n"
        "(nothing written, or the addresses not advanced or not saved), 2 usage error,\n"
        "3 the pager holds a partly written codeplug (program it again),\n"
        "4 programmed, but the pager did not confirm its restart (switch it off and on).");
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
    if (const auto status = parsePagerArgs(parser, "program", args, 1))
        return *status;
    if (const auto status = checkSeriesOptions(parser))
        return *status;
    if (parser.isSet("increment") && parser.isSet("decrement")) {
        std::fputs("tarnholm-cli program: give --increment or --decrement, not both\n", stderr);
        return Usage;
    }
    const bool advance = parser.isSet("increment") || parser.isSet("decrement");
    std::array<int, 6> steps{};
    if (advance) {
        const auto parsed =
            parseSteps(parser.value(parser.isSet("increment") ? "increment" : "decrement"));
        if (!parsed) {
            std::fputs("tarnholm-cli program: steps are 0..8, at most six, comma-separated\n",
                       stderr);
            return Usage;
        }
        steps = *parsed;
    }

    commands::ProgramFileRequest request;
    request.file = parser.positionalArguments().first().toStdString();
    if (advance)
        request.series = commands::SeriesSettings{parser.isSet("decrement"), steps};
    request.answer = yesNo(parser);
    request.verify = parser.isSet("verify");
    if (parser.values("port").size() > 1) {
        // Several ports: a series only, one thread and one session per port.
        if (!seriesRequested(parser) || parser.isSet("trace")) {
            std::fputs("tarnholm-cli program: several --port need --series (and no --trace)\n",
                       stderr);
            return Usage;
        }
        std::vector<std::unique_ptr<PortBench>> benches;
        for (const QString& port : parser.values("port")) {
            const auto choice = choosePort(port);
            if (!choice) {
                std::fprintf(stderr, "tarnholm-cli program: no such port %s\n", qPrintable(port));
                return Usage;
            }
            benches.push_back(std::make_unique<PagerRunBench>(
                yesNo(parser), parser.value("retries").toInt(), *choice));
        }
        return runProgramSeriesOnPorts(parser, request, benches);
    }
    PagerRun run(yesNo(parser), parser.value("retries").toInt(), *choosePort(parser.value("port")));
    if (!run.startTrace(parser.value("trace")))
        return Failed;
    PagerSession session = run.pagerSession();
    if (seriesRequested(parser))
        return runProgramSeries(parser, run.editor, run.session.ctx, session, request,
                                choosePort(parser.value("port"))->displayName,
                                [&] { run.bar.finish(); });
    const commands::ProgramFileResult result =
        commands::programFile(run.editor, run.session.ctx, session, request);
    run.bar.finish();
    printNotes(parser, run.serial);
    for (const std::string& note : result.notes)
        std::fprintf(stderr, "%s\n", note.c_str());
    for (const std::string& line : result.addresses)
        std::printf("%s\n", line.c_str());
    return static_cast<int>(result.status);
}

} // namespace tarnholm::cli
