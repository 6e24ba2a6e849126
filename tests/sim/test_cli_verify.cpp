// tarnholm-cli program --verify against a simulated pager that acknowledges a write of block 0 but
// keeps the old bytes from byte 18 on (real time): without --verify the run says it succeeded,
// with it the run names the block and the first differing address and exits 3. A series with a
// failing first pager, resumed from its log; and the usage errors of the series options.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ScratchDir {
public:
    ScratchDir() {
        std::string pattern = (fs::temp_directory_path() / "tarnholm-cliverify-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    QString operator/(const std::string& name) const {
        return QString::fromStdString((m_path / name).string());
    }

private:
    fs::path m_path;
};

struct CliResult {
    int exitCode = -1;
    QString err;
    QString out;
};

// input: what stdin holds (the Enter presses between pagers of a series).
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

QStringList logLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// A simulated pager whose write of block 0 is acknowledged but stored only up to byte 18.
class LosingPager {
public:
    explicit LosingPager(const QString& link,
                         const QString& fault = "lost:write,addr=0x0000,at=18") {
        m_sim.start(PAGERSIM_PATH, {"--link", link, "--fault", fault});
        if (m_sim.waitForStarted(5000))
            while (!m_sim.canReadLine() && m_sim.waitForReadyRead(10000)) {
            }
        started = !m_sim.readLine().trimmed().isEmpty();
    }
    ~LosingPager() {
        m_sim.terminate();
        m_sim.waitForFinished(5000);
    }
    bool started = false;

private:
    QProcess m_sim;
};

} // namespace

TEST(CliVerify, CatchesAWriteThePagerAcknowledgedButDidNotStore) {
    ScratchDir dir;
    ASSERT_EQ(runCli({"new", dir / "job.dat"}).exitCode, 0);
    // Code A differs from what the simulated pager holds, so a lost write leaves a wrong byte.
    const CliResult edited =
        runCli({"edit", dir / "job.dat", "--set", "edtCodeA=1234570", "-o", dir / "job2.dat"});
    ASSERT_EQ(edited.exitCode, 0) << edited.err.toStdString();

    {
        LosingPager pager(dir / "pager1");
        ASSERT_TRUE(pager.started);
        const CliResult plain = runCli({"program", "--port", dir / "pager1", dir / "job2.dat"});
        EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
        EXPECT_TRUE(plain.err.contains("Codeplug  Programmed  Successfully!"));
    }
    LosingPager pager(dir / "pager2");
    ASSERT_TRUE(pager.started);
    const CliResult verified =
        runCli({"program", "--verify", "--port", dir / "pager2", dir / "job2.dat"});
    EXPECT_EQ(verified.exitCode, 3) << verified.err.toStdString();
    EXPECT_TRUE(verified.err.contains("[Error]\nVerify Fail: block 0 read back from the pager "
                                      "differs from what was written, first at address 0x0014."))
        << verified.err.toStdString();
    EXPECT_TRUE(verified.err.contains(
        "The pager now holds a partly written codeplug. Program it again before using it."));
    EXPECT_FALSE(verified.err.contains("Programmed  Successfully"));
}

TEST(CliVerify, SeriesOptionsAreCheckedBeforeAnyPortIsOpened) {
    ScratchDir dir;
    const QString file = dir / "job.dat";
    for (const QStringList& args :
         {QStringList{"--log", dir / "l.csv"}, QStringList{"--resume"},
          QStringList{"--wait-for-pager"}, QStringList{"--series", "0", "--log", dir / "l.csv"},
          QStringList{"--series", "x", "--log", dir / "l.csv"}, QStringList{"--series", "2"},
          QStringList{"--port", "/dev/null"}}) {
        const CliResult r = runCli(QStringList{"program", "--port", dir / "nothing", file} + args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << r.err.toStdString();
    }
    EXPECT_FALSE(fs::exists((dir / "l.csv").toStdString()));
}

// The first pager refuses block 1 after block 0 went in (logged as partly written): it may hold
// its addresses, so the series goes on with the next ones and ends after two pagers; resumed to
// three it programs one more. Every unit's reservation precedes its result. The simulated pager
// stands for every pager of the series.
TEST(CliSeries, AFailedPagerIsLoggedAndAResumeProgramsOnlyWhatIsMissing) {
    ScratchDir dir;
    ASSERT_EQ(runCli({"new", dir / "series.dat"}).exitCode, 0);
    LosingPager pager(dir / "pager", "nak:write,addr=0x0100,nth=1");
    ASSERT_TRUE(pager.started);
    const QString log = dir / "series.csv";
    const CliResult first = runCli({"program", "--port", dir / "pager", "--series", "2", "--log",
                                    log, "--increment", "2", dir / "series.dat"},
                                   "\n\n\n");
    EXPECT_EQ(first.exitCode, 0) << first.err.toStdString();
    QStringList lines = logLines(log);
    ASSERT_EQ(lines.size(), 7) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith("time,unit,port,file,serial,firmware,code_a,"));
    EXPECT_TRUE(lines[1].contains(",1234560,") && lines[1].contains(",reserved,"));
    EXPECT_TRUE(lines[2].contains(",1234560,") && lines[2].contains(",partly-written,"));
    EXPECT_TRUE(lines[4].contains(",1234562,") && lines[4].contains(",programmed,"));
    EXPECT_TRUE(lines[6].contains(",1234564,") && lines[6].contains(",programmed,"));
    EXPECT_TRUE(first.out.contains("unit 1: partly-written")) << first.out.toStdString();
    EXPECT_TRUE(first.err.contains("Series: 2 of 2 pagers programmed (2 now, 1 failed units)."));

    const CliResult resumed = runCli({"program", "--port", dir / "pager", "--series", "3", "--log",
                                      log, "--resume", "--increment", "2", dir / "series.dat"},
                                     "\n");
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err.toStdString();
    EXPECT_TRUE(resumed.err.contains("Resuming: 2 of 3 pagers in the log."));
    lines = logLines(log);
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[8].contains(",1234566,") && lines[8].contains(",programmed,"));
    EXPECT_TRUE(resumed.err.contains("Series: 3 of 3 pagers programmed (1 now, 0 failed units)."));
}
