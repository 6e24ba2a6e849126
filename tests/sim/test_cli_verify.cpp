// tarnholm-cli program --verify against a simulated pager that acknowledges a write of block 0 but
// keeps the old bytes from byte 18 on (real time): without --verify the run says it succeeded,
// with it the run names the block and the first differing address and exits 3. And the usage
// errors of the series options.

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
};

CliResult runCli(const QStringList& args) {
    QProcess p;
    p.start(TARNHOLM_CLI, QStringList{"--test-patches"} + args);
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

// A simulated pager whose write of block 0 is acknowledged but stored only up to byte 18.
class LosingPager {
public:
    explicit LosingPager(const QString& link) {
        m_sim.start(PAGERSIM_PATH, {"--link", link, "--fault", "lost:write,addr=0x0000,at=18"});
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
