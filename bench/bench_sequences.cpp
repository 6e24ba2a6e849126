// Runs Read Pager and Program Pager through tarnholm-cli against tarnholm-pagersim emulating a
// 1200 baud line, and compares each run's time with its protocol floor.
//
// The floor of a run is what the protocol itself costs on a 1200 baud line with an ideal pager
// that answers the moment a command has arrived: every pause the programmer must make (10/25/50
// ms after each sent byte, 10 or 500 ms after a command, 100 ms between steps, 1.6 s after the
// reset) and 8.33 ms of line time per byte in either direction, where the two overlap as they do
// on a real line (a sent byte travels during the pause that follows it). It is computed by
// replaying the programmer's --trace of the same run event by event; the measured time is the
// trace's "end" line. The simulated pager emulates the line in both directions (--baud 1200).
//
// Each run also reports the programmer's processor use: user + system time of the tarnholm-cli
// process divided by its wall time.
//
// Usage: bench_sequences [RUNS]   (default 3 runs of each)
// TARNHOLM_BENCH_CLI and TARNHOLM_BENCH_PAGERSIM name other builds of the two programs (to compare
// a change with the build before it).

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr double kByteMs = 10.0 * 1000.0 / 1200.0; // start + 8 data + stop bits at 1200 baud

struct TraceFigures {
    double measuredMs = 0;
    double pausesMs = 0;
    double floorMs = 0;
    int sent = 0;
    int received = 0;
    double cpuShare = 0; // (user + system) / wall of the tarnholm-cli process
};

QString programPath(const char* variable, const char* built) {
    const char* chosen = std::getenv(variable);
    return QString::fromLocal8Bit(chosen && *chosen ? chosen : built);
}

double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

bool readTrace(const QString& path, TraceFigures& f) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Replay: t is the programmer's time; txFree when its line is free again; commandEnd when
    // the last byte sent has reached the pager; rxFree when the pager's line is free again.
    double t = 0, txFree = 0, commandEnd = 0, rxFree = 0;
    bool ended = false;
    while (!file.atEnd()) {
        const QList<QByteArray> parts = file.readLine().simplified().split(' ');
        if (parts.size() < 2)
            continue;
        if (parts[1] == ">") {
            ++f.sent;
            txFree = std::max(t, txFree) + kByteMs;
            commandEnd = txFree;
        } else if (parts[1] == "<") {
            ++f.received;
            rxFree = std::max(rxFree, commandEnd) + kByteMs;
            t = std::max(t, rxFree);
        } else if (parts[1] == "pause" && parts.size() > 2) {
            f.pausesMs += parts[2].toDouble();
            t += parts[2].toDouble();
        } else if (parts[1] == "end") {
            f.measuredMs = parts[0].toDouble();
            ended = true;
        }
    }
    f.floorMs = t;
    return ended;
}

// Runs the programmer; cpuShare gets its (user + system) / wall. The simulator is a child too but
// still running, so only the finished programmer adds to the children's times.
bool runCli(const QStringList& args, double* cpuShare = nullptr) {
    QProcess p;
    const double cpuBefore = childCpuSeconds();
    const auto wallBefore = std::chrono::steady_clock::now();
    p.start(programPath("TARNHOLM_BENCH_CLI", TARNHOLM_CLI), args);
    p.waitForFinished(120000);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    if (cpuShare)
        *cpuShare = (childCpuSeconds() - cpuBefore) / wall.count();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "tarnholm-cli %s failed:\n%s\n", qPrintable(args.join(' ')),
                     p.readAllStandardError().constData());
        return false;
    }
    return true;
}

void print(const char* name, const std::vector<TraceFigures>& runs) {
    for (const TraceFigures& f : runs)
        std::printf("%-8s measured %9.1f ms  floor %9.1f ms  (pauses %8.1f ms, %4d bytes "
                    "received, %4d sent)  measured/floor %.4f\n",
                    name, f.measuredMs, f.floorMs, f.pausesMs, f.received, f.sent,
                    f.measuredMs / f.floorMs);
    std::vector<double> ratios;
    for (const TraceFigures& f : runs)
        ratios.push_back(f.measuredMs / f.floorMs);
    std::sort(ratios.begin(), ratios.end());
    std::vector<double> cpu;
    for (const TraceFigures& f : runs)
        cpu.push_back(f.cpuShare);
    std::sort(cpu.begin(), cpu.end());
    std::printf("%-8s median measured/floor %.4f over %zu runs; processor use of the programmer "
                "(user+sys)/wall median %.3f (range %.3f-%.3f)\n\n",
                name, ratios[ratios.size() / 2], ratios.size(), cpu[cpu.size() / 2], cpu.front(),
                cpu.back());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QTemporaryDir dir;
    const QString link = dir.filePath("pager");

    QProcess sim;
    sim.setProgram(programPath("TARNHOLM_BENCH_PAGERSIM", PAGERSIM_PATH));
    sim.setArguments({"--link", link, "--baud", "1200", "--serial", "QKAPAAB123", "--firmware",
                      "TPS-PAGER  010206"});
    sim.start();
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "tarnholm-pagersim did not start\n");
        return 1;
    }

    std::vector<TraceFigures> reads, programs;
    const QString file = dir.filePath("bench.dat");
    for (int i = 0; i < runs; ++i) {
        const QString readTracePath = dir.filePath(QString("read%1.trace").arg(i));
        const QString programTracePath = dir.filePath(QString("program%1.trace").arg(i));
        TraceFigures r, p;
        if (!runCli({"read", "--port", link, "-o", file, "--yes", "--trace", readTracePath},
                    &r.cpuShare) ||
            !runCli(
                {"program", "--test-patches", "--port", link, file, "--trace", programTracePath},
                &p.cpuShare))
            return 1;
        if (!readTrace(readTracePath, r) || !readTrace(programTracePath, p)) {
            std::fprintf(stderr, "incomplete trace\n");
            return 1;
        }
        reads.push_back(r);
        programs.push_back(p);
    }
    sim.terminate();
    sim.waitForFinished(5000);

    print("read", reads);
    print("program", programs);
    return 0;
}
