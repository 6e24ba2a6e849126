// Port names, the device of a port on Linux, line settings and the messages of a refused open.

#include "link/OpenFailure.h"
#include "link/PortNames.h"
#include "link/TSerial.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tarnholm;
namespace fs = std::filesystem;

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
    fs::create_symlink(dir / "nowhere", dir / "ports" / "COM4"); // dangling

    EXPECT_EQ(linuxPortDevice(3, dir.string()), (dir / "ports" / "COM3").string());
    EXPECT_EQ(linuxPortDevice(4, dir.string()), (dir / "ports" / "COM4").string());
    EXPECT_EQ(linuxPortDevice(1, dir.string()), "/dev/ttyS0");
    EXPECT_EQ(linuxPortDevice(12, dir.string()), "/dev/ttyS11");
    EXPECT_EQ(linuxPortDevice(256, ""), "/dev/ttyS255");
    fs::remove_all(dir);
}

TEST(Ports, StopBitsAndParity) {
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
    EXPECT_EQ(classifyOpenError(ENOENT), OpenFailure::NotFound);
    EXPECT_EQ(classifyOpenError(ENODEV), OpenFailure::NotFound);
    EXPECT_EQ(classifyOpenError(EACCES), OpenFailure::PermissionDenied);
    EXPECT_EQ(classifyOpenError(EPERM), OpenFailure::PermissionDenied);
    EXPECT_EQ(classifyOpenError(EBUSY), OpenFailure::Busy);

    EXPECT_EQ(openFailureMessage(OpenFailure::Busy, "COM12", "\\\\.\\COM12", "dialout"),
              "\"COM12\" is used by another application now!");
    EXPECT_EQ(openFailureMessage(OpenFailure::PermissionDenied, "COM1", "/dev/ttyS0", "dialout"),
              "\"COM1\" cannot be opened: no permission to use /dev/ttyS0.\n"
              "Add your user to the group \"dialout\" and log in again.");
    EXPECT_EQ(openFailureMessage(OpenFailure::NotFound, "COM2", "/dev/ttyS1", "dialout"),
              "\"COM2\" is not available: the device /dev/ttyS1 does not exist.");

    EXPECT_EQ(diagnoseOpenFailure("/nonexistent/ttyS9"), OpenFailure::NotFound);
    EXPECT_EQ(deviceGroup("/nonexistent/ttyS9"), "dialout");
}

TEST(Ports, SomethingThatIsNoDeviceIsNotASerialPort) {
    const fs::path dir =
        fs::temp_directory_path() / ("tarnholm-notaport-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    { std::ofstream(dir / "plain.txt") << "x"; }
    fs::create_symlink(dir / "loopB", dir / "loopA");
    fs::create_symlink(dir / "loopA", dir / "loopB");
    struct Case {
        fs::path path;
        std::string why;
    };
    const Case cases[] = {
        {dir / "plain.txt", " is a file or a folder, not a device."},
        {dir / "folder", " is a file or a folder, not a device."},
        {dir / "loopA", " is a loop of symbolic links."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        RecordingPrompter prompter;
        TSerial serial(c.path.string(), "COM3", prompter);
        EXPECT_FALSE(serial.Open(1200, 0, 8, 1.0));
        EXPECT_FALSE(serial.IsOpen());
        ASSERT_EQ(prompter.boxes.size(), 1u);
        EXPECT_EQ(prompter.boxes[0],
                  MessageBox::captioned(kPortCaption,
                                        "\"COM3\" is not a serial port: " + c.path.string() + c.why,
                                        BoxIcon::Error));
    }
    // The plain file was not written to.
    EXPECT_EQ(fs::file_size(dir / "plain.txt"), 1u);
    fs::remove_all(dir);
}
