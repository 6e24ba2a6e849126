// tarnholm-cli program against the simulated pager: without its patch image file the run stops
// before anything is written, naming the file and the folder; with --test-patches the stand-in
// image is written.

#include <QProcess>
#include <QProcessEnvironment>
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
        std::string pattern = (fs::temp_directory_path() / "tarnholm-clipatch-XXXXXX").string();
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

// The CLI as a user without the test variable runs it, and with no patch files anywhere.
CliResult runCli(const QStringList& args, const QString& home) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("TARNHOLMP_TEST_PATCHES");
    env.insert("HOME", home);
    env.remove("XDG_DATA_HOME");
    p.setProcessEnvironment(env);
    p.start(TARNHOLM_CLI, args);
    if (!p.waitForFinished(120000))
        p.kill();
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
}

} // namespace

TEST(CliPatches, ProgramNeedsThePatchFileOrTestPatches) {
    ScratchDir dir;
    const QString cliFolder = QString::fromStdString(fs::path(TARNHOLM_CLI).parent_path().string());
    ASSERT_FALSE(fs::exists(fs::path(TARNHOLM_CLI).parent_path() / "patches"));
    ASSERT_EQ(runCli({"new", dir / "job.dat"}, dir / "").exitCode, 0);

    QProcess sim;
    sim.start(PAGERSIM_PATH, {"--link", dir / "pager", "--dump", dir / "after.dat"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    while (!sim.canReadLine() && sim.waitForReadyRead(10000)) {
    }
    ASSERT_FALSE(sim.readLine().trimmed().isEmpty());

    const CliResult missing =
        runCli({"program", "--port", dir / "pager", dir / "job.dat"}, dir / "");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("\"patch-10205.hex\"")) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains("\"" + cliFolder + "/patches\"")) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains("Nothing has been written to the pager."));
    EXPECT_FALSE(missing.err.contains("Programmed"));

    const CliResult standIns =
        runCli({"program", "--test-patches", "--port", dir / "pager", dir / "job.dat"}, dir / "");
    EXPECT_EQ(standIns.exitCode, 0) << standIns.err.toStdString();
    EXPECT_TRUE(standIns.err.contains("Codeplug  Programmed  Successfully!"))
        << standIns.err.toStdString();

    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 0);
}
