// tarnholm-pagersim's command line: what it refuses before it starts, how signals end it, and
// who owns a --link.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A uniquely named temporary folder that lasts as long as the object. Its destructor deletes the
// folder and everything in it, so a test leaves nothing behind even when an assertion returns
// early.
class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp replaces the trailing XXXXXX in place, which is why the pattern is a mutable
        // std::string passed through data(). On failure the constructor throws, so a ScratchDir
        // never holds an unset path.
        std::string pattern = (fs::temp_directory_path() / "tarnholm-sim-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~ScratchDir() {
        // The error_code overload keeps the destructor from throwing, even when the folder is
        // already gone.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Copying is deleted because each copy would remove the same folder.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    // Joins a name to the folder as a QString for process arguments. An empty name gives the
    // folder itself with a trailing separator, which the "Is a directory" and "not a regular file"
    // cases rely on.
    QString operator/(const std::string& name) const {
        return QString::fromStdString((m_path / name).string());
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// A simulator run in the background; killed at the end of the test if still running.
class Sim {
public:
    explicit Sim(const QStringList& args) {
        m_process.start(PAGERSIM_PATH, args);
        // A failed start leaves m_started false, so device() returns at once instead of waiting.
        m_started = m_process.waitForStarted(5000);
    }
    ~Sim() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    Sim(const Sim&) = delete;
    Sim& operator=(const Sim&) = delete;

    // The device it printed; empty when it ended (or said nothing) instead.
    QString device() {
        // Waits until a whole stdout line is buffered, the process stops running, or 10 s pass
        // with nothing new. A refused start exits without a line, so the result is empty.
        while (m_started && !m_process.canReadLine() && m_process.state() == QProcess::Running)
            if (!m_process.waitForReadyRead(10000))
                break;
        return QString::fromUtf8(m_process.readLine().trimmed());
    }
    // Waits for the end; false when it is still running after 10 s.
    bool finished() { return m_process.waitForFinished(10000); }
    int exitCode() const { return m_process.exitCode(); }
    bool normalExit() const { return m_process.exitStatus() == QProcess::NormalExit; }
    QString errors() { return QString::fromUtf8(m_process.readAllStandardError()); }
    QString output() { return QString::fromUtf8(m_process.readAllStandardOutput()); }
    // Signals the child's pid directly, so a test can send SIGHUP or SIGKILL as it chooses.
    void signal(int sig) { ::kill(pid_t(m_process.processId()), sig); }

private:
    QProcess m_process;
    bool m_started = false;
};

// Gives what the symlink points to, or an empty string when it is missing or not a link, so a
// comparison fails instead of throwing.
std::string linkTarget(const fs::path& link) {
    std::error_code ec;
    return fs::read_symlink(link, ec).string();
}

} // namespace

TEST(PagersimOptions, RefusedBeforeStarting) {
    ScratchDir dir;
    { std::ofstream big((dir / "big.dat").toStdString()); }
    // 2ull << 30 is 2147483648 bytes, far above the 1 MiB the first case refuses.
    fs::resize_file((dir / "big.dat").toStdString(), 2ull << 30); // sparse: nothing on disk
    // The FIFO feeds both the "named pipe" refusal for --memory and the "not a regular file"
    // refusal for --dump.
    ASSERT_EQ(::mkfifo((dir / "pipe.dat").toLocal8Bit().constData(), 0600), 0);

    struct Case {
        QStringList args;
        QString message; // part of what it prints on stderr
    };
    // Every case must end by itself with exit code 2, and its stderr must contain the given text.
    // Only the distinctive part of each message is pinned.
    const Case cases[] = {
        {{"--memory", dir / "big.dat"}, "is larger than 1 MiB"},
        {{"--memory", dir / "pipe.dat"}, "it is a named pipe"},
        {{"--memory", "/dev/zero"}, "it is a device"},
        {{"--memory", dir / ""}, "Is a directory"},
        {{"--fault", "nak:write,at=4294967296"}, "\"at=4294967296\" is not KEY=NUMBER"},
        {{"--fault", "nak,nth=99999999999999999999"}, "is not KEY=NUMBER"},
        {{"--fault", "nak,at= 5"}, "is not KEY=NUMBER"},
        {{"--stamp", "0102"}, "--stamp takes six characters"},
        {{"--stamp", "0102099"}, "--stamp takes six characters"},
        {{"--serial", "QKA"}, "--serial takes ten characters"},
        {{"--serial", "QKAPAAB1234"}, "--serial takes ten characters"},
        {{"--completion", "6x"}, "--completion takes 6 or 12"},
        {{"--completion", " 6"}, "--completion takes 6 or 12"},
        {{"--completion", "+6"}, "--completion takes 6 or 12"},
        {{"--completion", "256"}, "--completion takes 6 or 12"},
        {{"--pager-id", "0F\tF"}, "--pager-id takes two hex bytes"},
        {{"--dump", dir / "pipe.dat"}, "--dump " + (dir / "pipe.dat") + " is not a regular file"},
        {{"--dump", dir / ""}, "is not a regular file"},
        {{"stray"}, "unexpected argument \"stray\""},
        {{"--stamp", "010209", "extra"}, "unexpected argument \"extra\""},
        // -v is --verbose in tarnholm-cli: here it means nothing rather than something else.
        {{"-v"}, "unknown option 'v'"},
        {{"--help-all"}, "unknown option 'help-all'"},
        {{"--completion", "7"}, "--completion takes 6 or 12"},
        {{"--completion", "0"}, "--completion takes 6 or 12"},
        {{"--firmware", ""}, "--firmware takes a text of 1 to 255 characters"},
        {{"--firmware", QString(256, 'X')}, "--firmware takes a text of 1 to 255 characters"},
        {{"--fault", "nak,nth=0"}, "\"nth=0\""},
        {{"--fault", "sum:read,nth=0x0"}, "\"nth=0x0\""},
        // A folder that is not there is refused, not made.
        {{"--link", dir / "missing/pager"},
         "--link " + (dir / "missing/pager") + ": the folder " + (dir / "missing") +
             " does not exist"},
        {{"--trace", dir / "missing/trace.txt"},
         "--trace " + (dir / "missing/trace.txt") + ": the folder " + (dir / "missing") +
             " does not exist"},
        {{"--dump", dir / "missing/deeper/after.dat"},
         "--dump " + (dir / "missing/deeper/after.dat") + ": the folder " +
             (dir / "missing/deeper") + " does not exist"},
        {{"--link", ""}, "--link takes a file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        Sim sim(c.args);
        // When a case starts instead of failing, this assertion stops the loop, and Sim's
        // destructor kills the process.
        ASSERT_TRUE(sim.finished()) << "it started instead";
        EXPECT_TRUE(sim.normalExit());
        EXPECT_EQ(sim.exitCode(), 2);
        const QString errors = sim.errors();
        EXPECT_TRUE(errors.contains(c.message)) << errors.toStdString();
    }
    // Proves that none of the --link, --trace or --dump cases created the missing folder.
    EXPECT_FALSE(fs::exists(dir.path() / "missing"));
}

// The edges of what the refusals above draw: these start.
TEST(PagersimOptions, AcceptedValuesStart) {
    ScratchDir dir;
    // Each case sits on the accepted side of a refusal above: 12 against 7 and 0, hex 0x06 against
    // " 6", 1 and 255 characters against empty and 256, nth=1 against nth=0, and existing folders
    // against missing ones.
    const QStringList cases[] = {
        {"--completion", "12"},
        {"--completion", "0x06"},
        {"--firmware", "X"},
        {"--firmware", QString(255, 'X')},
        {"--fault", "nak:write,nth=1"},
        {"--link", dir / "pager", "--trace", dir / "trace.txt", "--dump", dir / "after.dat"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        Sim sim(args);
        // A start is judged by the first stdout line naming a pseudo-terminal. Sim's destructor
        // then kills each one.
        EXPECT_TRUE(sim.device().startsWith("/dev/pts/")) << sim.errors().toStdString();
    }
}

// Its help and version speak as the other programs do: its own name, no toolkit options.
TEST(PagersimOptions, HelpAndVersion) {
    Sim help({"--help"});
    ASSERT_TRUE(help.finished());
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = help.output();
    // The usage line must give the plain program name, not the path it was run by; the checks
    // below also cover this.
    EXPECT_TRUE(text.startsWith("Usage: tarnholm-pagersim [options]\n")) << text.toStdString();
    for (const char* option :
         {"-h, --help", "--version", "--link PATH", "--fault FAULT", "--completion N",
          "--dump FILE", "--test-patches", "(default \"TPS-PAGER  010205\")"})
        EXPECT_TRUE(text.contains(option)) << option;
    EXPECT_FALSE(text.contains("--help-all"));
    EXPECT_FALSE(text.contains("-v,"));
    EXPECT_FALSE(text.contains("./"));
    EXPECT_FALSE(text.contains(PAGERSIM_PATH));
    // At most 79 characters keeps every line within an 80-column terminal.
    for (const QString& line : text.split('\n'))
        EXPECT_LE(line.size(), 79) << line.toStdString();

    Sim version({"--version"});
    ASSERT_TRUE(version.finished());
    EXPECT_EQ(version.exitCode(), 0);
    EXPECT_TRUE(version.output().startsWith("tarnholm-pagersim "))
        << version.output().toStdString();

    // Printed to a full disk, neither is a success.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        QProcess p;
        // Every write to /dev/full fails for lack of space. Exit code 1 with a stderr message
        // keeps this apart from a success and from the option refusals' code 2.
        p.setStandardOutputFile("/dev/full");
        p.start(PAGERSIM_PATH, {option});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_TRUE(p.readAllStandardError().contains("cannot write to standard output"));
    }
}

// SIGHUP (a closed terminal) ends it as SIGTERM does: memory dumped, link and lock removed.
TEST(PagersimOptions, HangUpEndsItCleanly) {
    ScratchDir dir;
    const fs::path link = dir.path() / "pager";
    Sim sim({"--link", dir / "pager", "--dump", dir / "after.dat", "--stamp", "010204"});
    // The printed device is taken as the sign that setup is done, so the link is checked only
    // afterwards.
    ASSERT_FALSE(sim.device().isEmpty());
    EXPECT_TRUE(fs::is_symlink(link));
    sim.signal(SIGHUP);
    ASSERT_TRUE(sim.finished());
    EXPECT_TRUE(sim.normalExit());
    EXPECT_EQ(sim.exitCode(), 0);
    // A non-empty dump shows that the hang-up went through the same orderly end as SIGTERM.
    EXPECT_GT(fs::file_size(dir.path() / "after.dat"), 0u);
    // symlink_status, not status, so a link left dangling still counts as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
    // The lock sits beside the link, named after it with ".lock" added.
    EXPECT_FALSE(fs::exists(dir.path() / "pager.lock"));
}

// A second simulator does not take over the link of a running one; a killed one's link is free.
TEST(PagersimOptions, ALiveSimulatorKeepsItsLink) {
    ScratchDir dir;
    const fs::path link = dir.path() / "pager";
    Sim first({"--link", dir / "pager"});
    const QString device = first.device();
    ASSERT_FALSE(device.isEmpty());

    // While the first run is alive, the second must refuse with code 2 and leave the link pointing
    // at the first run's device.
    Sim second({"--link", dir / "pager"});
    ASSERT_TRUE(second.finished());
    EXPECT_EQ(second.exitCode(), 2);
    EXPECT_TRUE(second.errors().contains("belongs to a simulator that is still running"));
    EXPECT_EQ(linkTarget(link), device.toStdString());

    // SIGKILL gives no chance to remove the link, so the third run finds a stale one. It must take
    // the link over and point it at its own device.
    first.signal(SIGKILL);
    ASSERT_TRUE(first.finished());
    Sim third({"--link", dir / "pager"});
    const QString thirdDevice = third.device();
    ASSERT_FALSE(thirdDevice.isEmpty()) << third.errors().toStdString();
    EXPECT_EQ(linkTarget(link), thirdDevice.toStdString());
}
