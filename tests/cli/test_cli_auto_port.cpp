// --port auto and ports --probe against tarnholm-pagersim and bare pseudo-terminals, in real time.
// The ports are ports/COMn links beside a copy of tarnholm-cli (the system lists no
// pseudo-terminal); whatever serial ports this machine has are asked as well, and have no pager.

#include "../common/PagersimProcess.h"
#include "CliRunner.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace {

struct Pagersim : PagersimProcess {
    explicit Pagersim(const QStringList& args = {}) : PagersimProcess(PAGERSIM_PATH, args) {}
};

// A pseudo-terminal with nothing behind it: the test keeps the master side open and never answers.
class BarePty {
public:
    BarePty() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master >= 0 && ::grantpt(m_master) == 0 && ::unlockpt(m_master) == 0)
            device = QString::fromLocal8Bit(::ptsname(m_master));
    }
    ~BarePty() {
        if (m_master >= 0)
            ::close(m_master);
    }
    BarePty(const BarePty&) = delete;
    BarePty& operator=(const BarePty&) = delete;

    QString device;

private:
    int m_master = -1;
};

// A copy of tarnholm-cli with a ports folder beside it, as an installed bench has it.
struct Bench {
    QTemporaryDir dir;
    QString cli;

    Bench() {
        cli = dir.filePath("tarnholm-cli");
        EXPECT_TRUE(QFile::copy(TARNHOLM_CLI, cli));
        EXPECT_TRUE(QDir(dir.path()).mkdir("ports"));
    }
    QString port(int n) const { return dir.filePath(QString("ports/COM%1").arg(n)); }
    void plug(int n, const QString& device) const {
        ASSERT_FALSE(device.isEmpty());
        ASSERT_TRUE(QFile::link(device, port(n)));
    }
    CliRun run(const QStringList& args) const { return runProgram(cli, args); }
    QString path(const QString& name) const { return dir.filePath(name); }
};

QByteArray fileText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QJsonObject probeEntry(const QJsonArray& probe, const QString& name) {
    for (const QJsonValue& v : probe)
        if (v.toObject()["name"].toString() == name)
            return v.toObject();
    return {};
}

} // namespace

// Three ports, a pager on one of them (reachable under two names): found, named and used.
TEST(CliAutoPort, ThePagerOnOneOfThreePortsIsFoundAndUsed) {
    Bench bench;
    BarePty first, third;
    Pagersim sim({"--firmware", "TPS-PAGER  010206"});
    bench.plug(1, first.device);
    bench.plug(2, sim.device);
    bench.plug(3, third.device);
    bench.plug(4, sim.device); // a second name of COM2's device: asked once, under COM2

    const CliRun probe = bench.run({"ports", "--probe"});
    EXPECT_EQ(probe.exitCode, 0) << probe.err.constData();
    const QString com2 = "  COM2 (" + bench.port(2) + "): pager TPS-PAGER  010206\n";
    EXPECT_TRUE(probe.out.contains(com2.toUtf8())) << probe.out.constData();
    EXPECT_TRUE(probe.out.contains(("  COM1 (" + bench.port(1) + "): no answer\n").toUtf8()));
    EXPECT_TRUE(probe.out.contains(("  COM3 (" + bench.port(3) + "): no answer\n").toUtf8()));
    EXPECT_FALSE(probe.out.contains("COM4"));
    EXPECT_TRUE(probe.out.endsWith("--port auto takes COM2.\n"));

    const QJsonObject json =
        QJsonDocument::fromJson(bench.run({"ports", "--probe", "--json"}).out).object();
    EXPECT_EQ(json["pager"].toString(), "COM2");
    EXPECT_EQ(probeEntry(json["probe"].toArray(), "COM2")["state"].toString(), "answered");
    EXPECT_EQ(probeEntry(json["probe"].toArray(), "COM1")["state"].toString(), "silent");

    const QString file = bench.path("read.dat");
    const CliRun read = bench.run({"read", "--port", "auto", "-o", file});
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    EXPECT_TRUE(read.err.startsWith(("tarnholm-cli read: --port auto: the pager answers on COM2 (" +
                                     bench.port(2) + ") (pager TPS-PAGER  010206)\n")
                                        .toUtf8()))
        << read.err.constData();
    EXPECT_TRUE(QFile::exists(file));

    const CliRun compare = bench.run({"compare", "--port", "auto", file, "--json", "-q"});
    EXPECT_EQ(compare.exitCode, 0) << compare.err.constData();
    const QJsonObject result = QJsonDocument::fromJson(compare.out).object();
    EXPECT_EQ(result["port"].toString(), "COM2");
    EXPECT_EQ(result["device"].toString(), bench.port(2));
}

// Pagers on two of three ports: both named, and no command goes on with either.
TEST(CliAutoPort, PagersOnTwoPortsAreNamedAndRefused) {
    Bench bench;
    const QString traceA = bench.path("a.trace"), traceB = bench.path("b.trace");
    Pagersim a({"--trace", traceA});
    BarePty middle;
    Pagersim b({"--trace", traceB});
    bench.plug(1, a.device);
    bench.plug(2, middle.device);
    bench.plug(3, b.device);
    const QString file = bench.path("default.dat");
    ASSERT_EQ(runCli({"new", file}).exitCode, 0);

    struct Case {
        QStringList args;
        int exit;
    };
    const std::vector<Case> cases = {
        {{"read", "--port", "auto", "-o", bench.path("x")}, 1},
        {{"program", "--port", "auto", file, "--test-patches"}, 1},
        {{"compare", "--port", "auto", file}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = bench.run(c.args);
        EXPECT_EQ(r.exitCode, c.exit) << r.err.constData();
        EXPECT_TRUE(r.err.contains(": --port auto: pagers answer on 2 ports; give the one to use "
                                   "with --port:\n"))
            << r.err.constData();
        EXPECT_TRUE(r.err.contains(("  COM1 (" + bench.port(1) + "): pager ").toUtf8()));
        EXPECT_TRUE(r.err.contains(("  COM3 (" + bench.port(3) + "): pager ").toUtf8()));
        EXPECT_FALSE(r.err.contains("COM2 ("));
        EXPECT_EQ(r.out, "");
    }
    EXPECT_FALSE(QFile::exists(bench.path("x.dat")));

    const CliRun json = bench.run({"read", "--port", "auto", "-o", bench.path("x"), "--json"});
    EXPECT_EQ(json.exitCode, 1);
    const QJsonObject o = QJsonDocument::fromJson(json.out).object();
    EXPECT_EQ(o["result"].toString(), "severalPagers");
    EXPECT_EQ(o["status"].toInt(), 1);
    EXPECT_EQ(probeEntry(o["probe"].toArray(), "COM3")["state"].toString(), "answered");

    const CliRun probe = bench.run({"ports", "--probe"});
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_TRUE(probe.out.endsWith("Pagers answer on 2 ports: --port auto takes none of them.\n"))
        << probe.out.constData();

    // The pagers were asked for their version and nothing else: no read, no write.
    ASSERT_TRUE(a.stop());
    ASSERT_TRUE(b.stop());
    for (const QString& trace : {traceA, traceB}) {
        const QByteArray lines = fileText(trace);
        EXPECT_TRUE(lines.contains(" > 53\n")) << trace.toStdString();
        EXPECT_FALSE(lines.contains(" > 72\n"));
        EXPECT_FALSE(lines.contains(" > 77\n"));
    }
}

TEST(CliAutoPort, NoPagerOnAnyPortIsSaid) {
    Bench bench;
    BarePty one, two, three;
    bench.plug(1, one.device);
    bench.plug(2, two.device);
    bench.plug(3, three.device);
    const QString file = bench.path("default.dat");
    ASSERT_EQ(runCli({"new", file}).exitCode, 0);

    const CliRun read = bench.run({"read", "--port", "auto", "-o", bench.path("x")});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_TRUE(
        read.err.contains("tarnholm-cli read: --port auto: no pager answers on any of the "))
        << read.err.constData();
    EXPECT_EQ(bench.run({"compare", "--port", "auto", file}).exitCode, 2);
    const CliRun probe = bench.run({"ports", "--probe"});
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_TRUE(probe.out.endsWith("No pager answers.\n")) << probe.out.constData();

    // --port auto stands alone.
    const CliRun two_ports = bench.run({"program", "--port", "auto", "--port", "COM1", file,
                                        "--series", "2", "--log", bench.path("log")});
    EXPECT_EQ(two_ports.exitCode, 2);
    EXPECT_TRUE(two_ports.err.contains("--port auto finds one port; it takes no other --port"));
}

// A port another program holds is skipped with a note and never opened: its pager hears nothing.
TEST(CliAutoPort, APortHeldByAnotherProgramIsSkippedNotOpened) {
    Bench bench;
    const QString heldTrace = bench.path("held.trace");
    Pagersim held({"--trace", heldTrace});
    Pagersim free;
    bench.plug(1, held.device);
    bench.plug(2, free.device);

    // Held as any serial program holds a port: its lock file and an exclusive open.
    auto holder = std::make_unique<QSerialPort>(held.device);
    ASSERT_TRUE(holder->open(QIODevice::ReadWrite)) << holder->errorString().toStdString();

    const QString file = bench.path("read.dat");
    const CliRun read = bench.run({"read", "--port", "auto", "-o", file});
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    EXPECT_TRUE(read.err.contains(("tarnholm-cli read: --port auto skipped COM1 (" + bench.port(1) +
                                   "): \"COM1\" is used by another application now!\n")
                                      .toUtf8()))
        << read.err.constData();
    EXPECT_TRUE(read.err.contains("the pager answers on COM2 ("));
    const CliRun probe = bench.run({"ports", "--probe"});
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_TRUE(probe.out.contains(
        ("  COM1 (" + bench.port(1) + "): skipped: \"COM1\" is used by another application now!\n")
            .toUtf8()))
        << probe.out.constData();

    // Let go, the port answers: there was a pager behind it all along. Its trace holds the
    // one version query of this last probe and nothing from the runs before.
    holder.reset();
    const CliRun released = bench.run({"ports", "--probe"});
    EXPECT_EQ(released.exitCode, 1);
    EXPECT_TRUE(released.out.contains(("  COM1 (" + bench.port(1) + "): pager ").toUtf8()))
        << released.out.constData();
    ASSERT_TRUE(held.stop());
    EXPECT_EQ(fileText(heldTrace).count(" > 53\n"), 1);
}
