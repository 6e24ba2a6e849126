// Port names, the device of a port on Linux, line settings and the messages of a refused open.

#include "link/OpenFailure.h"
#include "link/PortNames.h"
#include "link/TSerial.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarnholm;
namespace fs = std::filesystem;

// Indices 0..255 name COM1..COM256. From COM10 on, the device name carries the "\\.\" prefix (10
// characters for COM256), while display names never do.
TEST(Ports, TablesNameEveryPort) {
    EXPECT_EQ(PortDeviceNames()[0], "COM1");
    EXPECT_EQ(PortDeviceNames()[8], "COM9");
    EXPECT_EQ(PortDeviceNames()[9], "\\\\.\\COM10");
    EXPECT_EQ(PortDeviceNames()[255], "\\\\.\\COM256");
    EXPECT_EQ(PortDeviceNames()[255].size(), 10u);
    EXPECT_EQ(PortDisplayNames()[9], "COM10");
    EXPECT_EQ(PortDisplayNames()[255], "COM256");
}

TEST(Ports, LinuxDeviceComesFromThePortsFolderOrTtyS) {
    const fs::path dir =
        fs::temp_directory_path() / ("tarnholm-ports-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "ports");
    fs::create_symlink("/dev/null", dir / "ports" / "COM3");
    // A link to a path that does not exist, to show the ports folder entry is used even when
    // dangling.
    fs::create_symlink(dir / "nowhere", dir / "ports" / "COM4"); // dangling

    // A COMn link in the "ports" folder under the given base is returned as the link's own path,
    // not its target. Without one, port n maps to /dev/ttyS(n - 1), also when the base is empty.
    EXPECT_EQ(linuxPortDevice(3, dir.string()), (dir / "ports" / "COM3").string());
    EXPECT_EQ(linuxPortDevice(4, dir.string()), (dir / "ports" / "COM4").string());
    EXPECT_EQ(linuxPortDevice(1, dir.string()), "/dev/ttyS0");
    EXPECT_EQ(linuxPortDevice(12, dir.string()), "/dev/ttyS11");
    EXPECT_EQ(linuxPortDevice(256, ""), "/dev/ttyS255");
    fs::remove_all(dir);
}

TEST(Ports, StopBitsAndParity) {
    // Only 1.5 and 2.0 pick other settings; 1.0, 1.25 and 3.0 all give one stop bit. For parity, 2
    // gives even and 0 or the unknown 9 give none.
    EXPECT_EQ(stopBitsFor(1.0), QSerialPort::OneStop);
    EXPECT_EQ(stopBitsFor(1.25), QSerialPort::OneStop);
    EXPECT_EQ(stopBitsFor(1.5), QSerialPort::OneAndHalfStop);
    EXPECT_EQ(stopBitsFor(2.0), QSerialPort::TwoStop);
    EXPECT_EQ(stopBitsFor(3.0), QSerialPort::OneStop);
    EXPECT_EQ(parityFor(0), QSerialPort::NoParity);
    EXPECT_EQ(parityFor(2), QSerialPort::EvenParity);
    EXPECT_EQ(parityFor(9), QSerialPort::NoParity);
}

TEST(Ports, RefusedOpenIsExplainedByItsCause) {
    // Two errno values mean the device is missing, two mean access was refused and EBUSY means
    // another program holds it.
    EXPECT_EQ(classifyOpenError(ENOENT), OpenFailure::NotFound);
    EXPECT_EQ(classifyOpenError(ENODEV), OpenFailure::NotFound);
    EXPECT_EQ(classifyOpenError(EACCES), OpenFailure::PermissionDenied);
    EXPECT_EQ(classifyOpenError(EPERM), OpenFailure::PermissionDenied);
    EXPECT_EQ(classifyOpenError(EBUSY), OpenFailure::Busy);
    // A path that does not exist is diagnosed as NotFound without any open attempt being needed by
    // the caller.
    EXPECT_EQ(diagnoseOpenFailure("/nonexistent/ttyS9"), OpenFailure::NotFound);

    // Four access descriptions: a device with a group to advise, the same with loginPending set, a
    // device with no group, and the last one with a udev rule sample.
    DeviceAccess dialout;
    dialout.device = "/dev/ttyS0";
    dialout.groupToJoin = "dialout";
    DeviceAccess pending = dialout;
    pending.loginPending = true;
    DeviceAccess noGroup;
    noGroup.device = "/dev/ttyUSB0";
    DeviceAccess withRule = noGroup;
    withRule.udevRuleSample = "/usr/share/tarnholmp/udev/60-tarnholmp.rules";
    // Every permission message starts this way and uses the display name passed in, "COM1", not
    // the device path.
    const std::string denied = "\"COM1\" cannot be opened: no permission to use ";
    const struct {
        OpenFailure failure;
        std::string devicePath;
        DeviceAccess access;
        std::string text;
    } cases[] = {
        {OpenFailure::Busy, "\\\\.\\COM12", {}, "\"COM1\" is used by another application now!"},
        {OpenFailure::NotFound,
         "/dev/ttyS1",
         {},
         "\"COM1\" is not available: the device /dev/ttyS1 does not exist."},
        {OpenFailure::PermissionDenied, "/dev/ttyS0", dialout,
         denied + "/dev/ttyS0.\nAdd your user to the group \"dialout\" and log in again."},
        {OpenFailure::PermissionDenied, "/dev/ttyS0", pending,
         denied + "/dev/ttyS0.\nYour user was added to the group \"dialout\", which may use it, "
                  "after this login began: log in again."},
        {OpenFailure::PermissionDenied, "/home/u/ports/COM1", noGroup,
         denied + "/dev/ttyUSB0 (/home/u/ports/COM1 points to it).\nAsk the administrator for "
                  "read and write access to /dev/ttyUSB0, for example with a udev rule."},
        {OpenFailure::PermissionDenied, "/dev/ttyUSB0", withRule,
         denied + "/dev/ttyUSB0.\nAsk the administrator for read and write access to "
                  "/dev/ttyUSB0, for example with a udev rule like "
                  "/usr/share/tarnholmp/udev/60-tarnholmp.rules."},
        {OpenFailure::NotATerminal, "/p/COM1", DeviceAccess{"/dev/null", {}, false, {}},
         "\"COM1\" is not a serial port: /dev/null (/p/COM1 points to it) is a device of "
         "another kind."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // When devicePath differs from access.device, the message names the device and adds
        // "(devicePath points to it)". The advice is then one of three: join groupToJoin; log in
        // again when loginPending is set; or ask the administrator, naming the udev rule sample
        // when it is set. Busy and NotFound ignore the access description.
        EXPECT_EQ(openFailureMessage(c.failure, "COM1", c.devicePath, c.access), c.text);
    }
}

// The group a message may advise: only one that may read and write the device, never root, and
// not one this process holds already.
TEST(Ports, OnlyAGroupThatHelpsIsAdvised) {
    // Modes are st_mode values in octal; 020000 marks a character device, and the middle digit
    // gives the group's rights.
    const struct {
        unsigned mode;
        unsigned gid;
        std::string name;
        std::vector<unsigned> held;
        std::string advised;
    } cases[] = {
        {020660, 20, "dialout", {0}, "dialout"},
        {020600, 20, "dialout", {0}, ""},        // the group may not use it
        {020640, 20, "dialout", {0}, ""},        // read only
        {020620, 5, "tty", {0}, ""},             // write only, as a terminal of the computer
        {020660, 0, "root", {1000}, ""},         // root's group is the administrator's
        {020660, 20, "dialout", {1000, 20}, ""}, // held already: joining changes nothing
        {020666, 20, "dialout", {1000}, "dialout"},
        {020660, 20, "", {1000}, ""}, // a group without a name cannot be joined
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + c.name);
        // Returns the group name to advise, or an empty string when joining would not help: the
        // group needs both read and write bits, a nonzero gid, a name, and must not already be in
        // held.
        EXPECT_EQ(groupWorthJoining(c.mode, c.gid, c.name, c.held), c.advised);
    }
}

// A device the user may not open, run as a user without root's rights (root may open anything,
// so as root the attempt runs in a child that gave root up). The message names the device behind
// the link and a group only when that group would give access.
TEST(Ports, RefusedPermissionAdvisesWhatWouldHelp) {
    // Only root can chown the files to other groups and then change to another user.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to other groups and then give root up";
    const struct group* dialoutGroup = ::getgrnam("dialout");
    ASSERT_NE(dialoutGroup, nullptr);
    // The test needs a "dialout" group on the system; its gid is used for the files that should
    // lead to advice.
    const gid_t dialout = dialoutGroup->gr_gid;
    const fs::path dir =
        fs::temp_directory_path() / ("tarnholm-perm-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "ports");
    ::chmod(dir.c_str(), 0755);
    ::chmod((dir / "ports").c_str(), 0755);
    // Each case builds a file with a group and mode, links ports/COM5 to it and expects advice to
    // join dialout only when dialout may read and write it.
    const struct {
        const char* name;
        gid_t group;
        mode_t mode;
        bool groupAdvised;
    } cases[] = {
        {"ttyGROUP", dialout, 0660, true},
        {"ttyROOT", 0, 0660, false},
        {"ttyREADONLY", dialout, 0640, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path device = dir / c.name;
        const fs::path link = dir / "ports" / "COM5";
        // One byte is written so the path exists as a regular file, which is then given root as
        // owner and the case's group and mode.
        std::ofstream(device).put('x');
        ASSERT_EQ(::chown(device.c_str(), 0, c.group), 0);
        ASSERT_EQ(::chmod(device.c_str(), c.mode), 0);
        // The link from the previous case is removed first, since create_symlink fails if the path
        // exists.
        fs::remove(link);
        fs::create_symlink(device, link);
        // The message names the file behind the link and the link itself, then gives either the
        // group advice or the administrator advice.
        const std::string expected =
            "\"COM5\" cannot be opened: no permission to use " + device.string() + " (" +
            link.string() + " points to it).\n" +
            (c.groupAdvised ? "Add your user to the group \"dialout\" and log in "
                              "again."
                            : "Ask the administrator for read and write access to " +
                                  device.string() + ", for example with a udev rule.");

        // The open runs in a child so the parent keeps root for the later cases and for removing
        // the folder.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Supplementary groups and the gid are dropped while still root; after setuid(65534)
            // the process could no longer change them. Failure exits with 3.
            if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            RecordingPrompter prompter;
            TSerial serial(link.string(), "COM5", prompter);
            // Open must return false and leave the port closed; otherwise the child exits with 1.
            if (serial.Open(1200, 0, 8, 1.0) || serial.IsOpen())
                ::_exit(1);
            // Exactly one box must be shown, with the port caption and the expected text.
            const bool right = prompter.boxes.size() == 1 &&
                               prompter.boxes[0].caption == kPortCaption &&
                               prompter.boxes[0].text == expected;
            // On a mismatch the shown text goes to stderr so the parent's failure can be
            // understood.
            if (!right && !prompter.boxes.empty())
                std::fprintf(stderr, "box: %s\n", prompter.boxes[0].text.c_str());
            ::_exit(right ? 0 : 2);
        }
        int status = 0;
        // _exit in the child skips gtest's exit handlers, so the parent alone reports the outcome
        // through this exit code.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1 opened, 2 wrong box, 3 could not give root up";
    }
    fs::remove_all(dir);
}

// Whatever is not a serial line is refused as such, before anything is written to it: a file, a
// folder, a loop of links, a disk, the terminals of this computer and devices of other kinds.
TEST(Ports, SomethingThatIsNoSerialLineIsNotASerialPort) {
    const fs::path dir =
        fs::temp_directory_path() / ("tarnholm-notaport-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    { std::ofstream(dir / "plain.txt") << "x"; }
    // Two links pointing at each other form a loop that cannot be resolved.
    fs::create_symlink(dir / "loopB", dir / "loopA");
    fs::create_symlink(dir / "loopA", dir / "loopB");
    // A link to /dev/null checks that the message names the target and the link.
    fs::create_symlink("/dev/null", dir / "COM3");
    struct Case {
        fs::path path;
        std::string why; // the message after "is not a serial port: "
    };
    const std::string file = " is a file or a folder, not a device.";
    const std::string other = " is a device of another kind.";
    const std::string terminal = " is a terminal of this computer, not a serial line.";
    const Case cases[] = {
        {dir / "plain.txt", (dir / "plain.txt").string() + file},
        {dir / "folder", (dir / "folder").string() + file},
        {dir / "loopA", (dir / "loopA").string() + " is a loop of symbolic links."},
        {"/dev/null", "/dev/null" + other},
        {"/dev/zero", "/dev/zero" + other},
        {"/dev/full", "/dev/full" + other},
        {dir / "COM3", "/dev/null (" + (dir / "COM3").string() + " points to it)" + other},
        {"/dev/tty", "/dev/tty" + terminal},
        {"/dev/console", "/dev/console" + terminal},
        {"/dev/tty1", "/dev/tty1" + terminal},
        {"/dev/loop0", "/dev/loop0 is a disk (a block device)."},
        // Neither a memory device nor a terminal by its numbers: the device itself is asked.
        {"/dev/fuse", "/dev/fuse" + other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        std::error_code ec;
        // A path that does not exist here is skipped; the is_symlink test keeps the loop links,
        // which fs::exists reports as absent.
        if (!fs::exists(c.path, ec) && !fs::is_symlink(c.path, ec)) {
            std::printf("(%s is not on this system)\n", c.path.c_str());
            continue;
        }
        RecordingPrompter prompter;
        TSerial serial(c.path.string(), "COM3", prompter);
        // Open must refuse every case, and the port must stay closed.
        EXPECT_FALSE(serial.Open(1200, 0, 8, 1.0));
        EXPECT_FALSE(serial.IsOpen());
        ASSERT_EQ(prompter.boxes.size(), 1u);
        // One error box with the port caption and the reason after "is not a serial port: ".
        EXPECT_EQ(prompter.boxes[0],
                  MessageBox::captioned(kPortCaption, "\"COM3\" is not a serial port: " + c.why,
                                        BoxIcon::Error));
    }
    // The plain file was not written to.
    EXPECT_EQ(fs::file_size(dir / "plain.txt"), 1u);
    fs::remove_all(dir);
}
