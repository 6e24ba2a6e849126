// The series' safety as a user meets it, in real time over pseudo-terminals against
// tarnholm-pagersim: a second run on a locked file or log is refused and told who holds it;
// SIGHUP or Ctrl-C while a pager is being written waits for the codeplug (twice stops at once,
// and that pager programs again); a series killed and resumed lists the unit it cannot account
// for and never hands its addresses out again; a read right after a stopped read works; one port
// and two ports print the same lines.

#include "commands/FileLock.h"

#include "../common/ScratchFolder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using tarnholm::commands::FileLock;

namespace {

// One scratch folder per test.
struct ScratchDir : ScratchFolder {
    ScratchDir() : ScratchFolder("tarnholm-safety") {}
};

struct CliResult {
    int exitCode = -1;
    QString err;
    QString out;
};

CliResult runCli(const QStringList& args, const QByteArray& input = {}) {
    QProcess p;
    p.start(TARNHOLM_CLI, QStringList{"--test-patches"} + args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(180000))
        p.kill();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError()),
            QString::fromUtf8(p.readAllStandardOutput())};
}

// A running tarnholm-cli that the test interrupts once its progress reaches a given line.
class Interrupted {
public:
    explicit Interrupted(const QStringList& args) {
        m_p.setReadChannel(QProcess::StandardError); // the progress lines come there
        m_p.start(TARNHOLM_CLI, QStringList{"--test-patches"} + args);
        m_p.closeWriteChannel();
    }
    // Waits until stderr holds text (false after the time-out or when the program ended).
    bool waitFor(const QString& text, int ms = 60000) {
        while (!m_err.contains(text)) {
            if (!m_p.waitForReadyRead(ms))
                return false;
            m_err += QString::fromUtf8(m_p.readAllStandardError());
            m_out += QString::fromUtf8(m_p.readAllStandardOutput());
        }
        return true;
    }
    void signal(int sig) { ::kill(pid_t(m_p.processId()), sig); }
    CliResult finish() {
        if (!m_p.waitForFinished(120000))
            m_p.kill();
        m_p.waitForFinished(5000);
        m_err += QString::fromUtf8(m_p.readAllStandardError());
        m_out += QString::fromUtf8(m_p.readAllStandardOutput());
        return {m_p.exitStatus() == QProcess::NormalExit ? m_p.exitCode() : -1, m_err, m_out};
    }

private:
    QProcess m_p;
    QString m_err;
    QString m_out;
};

class Pager {
public:
    explicit Pager(const QString& link, const QStringList& more = {}) {
        m_sim.start(PAGERSIM_PATH, QStringList{"--link", link} + more);
        if (m_sim.waitForStarted(5000))
            while (!m_sim.canReadLine() && m_sim.waitForReadyRead(10000)) {
            }
        started = !m_sim.readLine().trimmed().isEmpty();
    }
    ~Pager() { stop(); }
    void stop() {
        if (m_sim.state() == QProcess::NotRunning)
            return;
        m_sim.terminate();
        m_sim.waitForFinished(5000);
    }
    bool started = false;

private:
    QProcess m_sim;
};

// Polls a file until it holds text (false after the time-out).
bool waitForFileText(const QString& path, const QString& text, int ms = 60000) {
    for (int waited = 0; waited < ms; waited += 50) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly) && QString::fromUtf8(f.readAll()).contains(text))
            return true;
        ::usleep(50 * 1000);
    }
    return false;
}

QStringList logLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Field 7 (code A) of each log line with the given result.
QStringList codeAOf(const QStringList& lines, const QString& result) {
    QStringList out;
    for (const QString& line : lines) {
        const QStringList f = line.split(',');
        if (f.size() >= 15 && f[13] == result)
            out << f[6];
    }
    return out;
}

} // namespace

// The file and the log are each held for a whole run: a second series on either, and a single
// programming run that would write the next addresses into the file, are refused at once.
TEST(CliSeriesSafety, ALockedFileOrLogIsRefusedNamingItsHolder) {
    ScratchDir dir;
    ASSERT_EQ(runCli({"new", dir / "series.dat"}).exitCode, 0);
    const std::string pid = std::to_string(::getpid());
    struct Case {
        const char* held;
        QStringList args;
    };
    const std::vector<Case> cases = {
        {"series.dat",
         {"program", "--port", dir / "none", "--series", "2", "--log", dir / "l.csv",
          dir / "series.dat"}},
        {"l.csv",
         {"program", "--port", dir / "none", "--series", "2", "--log", dir / "l.csv",
          dir / "series.dat"}},
        {"series.dat", {"program", "--port", dir / "none", "--increment", "1", dir / "series.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        const std::string held = (dir / c.held).toStdString();
        std::string error;
        const auto lock = FileLock::acquire(held, error);
        ASSERT_TRUE(lock) << error;
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QString::fromStdString(
            held + " is in use by another programming run (process " + pid + ")")))
            << r.err.toStdString();
    }
}

// SIGHUP (the terminal closed) during the data block: the run says it waits, writes the whole
// codeplug and ends as programmed. Ctrl-C twice stops at once: the pager is partly written
// (exit 3), and the next run programs it again.
TEST(CliSeriesSafety, AStopWhileWritingWaitsForTheCodeplugUnlessAskedTwice) {
    ScratchDir dir;
    ASSERT_EQ(runCli({"new", dir / "job.dat"}).exitCode, 0);
    Pager pager(dir / "pager");
    ASSERT_TRUE(pager.started);
    {
        Interrupted run({"program", "--port", dir / "pager", dir / "job.dat"});
        ASSERT_TRUE(run.waitFor("program: 50%"));
        run.signal(SIGHUP);
        const CliResult r = run.finish();
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("the pager is being written; it stops once the whole codeplug "
                                   "is in."))
            << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Codeplug  Programmed  Successfully!"));
    }
    {
        Interrupted run({"program", "--port", dir / "pager", dir / "job.dat"});
        ASSERT_TRUE(run.waitFor("program: 40%"));
        run.signal(SIGINT);
        ASSERT_TRUE(run.waitFor("Press Ctrl-C again")); // two at once would arrive as one
        run.signal(SIGINT);
        const CliResult r = run.finish();
        EXPECT_EQ(r.exitCode, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("stopping at once; the pager will hold a partly written "
                                   "codeplug."));
        EXPECT_TRUE(r.err.contains(
            "The pager now holds a partly written codeplug. Program it again before using it."));
    }
    const CliResult again = runCli({"program", "--port", dir / "pager", dir / "job.dat"});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
}

// A series killed while its first pager is being written (after its reservation): the resume
// lists that unit, does not count it twice, and gives the next pagers the next addresses. A read
// started right after a stopped read works (the rest of the old answer is not taken for the new
// one).
TEST(CliSeriesSafety, AKilledSeriesResumesWithoutRepeatingAnAddress) {
    ScratchDir dir;
    ASSERT_EQ(runCli({"new", dir / "series.dat"}).exitCode, 0);
    Pager pager(dir / "pager", {"--baud", "1200"});
    ASSERT_TRUE(pager.started);
    const QString log = dir / "series.csv";
    const QStringList series = {"program", "--port", dir / "pager", "--series", "2",
                                "--log",   log,      "--increment", "2",        dir / "series.dat"};
    {
        Interrupted run(series);
        ASSERT_TRUE(waitForFileText(log, ",reserved,"));
        ::usleep(500 * 1000); // block 0 is going out
        run.signal(SIGKILL);
        run.finish();
    }
    EXPECT_EQ(codeAOf(logLines(log), "reserved"), QStringList{"1234560"});
    const CliResult resumed = runCli(series + QStringList{"--resume"}, "\n\n");
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    EXPECT_TRUE(resumed.err.contains("Resuming: 1 of 2 pagers in the log."));
    EXPECT_TRUE(resumed.err.contains("has no result: that pager may hold these addresses"));
    const QStringList lines = logLines(log);
    EXPECT_EQ(codeAOf(lines, "programmed"), QStringList{"1234562"});
    const QStringList reserved = codeAOf(lines, "reserved");
    EXPECT_EQ(QSet<QString>(reserved.begin(), reserved.end()).size(), reserved.size());

    Interrupted read({"read", "--port", dir / "pager", "-o", dir / "read.dat"});
    ASSERT_TRUE(read.waitFor("read: 30%"));
    read.signal(SIGINT);
    EXPECT_EQ(read.finish().exitCode, 1);
    const CliResult next = runCli({"read", "--port", dir / "pager", "-o", dir / "read2.dat"});
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
}

// One port and two ports: the same prompt, the same unit lines and summary; -q prints no port
// headers for boxes it does not print.
TEST(CliSeriesSafety, OnePortAndTwoPortsSpeakAlike) {
    ScratchDir dir;
    Pager one(dir / "p1");
    Pager two(dir / "p2");
    ASSERT_TRUE(one.started && two.started);
    for (const int ports : {1, 2}) {
        SCOPED_TRACE(ports);
        const QString file = dir / ("series" + std::to_string(ports) + ".dat");
        ASSERT_EQ(runCli({"new", file}).exitCode, 0);
        QStringList args = {"program", "--port", dir / "p1"};
        if (ports == 2)
            args << "--port" << dir / "p2";
        args << "--series"
             << "2"
             << "--log" << dir / ("l" + std::to_string(ports) + ".csv") << "-q" << file;
        const CliResult r = runCli(args, "\n\n\n\n");
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList out = r.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(out.size(), 2) << r.out.toStdString();
        for (const QString& line : out)
            EXPECT_TRUE(
                QRegularExpression(" unit [12]: programmed, serial [0-9A-Z]+, A 12345[0-9]{2} "
                                   "B 12345[0-9]{2} F 12345[0-9]{2}$")
                    .match(line)
                    .hasMatch())
                << line.toStdString();
        EXPECT_TRUE(r.err.contains("Series: 2 of 2 pagers programmed (2 now, 0 failed units)."));
        EXPECT_FALSE(r.err.contains("p1:\n")) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains("Codeplug  Programmed"));

        // --json: the same run as one object, a unit for each result.
        args.removeAll("-q");
        args << "--json";
        args.replace(args.indexOf("2"), "3");
        const CliResult j = runCli(args + QStringList{"--resume"}, "\n\n");
        const QJsonObject o = QJsonDocument::fromJson(j.out.toUtf8()).object();
        EXPECT_EQ(j.exitCode, 0) << j.err.toStdString();
        EXPECT_EQ(o["result"].toString(), "ok");
        EXPECT_TRUE(o["complete"].toBool());
        EXPECT_EQ(o["programmed"].toInt(), 3);
        EXPECT_EQ(o["programmedNow"].toInt(), 1); // two were in the log already
        const QJsonArray units = o["units"].toArray();
        ASSERT_EQ(units.size(), 1);
        EXPECT_EQ(units[0].toObject()["result"].toString(), "programmed");
        EXPECT_EQ(units[0].toObject()["addresses"].toObject()["A"].toString().size(), 7);
    }
}
