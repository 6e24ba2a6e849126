// A series through the command layer: pager after pager against simulated pagers in virtual
// time, with a real codeplug file and a real log.

#include "commands/Series.h"
#include "files/DefaultCodeplug.h"
#include "sim/CodeplugText.h"
#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <unistd.h>

using namespace tarnholm;
using namespace tarnholm::commands;
namespace fs = std::filesystem;
using sim::Exchange;
using sim::Fault;
using sim::FaultKind;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> linesOf(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(readAll(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<SeriesLogEntry> entriesOf(const fs::path& path) {
    std::vector<SeriesLogEntry> out;
    for (const std::string& line : linesOf(path))
        if (auto e = parseLogLine(line))
            out.push_back(*e);
    return out;
}

long long addressInFile(const fs::path& path) {
    std::string error;
    const auto image = sim::readCodeplugFile(readAll(path), error);
    return image ? image->capcodeAddress(0) : -1;
}

struct Folder {
    fs::path dir;
    explicit Folder(const std::string& name) {
        dir = fs::temp_directory_path() /
              ("tarnholm-series-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~Folder() { fs::remove_all(dir); }
    // A codeplug file whose code A is at address and enabled.
    fs::path codeplug(u32 address) const {
        CodeplugImage image;
        PagerData data;
        FileBuffers buffers;
        RecordingPrompter prompter;
        NullProgress progress;
        startFromDefault(image, data);
        image.setCapcodeAddress(0, address);
        image.setCodeOff(0, false);
        FileContext ctx{image, data, buffers, prompter, progress};
        EXPECT_EQ(saveFile(ctx, (dir / "series.dat").string()).status, SaveStatus::Saved);
        return dir / "series.dat";
    }
};

// One programmer; the pager on the port is replaced by a fresh one before each unit, as the
// person at the bench does.
struct Bench {
    CodeplugImage image = defaultCodeplug();
    EditorState state;
    FileBuffers buffers;
    RecordingPrompter prompter;
    NullProgress progress;
    FileContext files{image, state, buffers, prompter, progress};
    EditorModel editor{image, state, prompter};
    sim::SimPager pager;
    VirtualClock clock;
    sim::SimPort port{pager, clock};
    PagerLink link;
    PagerSession session{port, clock, link, prompter, progress, {}};

    // Per attempt (1-based): the faults of that unit's pager.
    std::map<int, std::vector<Fault>> faults;
    // The address each unit's pager holds after its unit, in order.
    std::vector<u32> held;
    int stopBeforeAttempt = 0;

    Bench() {
        startFromDefault(image, state);
        editor.refreshPage(0);
    }

    SeriesHooks hooks() {
        SeriesHooks h;
        h.waitForPager = [this](int attempt) {
            if (attempt == stopBeforeAttempt)
                return false;
            pager = sim::SimPager();
            char serial[11];
            std::snprintf(serial, sizeof serial, "SIM%07d", attempt);
            pager.setSerialNumber(serial);
            for (const Fault& f : faults[attempt])
                pager.addFault(f);
            return true;
        };
        h.unitDone = [this](const SeriesLogEntry&) {
            held.push_back(pager.image().capcodeAddress(0));
        };
        h.now = [] { return std::string("2026-12-12T20:00:00Z"); };
        return h;
    }

    SeriesResult run(const fs::path& file, const fs::path& logPath, int units, bool resume,
                     bool verify = false) {
        std::string error;
        const auto history = readSeriesLog(logPath, error);
        EXPECT_TRUE(history) << error;
        const auto log = SeriesLog::open(logPath, error);
        EXPECT_TRUE(log) << error;
        if (!history || !log)
            return {};
        SeriesRequest request;
        request.file = file;
        request.steps = SeriesSettings{false, {2, 0, 0, 0, 0, 0}};
        request.units = units;
        request.resume = resume;
        request.verify = verify;
        request.port = "COM1";
        return runSeries(editor, files, session, *log, *history, request, hooks());
    }
};

std::vector<std::string> codeA(const std::vector<SeriesLogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.capcodes[0]);
    return out;
}

std::vector<std::string> results(const std::vector<SeriesLogEntry>& entries) {
    std::vector<std::string> out;
    for (const auto& e : entries)
        out.push_back(e.result);
    return out;
}

} // namespace

// The second pager fails twice (a refused write, then a write it acknowledged but lost, which
// only verify sees); both are logged and the next pager gets the same addresses.
TEST(Series, FailedUnitsAreLoggedAndTheNextPagerGetsTheSameAddresses) {
    Folder folder("failing");
    const fs::path file = folder.codeplug(1234560);
    const fs::path logPath = folder.dir / "series.csv";
    Bench b;
    b.faults[2] = {Fault{FaultKind::Nak, Exchange::Write, 0x0100, 1}};
    b.faults[3] = {Fault{FaultKind::LostWrite, Exchange::Write, 0x0000, 0, 18}};
    const SeriesResult r = b.run(file, logPath, 3, false, true);

    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.status, CommandStatus::Ok);
    EXPECT_EQ(r.programmedNow, 3);
    EXPECT_EQ(r.failedNow, 2);
    const auto lines = linesOf(logPath);
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], kSeriesLogHeader);
    const auto entries = entriesOf(logPath);
    EXPECT_EQ(results(entries),
              (std::vector<std::string>{"programmed", "partly-written", "partly-written",
                                        "programmed", "programmed"}));
    EXPECT_EQ(codeA(entries),
              (std::vector<std::string>{"1234560", "1234562", "1234562", "1234562", "1234564"}));
    // Each pager holds what its line says; the failed ones do not hold a working codeplug.
    EXPECT_EQ(b.held[0], 1234560u);
    EXPECT_EQ(b.held[3], 1234562u);
    EXPECT_EQ(b.held[4], 1234564u);
    EXPECT_NE(b.held[2], 1234562u); // block 0 was acknowledged but not stored
    EXPECT_EQ(addressInFile(file), 1234566);

    EXPECT_EQ(entries[0].time, "2026-12-12T20:00:00Z");
    EXPECT_EQ(entries[0].port, "COM1");
    EXPECT_EQ(entries[0].serialNumber, "SIM0000001");
    EXPECT_EQ(entries[4].serialNumber, "SIM0000005");
    EXPECT_EQ(entries[0].firmware, "TPS-PAGER  010205");
    EXPECT_EQ(entries[0].frequency, b.editor.text("edtFrequency"));
    EXPECT_FALSE(entries[0].frequency.empty());
    EXPECT_EQ(entries[0].message, "Codeplug  Programmed  Successfully!");
    EXPECT_EQ(entries[1].message, "Programing Fail / " + std::string(kPartlyWritten));
    // The fresh pager holds 1234560 in code A: its word differs from 1234562's in the low byte.
    EXPECT_EQ(entries[2].message, verifyMismatchText("block 0", 20) + " / " + kPartlyWritten);
}

// An interruption while waiting for the third pager, then a crash that logged a programmed unit
// but never advanced the file, and a torn last line: the resumed series programs only the
// missing units and never hands out an address twice.
TEST(Series, ResumeContinuesFromTheLogWithoutRepeatingAnAddress) {
    Folder folder("resume");
    const fs::path file = folder.codeplug(1234560);
    const fs::path logPath = folder.dir / "series.csv";
    {
        Bench b;
        b.stopBeforeAttempt = 3;
        const SeriesResult r = b.run(file, logPath, 6, false);
        EXPECT_FALSE(r.complete);
        EXPECT_EQ(r.status, CommandStatus::Failed);
        EXPECT_EQ(r.programmedNow, 2);
        EXPECT_EQ(r.notes, std::vector<std::string>{
                               "The series was ended while waiting for the next pager."});
    }
    EXPECT_EQ(addressInFile(file), 1234564);
    {
        // The unit with 1234564 was programmed and logged; the program ended before the file
        // took the next addresses, and while writing the following line.
        SeriesLogEntry crashed = entriesOf(logPath).back();
        crashed.capcodes[0] = "1234564";
        crashed.serialNumber = "CRASHED001";
        std::ofstream out(logPath, std::ios::app | std::ios::binary);
        out << formatLogLine(crashed) << "\n" << formatLogLine(crashed).substr(0, 30);
    }
    Bench b;
    const SeriesResult r = b.run(file, logPath, 6, true);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.status, CommandStatus::Ok);
    EXPECT_EQ(r.programmedNow, 3);
    EXPECT_EQ(r.programmed, 6);

    const auto entries = entriesOf(logPath);
    EXPECT_EQ(codeA(entries), (std::vector<std::string>{"1234560", "1234562", "1234564", "1234566",
                                                        "1234568", "1234570"}));
    const std::vector<std::string> given = codeA(entries);
    const std::set<std::string> unique(given.begin(), given.end());
    EXPECT_EQ(unique.size(), entries.size());
    EXPECT_EQ(b.held, (std::vector<u32>{1234566, 1234568, 1234570}));
    EXPECT_EQ(addressInFile(file), 1234572);
    // The torn line stays on a line of its own and is not read as a unit.
    EXPECT_EQ(linesOf(logPath).size(), 1u + 6u + 1u);

    // A resume of a complete series programs nothing.
    Bench again;
    const SeriesResult none = again.run(file, logPath, 6, true);
    EXPECT_TRUE(none.complete);
    EXPECT_EQ(none.programmedNow, 0);
    EXPECT_TRUE(again.held.empty());
}

TEST(SeriesLog, LinesRoundTripAndTornOrForeignLinesAreSkipped) {
    SeriesLogEntry e;
    e.time = "2026-12-12T20:00:00Z";
    e.port = "/dev/ttyUSB0";
    e.serialNumber = "QKAPAAB123";
    e.firmware = "TPS-PAGER  010205";
    e.capcodes = {"1234560", "", "0000009", "", "", "2000000"};
    e.frequency = "930.5125";
    e.result = "failed";
    e.message = "Programing Fail / \"quoted\", with a comma\nand a break";
    const std::string line = formatLogLine(e);
    EXPECT_EQ(line.find('\n'), std::string::npos);
    const auto back = parseLogLine(line);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->capcodes, e.capcodes);
    EXPECT_EQ(back->message, "Programing Fail / \"quoted\", with a comma and a break");
    EXPECT_EQ(formatLogLine(*back), line);

    for (const std::string& bad :
         {std::string(kSeriesLogHeader), line.substr(0, line.size() - 5), std::string("a,b,c"),
          std::string(""), line.substr(0, line.find("failed")) + "fine," + "x"}) {
        EXPECT_FALSE(parseLogLine(bad)) << bad;
    }

    SeriesHistory h;
    h.add(*back);
    e.result = "programmed-unconfirmed";
    h.add(e);
    EXPECT_EQ(h.programmed, 1);
    EXPECT_EQ(h.failed, 1);
    EXPECT_TRUE(h.isUsed(0, 1234560));
    EXPECT_TRUE(h.isUsed(5, 2000000));
    EXPECT_FALSE(h.isUsed(1, 1234560));
}

// Polling: the pager just programmed answers, is taken off (silent), then the next one answers.
TEST(Series, PollingWaitsForTheOldPagerToGoAndTheNextToAnswer) {
    Bench b;
    b.pager.addFault(Fault{FaultKind::Silence, Exchange::Version, -1, 2});
    b.pager.addFault(Fault{FaultKind::Silence, Exchange::Version, -1, 3});
    EXPECT_TRUE(waitForPagerByPolling(b.session, true, 500));
    EXPECT_EQ(b.pager.countOf(Exchange::Version), 4);
    // The first pager of a series is taken as soon as it answers.
    EXPECT_TRUE(waitForPagerByPolling(b.session, false, 500));
    EXPECT_EQ(b.pager.countOf(Exchange::Version), 5);

    StopToken stop;
    stop.request();
    b.link.stop = &stop;
    EXPECT_FALSE(waitForPagerByPolling(b.session, false, 500));
}
