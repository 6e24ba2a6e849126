// The window while it talks to a pager, and its start-up.
//
//   bench_window gaps [RUNS]
//       The real TFormUI on tarnholm-pagersim over a pseudo-terminal (line time emulated at 1200
//       baud): a 1 ms timer notes every turn of the event loop while a Read, a Program and a Read
//       of a silent pager run. Prints the longest gap between two turns of each, in ms.
//   bench_window startup window|bare
//       Starts TFormUI (or a bare QWidget window of the same size showing a line of text), and
//       exits at its first paint. Prints the time from main() to that paint; the whole process
//       (start-up, peak memory) is measured from outside.

#include "ui/TFormUI.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace tarnholm;
using Steady = std::chrono::steady_clock;

namespace {

const Steady::time_point g_start = Steady::now();

double msSince(Steady::time_point t) {
    return std::chrono::duration<double, std::milli>(Steady::now() - t).count();
}

// Notes the longest single event delivery and its type: tells a slow paint from a gap outside the
// event loop.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        const auto t = Steady::now();
        const QEvent::Type type = event->type();
        const bool result = QApplication::notify(receiver, event);
        const double ms = msSince(t);
        if (ms > longestEventMs) {
            longestEventMs = ms;
            longestEventType = int(type);
        }
        return result;
    }
    static inline double longestEventMs = 0;
    static inline int longestEventType = 0;
};

// Answers as a patient user would: Yes to questions, Cancel to Retry/Cancel, OK otherwise.
class BenchPrompter : public Prompter {
public:
    std::vector<MessageBox> boxes;
    Answer show(const MessageBox& box) override {
        boxes.push_back(box);
        switch (box.buttons) {
        case BoxButtons::YesNo:
            return Answer::Yes;
        case BoxButtons::RetryCancel:
            return Answer::Cancel;
        default:
            return Answer::Ok;
        }
    }
};

// Notes the longest time between two timeouts of a 1 ms timer, that is between two turns of the
// event loop that run timers.
class GapMeter : public QObject {
public:
    GapMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const auto now = Steady::now();
            if (m_last != Steady::time_point{}) {
                const double gap = std::chrono::duration<double, std::milli>(now - m_last).count();
                m_longest = std::max(m_longest, gap);
                m_over50 += gap > 50 ? 1 : 0;
            }
            m_last = now;
            ++m_turns;
        });
    }
    void start() {
        m_last = {};
        m_longest = 0;
        m_turns = 0;
        m_over50 = 0;
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    double longest() const { return m_longest; }
    long turns() const { return m_turns; }
    long over50() const { return m_over50; }

private:
    QTimer m_timer;
    Steady::time_point m_last{};
    double m_longest = 0;
    long m_turns = 0;
    long m_over50 = 0;
};

struct Simulator {
    QProcess process;
    bool start(const QString& link, const QStringList& extra) {
        process.setProgram(PAGERSIM_PATH);
        process.setArguments(QStringList{"--link", link, "--baud", "1200"} + extra);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(5000))
            return false;
        for (int i = 0; i < 100 && !std::filesystem::exists(link.toStdString()); ++i)
            QThread::msleep(50);
        return std::filesystem::exists(link.toStdString());
    }
    void stop() {
        process.terminate();
        if (!process.waitForFinished(3000))
            process.kill();
        process.waitForFinished(3000);
    }
};

int gaps(int runs) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    std::filesystem::create_directories(folder / "ports");
    const QString link = QString::fromStdString((folder / "ports" / "COM1").string());

    BenchPrompter prompter;
    TFormUIOptions options;
    options.settingsDir = folder;
    options.dialogDir = folder;
    options.prompter = &prompter;

    // Gaps in ms: the longest, and in brackets how many exceeded 50 ms. "idle" is the same timer
    // in the plain event loop for 3 s with nothing running: what the machine itself costs.
    std::printf(
        "run  idle_gap  read_ms  read_gap  program_ms  program_gap  silent_ms  silent_gap\n");
    for (int run = 1; run <= runs; ++run) {
        Simulator sim;
        if (!sim.start(link, {})) {
            std::fprintf(stderr, "bench_window: the simulated pager did not start\n");
            return 1;
        }
        TFormUI window(options);
        window.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        GapMeter meter;

        auto timed = [&](auto command, double& gap) {
            prompter.boxes.clear();
            TimedApplication::longestEventMs = 0;
            meter.start();
            const auto t = Steady::now();
            command();
            const double ms = msSince(t);
            meter.stop();
            gap = meter.longest();
            if (std::getenv("BENCH_WINDOW_EVENTS"))
                std::fprintf(stderr, "  longest event: type %d, %.1f ms\n",
                             TimedApplication::longestEventType, TimedApplication::longestEventMs);
            return ms;
        };
        double readGap = 0, programGap = 0, silentGap = 0, idleGap = 0;
        long readOver = 0, programOver = 0, silentOver = 0, idleOver = 0;
        timed(
            [] {
                QEventLoop loop;
                QTimer::singleShot(3000, &loop, &QEventLoop::quit);
                loop.exec();
            },
            idleGap);
        idleOver = meter.over50();
        const double readMs = timed([&] { window.readPager(false); }, readGap);
        readOver = meter.over50();
        const bool readOk =
            !prompter.boxes.empty() && prompter.boxes.back().text.find("Read") != std::string::npos;
        const double programMs = timed([&] { window.programPager(false); }, programGap);
        programOver = meter.over50();
        const bool programOk = !prompter.boxes.empty() &&
                               prompter.boxes.back().text.find("Programmed") != std::string::npos;
        sim.stop();

        // A pager that never answers: the version query waits out the port's time-out.
        Simulator silent;
        silent.start(link, {"--fault", "silence:version"});
        const double silentMs = timed([&] { window.readPager(false); }, silentGap);
        silentOver = meter.over50();
        silent.stop();

        std::printf(
            "%3d  %5.1f (%ld)  %7.0f  %5.1f (%ld)  %10.0f  %5.1f (%ld)  %9.0f  %5.1f (%ld)%s\n",
            run, idleGap, idleOver, readMs, readGap, readOver, programMs, programGap, programOver,
            silentMs, silentGap, silentOver,
            readOk && programOk ? "" : "  (a transfer did not succeed)");
        std::fflush(stdout);
    }
    return 0;
}

// Ends the process at the first paint of the watched window.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen) {
            m_seen = true;
            std::printf("first paint after %.1f ms\n", msSince(g_start));
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_seen = false;
};

int startup(const std::string& which) {
    FirstPaint watch;
    QTemporaryDir dir;
    BenchPrompter prompter;
    if (which == "window") {
        TFormUIOptions options;
        options.settingsDir = dir.path().toStdString();
        options.dialogDir = dir.path().toStdString();
        options.prompter = &prompter;
        TFormUI window(options);
        window.installEventFilter(&watch);
        window.show();
        return QApplication::exec();
    }
    // The baseline: a plain window of the same size with a line of text in it, so that fonts are
    // loaded and text is drawn as in the real one.
    QWidget window;
    window.setWindowTitle(applicationTitle());
    window.setFixedSize(791, 581);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel("POCSAG Address Option", &window));
    window.installEventFilter(&watch);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    // The window programs a simulated pager here: the stand-in patch images, never patch files.
    ::setenv("TARNHOLMP_TEST_PATCHES", "1", 1);
    TimedApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "gaps")
        return gaps(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
    if (mode == "startup" && argc > 2)
        return startup(argv[2]);
    std::fprintf(stderr, "usage: bench_window gaps [RUNS] | startup window|bare\n");
    return 2;
}
