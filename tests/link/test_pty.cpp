// TSerial against tarnholm-pagersim over a real pseudo-terminal, in real time: every exchange
// end to end, a line that dies mid-block, and the three ways an open is refused.

#include "link/OpenFailure.h"
#include "link/PagerProtocol.h"
#include "link/PortNames.h"
#include "link/RealClock.h"
#include "link/TSerial.h"
#include "sim/CodeplugText.h"

#include "codeplug/DefaultCodeplug.h"

#include "../common/PagersimProcess.h"
#include <QCoreApplication>

#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarnholm;
namespace fs = std::filesystem;

namespace {

fs::path scratchDir(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("tarnholm-pty-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A simulator for a test, its device as a path.
struct Pagersim : PagersimProcess {
    explicit Pagersim(const QStringList& args)
        : PagersimProcess(PAGERSIM_PATH, args), path(device.toStdString()) {}
    std::string path;
};

} // namespace

TEST(Pty, EveryExchangeRunsEndToEnd) {
    const fs::path dir = scratchDir("e2e");
    fs::create_directories(dir / "ports"); // the simulator links into folders that exist
    const fs::path trace = dir / "trace.txt";
    const fs::path dump = dir / "dump.Dat";
    Pagersim sim({"--link", QString::fromStdString((dir / "ports" / "COM1").string()), "--trace",
                  QString::fromStdString(trace.string()), "--dump",
                  QString::fromStdString(dump.string()), "--firmware", "TPS-PAGER  010204",
                  "--stamp", "010200", "--reset-answers", "3F,06"});
    ASSERT_FALSE(sim.path.empty());

    // Port 1 is the link the simulator made in the ports folder beside the settings.
    const std::string devicePath = linuxPortDevice(1, dir.string());
    ASSERT_EQ(fs::read_symlink(devicePath).string(), sim.path);

    RecordingPrompter prompter;
    const auto port = serialForPort(1, dir.string(), prompter);
    TSerial& serial = *port;
    EXPECT_EQ(serial.DisplayName(), "COM1");
    ASSERT_TRUE(serial.Open(1200, 0, 8, 1.0));
    EXPECT_TRUE(serial.IsOpen());
    EXPECT_TRUE(prompter.boxes.empty());

    RealClock clock;
    PagerLink link;
    NullProgress progress;
    EXPECT_TRUE(serial.Close());
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_FALSE(serial.Purge());
    ASSERT_TRUE(reopenForOperation(serial));
    ASSERT_TRUE(reopenForOperation(serial));
    EXPECT_TRUE(serial.IsOpen());

    EXPECT_EQ(QueryVersion(serial, clock, link), LinkResult::Success);
    EXPECT_EQ(link.learnt.firmwareVersion, 10204);
    EXPECT_EQ(ReadStamp(serial, clock, link), LinkResult::Success);
    EXPECT_EQ(link.learnt.stampValue, 10200);

    link.progressTotal = 4 + 511;
    ASSERT_EQ(ReadBlock(serial, clock, link, progress, 0x0000, 256, ProgressMode::Block0),
              LinkResult::Success);
    for (int i = 0; i < 254; ++i)
        ASSERT_EQ(link.rxBuffer[static_cast<std::size_t>(i)], defaultCodeplug().byte(i)) << i;
    EXPECT_EQ(progress.value, 50);

    link.txBuffer[0] = 0x0F;
    link.txBuffer[1] = 0x0F;
    EXPECT_EQ(WriteBlock(serial, clock, link, progress, 0x020C, 2), LinkResult::Success);
    ASSERT_EQ(ReadBlock(serial, clock, link, progress, 0x020C, 2), LinkResult::Success);
    EXPECT_EQ(link.rxBuffer[1], 0x0F);

    // The first reset is answered with "?", so the command goes out twice.
    EXPECT_EQ(SendCommand(serial, clock, link, prompter), LinkResult::Success);
    EXPECT_TRUE(prompter.boxes.empty());

    EXPECT_TRUE(serial.Close());
    ASSERT_TRUE(sim.stop());
    EXPECT_FALSE(fs::exists(fs::symlink_status(devicePath))); // the link goes with the pager

    std::string error;
    const auto saved = sim::readCodeplugFile(readAll(dump), error);
    ASSERT_TRUE(saved) << error;
    EXPECT_EQ(saved->byte(off::PagerId), 0x0F);
    EXPECT_EQ(saved->byte(off::PagerIdComplement), 0x0F);

    // Both directions are traced, each line with its time: "ms.us > 53".
    const std::string log = readAll(trace);
    EXPECT_NE(log.find(" > 53\n"), std::string::npos);
    EXPECT_NE(log.find(" < 11\n"), std::string::npos); // the version text's count
    fs::remove_all(dir);
}

TEST(Pty, HangUpMidBlockGivesNoAnswerAndClosesThePort) {
    Pagersim sim({"--fault", "hangup:read,addr=0,at=100"});
    ASSERT_FALSE(sim.path.empty());
    RecordingPrompter prompter;
    TSerial serial(sim.path, "COM1", prompter);
    ASSERT_TRUE(serial.Open(1200, 0, 8, 1.0));
    RealClock clock;
    PagerLink link;
    NullProgress progress;
    EXPECT_EQ(ReadBlock(serial, clock, link, progress, 0x0000, 256), LinkResult::NoAnswer);
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_FALSE(serial.WriteByte(0x72));
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST(Pty, SilentPagerWaitRunsTheClockAndEndsOnAStop) {
    Pagersim sim({"--fault", "silence:read"});
    ASSERT_FALSE(sim.path.empty());
    RecordingPrompter prompter;
    TSerial serial(sim.path, "COM1", prompter);
    ASSERT_TRUE(serial.Open(1200, 0, 8, 1.0));
    // The port's clock for its waits: the window's would run paint events after each slice; this
    // one asks the session to stop after ten slices of waiting for the silent pager's answer.
    struct WaitWatch : Clock {
        StopToken stop;
        RealClock real{&stop};
        int slices = 0;
        void sleepMs(int ms) override { real.sleepMs(ms); }
        std::int64_t ticksMs() override { return real.ticksMs(); }
        void letEventsRun() override {
            if (++slices == 10)
                stop.request();
        }
    } watch;
    serial.setClock(&watch);
    serial.setStopToken(&watch.stop);
    PagerLink link;
    link.stop = &watch.stop;
    NullProgress progress;
    EXPECT_EQ(ReadBlock(serial, watch.real, link, progress, 0x0000, 256), LinkResult::Stopped);
    EXPECT_EQ(watch.slices, 10);
    EXPECT_TRUE(serial.IsOpen()); // a stop is not a lost line
}

TEST(Pty, PortHeldByAnotherUserGivesTheBusyMessage) {
    Pagersim sim({});
    ASSERT_FALSE(sim.path.empty());
    RecordingPrompter prompter;
    TSerial first(sim.path, "COM1", prompter);
    ASSERT_TRUE(first.Open(1200, 0, 8, 1.0));

    TSerial second(sim.path, "COM12", prompter);
    EXPECT_FALSE(second.Open(1200, 0, 8, 1.0));
    EXPECT_FALSE(second.IsOpen());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0],
              MessageBox::captioned("Vlm Programmer",
                                    "\"COM12\" is used by another application now!",
                                    BoxIcon::Error));
    EXPECT_TRUE(first.IsOpen());
}

TEST(Pty, MissingDeviceSaysItDoesNotExist) {
    RecordingPrompter prompter;
    const std::string path = "/dev/tarnholm-no-such-port";
    TSerial serial(path, "COM9", prompter);
    EXPECT_FALSE(serial.Open(1200, 0, 8, 1.0));
    EXPECT_FALSE(serial.IsOpen());
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0], MessageBox::captioned("Vlm Programmer",
                                                       "\"COM9\" is not available: the device " +
                                                           path + " does not exist.",
                                                       BoxIcon::Error));
    EXPECT_FALSE(serial.ReadByte(*std::make_unique<unsigned char>().get()));
}

TEST(Pty, RefusedPermissionSendsToTheAdministrator) {
    // A device the user may not open. Root may open anything, so as root the attempt runs in a
    // child process that has given up root first.
    const fs::path dir = scratchDir("perm");
    const fs::path device = dir / "ttyLOCKED";
    std::ofstream(device).put('x');
    ::chmod(dir.c_str(), 0755);
    ::chmod(device.c_str(), 0000);
    const std::string path = device.string();
    const std::string expected =
        openFailureMessage(OpenFailure::PermissionDenied, "COM5", path, inspectAccess(path));

    auto attempt = [&]() -> int {
        RecordingPrompter prompter;
        TSerial serial(path, "COM5", prompter);
        const bool opened = serial.Open(1200, 0, 8, 1.0);
        if (opened || serial.IsOpen())
            return 1;
        if (prompter.boxes.size() != 1 ||
            prompter.boxes[0] != MessageBox::captioned("Vlm Programmer", expected, BoxIcon::Error))
            return 2;
        return 0;
    };

    if (::geteuid() != 0) {
        EXPECT_EQ(attempt(), 0);
    } else {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            ::_exit(attempt());
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1 opened, 2 wrong box, 3 could not drop root";
    }
    // No group may use a device of mode 0000, so no group is worth joining.
    EXPECT_NE(expected.find("Ask the administrator"), std::string::npos) << expected;
    fs::remove_all(dir);
}

TEST(Pty, PagerFromAFileAnswersAtTheLineRate) {
    const fs::path dir = scratchDir("baud");
    CodeplugImage image = defaultCodeplug();
    image.setByte(0x0123, 0xA7);
    { std::ofstream(dir / "pager.Dat", std::ios::binary) << sim::codeplugFileText(image); }
    const fs::path trace = dir / "trace.txt";
    Pagersim sim({"--memory", QString::fromStdString((dir / "pager.Dat").string()), "--baud",
                  "1200", "--trace", QString::fromStdString(trace.string())});
    ASSERT_FALSE(sim.path.empty());
    RecordingPrompter prompter;
    TSerial serial(sim.path, "COM2", prompter);
    ASSERT_TRUE(serial.Open(1200, 0, 8, 1.0));
    RealClock clock;
    PagerLink link;
    NullProgress progress;
    ASSERT_EQ(ReadBlock(serial, clock, link, progress, 0x0120, 8), LinkResult::Success);
    EXPECT_EQ(link.rxBuffer[3], 0xA7);
    serial.Close();
    ASSERT_TRUE(sim.stop());

    // Each byte the pager sends is paced by its line time (10 bits at 1200 baud = 8.33 ms):
    // never sent before the line could have carried the bytes before it.
    std::istringstream log(readAll(trace));
    std::vector<double> sentAt;
    for (std::string line; std::getline(log, line);) {
        double ms = 0;
        char dir = 0;
        std::istringstream(line) >> ms >> dir;
        if (dir == '<')
            sentAt.push_back(ms);
    }
    ASSERT_EQ(sentAt.size(), 11u); // ACK, 8 data bytes, 2 check bytes
    // The bytes keep to the line's schedule: a late wake-up of the simulator is not added to the
    // line, so a late byte may be followed closely by the next, but the bytes never get ahead of
    // the line: byte i leaves at least i - 1 line times after the first.
    for (std::size_t i = 1; i < sentAt.size(); ++i)
        EXPECT_GE(sentAt[i] - sentAt[0], double(i - 1) * 8.333 - 1e-3) << i;
    fs::remove_all(dir);
}

TEST(Pty, RealClockLetsEventsRunWhilePausing) {
    // The window plugs the event loop into the clock's slices; the clock itself knows no Qt.
    int fired = 0;
    QTimer::singleShot(0, [&] { ++fired; });
    RealClock clock;
    clock.setSliceHook([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    clock.sleepMs(30);
    EXPECT_EQ(fired, 1);

    // A stop asked for from another thread ends a pause and a silent read early.
    StopToken stop;
    clock.setStopToken(&stop);
    stop.request();
    const std::int64_t before = clock.ticksMs();
    clock.sleepMs(5000);
    EXPECT_LT(clock.ticksMs() - before, 5000);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
