// Three benches draw addresses from one series through a private PostgreSQL ledger, as three
// machines would: each is a tarnholm-cli with a series file of its own (its own path) and a
// simulated pager on its own pseudo-terminal, and every unit gets a fresh pager (the old one's
// memory is dumped when it leaves the bench). One bench is killed (SIGKILL) at seeded moments a few
// dozen times and started again with --resume. Afterwards no address is on two pagers, every
// address a pager holds is in the ledger, only the killed bench left open reservations, and the
// ledger command agrees with the ledger. Real time, about four minutes; skips when the server
// cannot start.

#include "commands/PgLedger.h"
#include "sim/CodeplugText.h"

#include "../common/PgTestServer.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <unistd.h>

using namespace tarnholm;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr unsigned kSeed = 20261212;
constexpr int kKills = 30;
// A kill comes this long after the killed bench's run started: from before it opens the port to
// well into its second pager (a Program takes about 15 s here).
constexpr int kKillEarliestMs = 200;
constexpr int kKillLatestMs = 13000;
constexpr const char* kSeries = "three-benches";
constexpr u32 kFirstAddress = 2000000;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

QString q(const fs::path& p) {
    return QString::fromStdString(p.string());
}

// One bench: its folder, series file, the pager on its line and the programmer.
class Bench {
public:
    Bench(int index, const fs::path& dir, const QString& ledger)
        : m_index(index), m_dir(dir), m_ledger(ledger) {
        fs::create_directories(dir);
    }
    ~Bench() {
        if (cli && cli->state() != QProcess::NotRunning) {
            cli->kill();
            cli->waitForFinished(5000);
        }
        stopPager();
    }

    fs::path file() const { return m_dir / "series.dat"; }
    QString link() const { return q(m_dir / "pager"); }

    // A fresh pager on the line; false when the simulator did not start.
    bool startPager() {
        ++m_pagers;
        const fs::path dump = m_dir / ("pager" + std::to_string(m_pagers) + ".dat");
        m_pager = std::make_unique<QProcess>();
        m_pager->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_pager->start(PAGERSIM_PATH,
                       {"--link", link(), "--dump", q(dump), "--serial",
                        QString("SIM%1%2").arg(m_index).arg(m_pagers, 6, 10, QChar('0'))});
        if (m_pager->waitForStarted(5000))
            while (!m_pager->canReadLine() && m_pager->waitForReadyRead(5000)) {
            }
        if (m_pager->readLine().trimmed().isEmpty())
            return false;
        dumps.push_back(dump);
        return true;
    }
    // The pager leaves the bench; its memory is in its dump.
    void stopPager() {
        if (!m_pager)
            return;
        m_pager->terminate();
        m_pager->waitForFinished(5000);
        m_pager.reset();
    }

    void startCli(bool resume) {
        cli = std::make_unique<QProcess>();
        cli->setProcessChannelMode(QProcess::MergedChannels);
        QStringList args{"--test-patches", "program", "--port",      link(),
                         "--series",       "500",     "--ledger",    m_ledger,
                         "--series-name",  kSeries,   "--increment", "1,0,0,0,0,0",
                         q(file())};
        if (resume)
            args << "--resume";
        cli->start(TARNHOLM_CLI, args);
        cli->waitForStarted(5000);
        m_prompts = 0;
        ++runs;
    }

    // Reads what the programmer printed; at each "press Enter" the pager is swapped for a fresh
    // one and Enter pressed. False when a pager did not start.
    bool poll() {
        if (!cli)
            return true;
        cli->waitForReadyRead(20);
        const QByteArray more = cli->readAll();
        output += more;
        m_run += more;
        const int prompts = int(m_run.count("press Enter"));
        for (; m_prompts < prompts; ++m_prompts) {
            stopPager();
            if (!startPager())
                return false;
            cli->write("\n");
            cli->waitForBytesWritten(1000);
        }
        return true;
    }

    // SIGKILL; false when the programmer had ended by itself.
    bool kill() {
        const bool running = cli->state() == QProcess::Running;
        if (running)
            cli->kill();
        cli->waitForFinished(10000);
        output += cli->readAll();
        m_run.clear();
        return running;
    }

    // Ctrl-D: the programmer ends at its next "press Enter", after its current pager.
    int finish() {
        cli->closeWriteChannel();
        while (cli->state() != QProcess::NotRunning)
            if (!cli->waitForFinished(500))
                output += cli->readAll();
        output += cli->readAll();
        return cli->exitCode();
    }

    std::unique_ptr<QProcess> cli;
    QByteArray output; // every run's
    std::vector<fs::path> dumps;
    int runs = 0;

private:
    int m_index;
    fs::path m_dir;
    QString m_ledger;
    std::unique_ptr<QProcess> m_pager;
    int m_pagers = 0;
    int m_prompts = 0;
    QByteArray m_run; // this run's
};

// Code A of a dumped pager; nothing when the code is off or the dump unreadable.
std::optional<u32> codeAOf(const fs::path& dump) {
    std::string error;
    const auto image = sim::readCodeplugFile(readAll(dump), error);
    if (!image || image->codeOff(0))
        return std::nullopt;
    return image->capcodeAddress(0);
}

} // namespace

TEST(PgBenches, ThreeBenchesOneKilledOftenNeverGiveAnAddressTwice) {
    PgTestServer server;
    if (!server.started())
        GTEST_SKIP() << "no private PostgreSQL server: " << server.why();
    std::string pattern = (fs::temp_directory_path() / "tarnholm-pgbenches-XXXXXX").string();
    ASSERT_TRUE(::mkdtemp(pattern.data()));
    const fs::path root = pattern;
    const QString ledger = QString::fromStdString(server.address());

    // What an untouched pager holds, to tell it from one that was written to.
    std::optional<u32> untouched;
    {
        Bench probe(9, root / "probe", ledger);
        ASSERT_TRUE(probe.startPager());
        probe.stopPager();
        untouched = codeAOf(probe.dumps.front());
    }
    ASSERT_NE(untouched, std::optional<u32>(kFirstAddress));

    std::vector<std::unique_ptr<Bench>> benches;
    for (int i = 0; i < 3; ++i) {
        benches.push_back(std::make_unique<Bench>(i, root / ("bench" + std::to_string(i)), ledger));
        QProcess make;
        make.start(TARNHOLM_CLI, {"new", q(benches.back()->file())});
        ASSERT_TRUE(make.waitForFinished(30000) && make.exitCode() == 0);
        make.start(TARNHOLM_CLI, {"edit", q(benches.back()->file()), "--set",
                                  "edtCodeA=" + QString::number(kFirstAddress), "-o",
                                  q(benches.back()->file()), "--yes"});
        ASSERT_TRUE(make.waitForFinished(30000) && make.exitCode() == 0)
            << make.readAllStandardError().toStdString();
    }
    for (auto& b : benches) {
        ASSERT_TRUE(b->startPager());
        b->startCli(false);
    }

    std::mt19937 random(kSeed);
    std::uniform_int_distribution<int> killAfter(kKillEarliestMs, kKillLatestMs);
    Bench& victim = *benches[0];
    Clock::time_point killAt = Clock::now() + std::chrono::milliseconds(killAfter(random));
    int kills = 0;
    while (kills < kKills) {
        for (auto& b : benches) {
            ASSERT_TRUE(b->poll()) << "a simulated pager did not start";
            // A series of 500 never ends by itself here.
            ASSERT_EQ(b->cli->state(), QProcess::Running) << b->output.toStdString();
        }
        if (Clock::now() < killAt)
            continue;
        ASSERT_TRUE(victim.kill()) << victim.output.toStdString();
        ++kills;
        // The pager it was programming leaves the bench as it is; the next run gets a fresh one.
        victim.stopPager();
        ASSERT_TRUE(victim.startPager());
        if (kills < kKills)
            victim.startCli(true);
        killAt = Clock::now() + std::chrono::milliseconds(killAfter(random));
    }
    victim.stopPager();
    for (std::size_t i = 1; i < benches.size(); ++i) {
        Bench& b = *benches[i];
        b.finish();
        b.stopPager();
        const std::string out = b.output.toStdString();
        EXPECT_NE(out.find("ended while waiting for the next pager"), std::string::npos) << out;
        EXPECT_EQ(out.find("The series ended"), std::string::npos) << out;
        EXPECT_EQ(out.find("could not be reserved"), std::string::npos) << out;
    }

    // Every pager of every bench: no address on two of them, every one in the ledger.
    std::string error;
    const auto reader = commands::PgLedger::open(server.address(), kSeries, {}, error);
    ASSERT_TRUE(reader) << error;
    const auto history = reader->replay(error);
    ASSERT_TRUE(history) << error;
    std::map<u32, std::string> holder;
    int pagers = 0;
    int written = 0;
    for (const auto& b : benches)
        for (const fs::path& dump : b->dumps) {
            ++pagers;
            const auto address = codeAOf(dump);
            ASSERT_TRUE(address) << dump;
            if (*address == *untouched)
                continue;
            ++written;
            EXPECT_GE(*address, kFirstAddress) << dump;
            EXPECT_TRUE(history->isUsed(0, *address)) << *address << " on " << dump;
            const auto [it, fresh] = holder.emplace(*address, dump.string());
            EXPECT_TRUE(fresh) << *address << " on " << it->second << " and " << dump;
        }
    // Only the killed bench can have left reservations without a result.
    for (const auto& e : history->unknown)
        EXPECT_NE(e.port.find(victim.link().toStdString()), std::string::npos) << e.port;

    // The ledger command shows the same series.
    QProcess show;
    show.start(TARNHOLM_CLI, {"ledger", "--ledger", ledger, "--series", kSeries});
    ASSERT_TRUE(show.waitForFinished(30000));
    EXPECT_EQ(show.exitCode(), 0) << show.readAllStandardError().toStdString();
    const QString shown = QString::fromUtf8(show.readAllStandardOutput());
    const QString counts = shown.section('\n', 0, 0);
    const int programmed = counts.section(", ", 1, 1).section(' ', 0, 0).toInt();
    const int unknown = counts.section(", ", 3, 3).section(' ', 0, 0).toInt();
    EXPECT_TRUE(counts.startsWith(QString(kSeries) + ": ")) << shown.toStdString();
    EXPECT_EQ(programmed + unknown, history->programmed) << shown.toStdString();
    EXPECT_EQ(unknown, int(history->unknown.size()));
    EXPECT_EQ(shown.count("has no result"), unknown);

    const auto taken = [&] {
        int n = 0;
        for (const auto& b : benches)
            n += int(b->output.count("taken on another bench meanwhile"));
        return n;
    }();
    std::cout << kills << " kills of bench 0 in " << victim.runs << " runs; " << pagers
              << " pagers on 3 benches, " << written << " written to, " << holder.size()
              << " distinct addresses; " << history->programmed << " programmed or unknown, "
              << history->unknown.size() << " unknown; " << taken
              << " reservations refused because another bench was quicker\n";
    EXPECT_GE(written, 6); // the benches did program pagers
    if (!HasFailure())
        fs::remove_all(root);
}
