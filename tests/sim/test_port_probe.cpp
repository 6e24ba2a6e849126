// Finding the pager by itself, in process: which ports are tried (each device once), what asking a
// port sends (the version query and nothing else), and which port items count as present.

#include "link/PortProbe.h"
#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace tarnholm;
using namespace tarnholm::sim;
namespace fs = std::filesystem;

namespace {

struct ScratchDir {
    fs::path path;
    ScratchDir() {
        path = fs::temp_directory_path() /
               ("tarnholm-probe-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path / "ports");
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const {
        std::ofstream(path / name) << "";
        return (path / name).string();
    }
    std::string link(int n, const std::string& target) const {
        const fs::path entry = path / "ports" / ("COM" + std::to_string(n));
        fs::create_symlink(target, entry);
        return entry.string();
    }
};

std::vector<std::string> names(const std::vector<ProbeCandidate>& candidates) {
    std::vector<std::string> out;
    for (const ProbeCandidate& c : candidates)
        out.push_back(c.name);
    return out;
}

} // namespace

TEST(PortProbe, EachDeviceIsTriedOnceLinksFirstInPortOrder) {
    ScratchDir dir;
    const std::string one = dir.file("one");
    const std::string two = dir.file("two");
    const std::string three = dir.file("three");
    const std::string com10 = dir.link(10, three);
    dir.link(2, one);
    dir.link(3, (dir.path / "unplugged").string()); // dangling: kept, the probe says it is missing
    dir.link(4, one);                               // a second name of COM2's device
    const std::string com2 = (dir.path / "ports" / "COM2").string();

    // The system lists COM2's device under its own name, and one device no link leads to.
    const auto candidates = probeCandidates({one, two}, dir.path.string());
    EXPECT_EQ(names(candidates), (std::vector<std::string>{"COM2", "COM3", "COM10", two}));
    EXPECT_EQ(candidates[0].device, com2);
    EXPECT_EQ(candidates[2].device, com10);
    EXPECT_EQ(candidates[3].device, two);

    // Without a settings folder only the system's ports; a port listed twice is one.
    EXPECT_EQ(names(probeCandidates({two, two}, "")), (std::vector<std::string>{two}));
}

// Whatever is behind the port, the probe sends the four bytes of the version query and no more.
TEST(PortProbe, AskingSendsTheVersionQueryOnly) {
    struct Case {
        const char* what;
        std::optional<Fault> fault;
        ProbeState state;
        std::string firmware;
    };
    Fault silence;
    silence.kind = FaultKind::Silence;
    silence.on = Exchange::Version;
    Fault nak;
    nak.kind = FaultKind::Nak;
    nak.on = Exchange::Version;
    nak.at = 3;
    Fault badSum;
    badSum.kind = FaultKind::WrongSum;
    badSum.on = Exchange::Version;
    const std::vector<Case> cases = {
        {"a pager", std::nullopt, ProbeState::Answered, "TPS-PAGER  010205"},
        {"a pager refusing the query", nak, ProbeState::Answered, ""},
        {"nothing answers", silence, ProbeState::Silent, ""},
        {"a garbled answer", badSum, ProbeState::Silent, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimPager pager;
        pager.setFirmwareText("TPS-PAGER  010205");
        if (c.fault)
            pager.addFault(*c.fault);
        VirtualClock clock;
        SimPort port(pager, clock);
        PagerLink link;
        EXPECT_EQ(askForPager(port, clock, link), c.state);
        EXPECT_EQ(link.learnt.firmwareText, c.firmware);
        EXPECT_EQ(std::string(port.sent.begin(), port.sent.end()), "SUjV");
        EXPECT_EQ(pager.countOf(Exchange::Read) + pager.countOf(Exchange::Write) +
                      pager.countOf(Exchange::Reset),
                  0);
    }
}

TEST(PortProbe, OnlyAnsweringPortsAreCandidatesForAuto) {
    const std::vector<ProbeReport> reports = {
        {{"COM1", "/dev/a"}, ProbeState::Silent, "", ""},
        {{"COM2", "/dev/b"}, ProbeState::Answered, "TPS-PAGER  010205", ""},
        {{"COM3", "/dev/c"}, ProbeState::Busy, "", "held"},
        {{"/dev/d", "/dev/d"}, ProbeState::Answered, "", ""},
    };
    const auto answering = answeringPorts(reports);
    ASSERT_EQ(answering.size(), 2u);
    EXPECT_EQ(answering[0].port.name, "COM2");
    EXPECT_EQ(answering[1].port.name, "/dev/d");
    EXPECT_EQ(describePort(answering[0].port), "COM2 (/dev/b)");
    EXPECT_EQ(describePort(answering[1].port), "/dev/d");
}

// The Setup menu marks a port when the system lists its device, or when ports/COMn leads to a
// character device; a dangling link, a link to a plain file or an unlisted device is no port.
TEST(PortProbe, PresentPorts) {
    ScratchDir dir;
    dir.link(2, "/dev/null"); // a character device
    dir.link(3, (dir.path / "unplugged").string());
    dir.link(4, dir.file("plain"));
    const std::string listed = dir.file("listed");
    dir.link(8, listed); // no character device, but the system lists it
    struct Case {
        int port;
        std::vector<std::string> system;
        bool present;
    };
    const std::vector<Case> cases = {
        {2, {}, true},       {3, {}, false},
        {4, {}, false},      {5, {"/dev/ttyS4"}, true},
        {5, {}, false},      {6, {"/dev/ttyS4"}, false},
        {7, {"COM7"}, true}, // listed by name, as Windows lists its ports
        {8, {listed}, true}, {8, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        EXPECT_EQ(portPresent(c.port, dir.path.string(), c.system), c.present);
    }
}
