// A series on two and four ports at once: one thread, one simulated pager and one virtual clock
// per port, one log and one series file.

#include "commands/ParallelSeries.h"
#include "files/DefaultCodeplug.h"
#include "sim/CodeplugText.h"
#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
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

class SwappablePort : public BytePort {
public:
    std::unique_ptr<sim::SimPort> inner;
    bool purge() override { return inner->purge(); }
    bool writeByte(std::uint8_t b) override { return inner->writeByte(b); }
    bool readByte(std::uint8_t& b) override { return inner->readByte(b); }
};

// One port of the bench with everything it owns; nothing here is shared with another port.
struct Station {
    CodeplugImage image = defaultCodeplug();
    EditorState state;
    FileBuffers buffers;
    RecordingPrompter prompter;
    NullProgress progress;
    FileContext files{image, state, buffers, prompter, progress};
    EditorModel editor{image, state, prompter};
    sim::SimPager pager;
    VirtualClock clock;
    SwappablePort port;
    PagerLink link;
    PagerSession session{port, clock, link, prompter, progress, {}};
    std::vector<Fault> faultOnAttempt1;
    std::vector<u32> held; // code A of each pager after its unit

    Station() {
        startFromDefault(image, state);
        editor.refreshPage(0);
    }
};

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(ParallelSeries, TwoAndFourPortsNeverShareAnAddress) {
    for (const int portCount : {2, 4}) {
        SCOPED_TRACE(portCount);
        const fs::path dir =
            fs::temp_directory_path() /
            ("tarnholm-parallel-" + std::to_string(getpid()) + "-" + std::to_string(portCount));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / "series.dat";
        {
            Station seed;
            seed.image.setCapcodeAddress(0, 200000);
            seed.image.setCodeOff(0, false);
            ASSERT_EQ(saveFile(seed.files, file.string()).status, SaveStatus::Saved);
        }
        std::vector<std::unique_ptr<Station>> stations;
        std::vector<SeriesPort> ports;
        for (int p = 0; p < portCount; ++p)
            stations.push_back(std::make_unique<Station>());
        // The first pager on port 1 refuses block 1: its addresses go to the next unit.
        stations[0]->faultOnAttempt1 = {Fault{FaultKind::Nak, Exchange::Write, 0x0100, 1}};
        // Every port holds its first unit before any unit runs, so each port takes part whatever
        // order the threads start in (units are cheap on a virtual clock: one thread could
        // otherwise take them all).
        std::latch firstUnits(portCount);
        for (int p = 0; p < portCount; ++p) {
            Station& s = *stations[std::size_t(p)];
            ports.push_back(SeriesPort{"sim" + std::to_string(p + 1), s.editor, s.files, s.session,
                                       [&s, &firstUnits](int attempt) {
                                           if (attempt == 1)
                                               firstUnits.arrive_and_wait();
                                           s.pager = sim::SimPager();
                                           s.port.inner =
                                               std::make_unique<sim::SimPort>(s.pager, s.clock);
                                           if (attempt == 1)
                                               for (const Fault& f : s.faultOnAttempt1)
                                                   s.pager.addFault(f);
                                           return true;
                                       }});
        }
        std::map<std::string, Station*> byName;
        for (int p = 0; p < portCount; ++p)
            byName["sim" + std::to_string(p + 1)] = stations[std::size_t(p)].get();

        std::string error;
        const auto log = SeriesLog::open(dir / "series.csv", error);
        ASSERT_TRUE(log) << error;
        SeriesRequest request;
        request.file = file;
        request.steps = SeriesSettings{false, {3, 0, 0, 0, 0, 0}};
        request.units = 12;
        const ParallelSeriesResult r =
            runParallelSeries(ports, *log, SeriesHistory{}, request, [&](const SeriesLogEntry& e) {
                // Called on the port's own thread, right after its unit. A partly written pager
                // may hold the address too; it must be programmed again.
                Station* s = byName.at(e.port);
                if (e.programmed())
                    s->held.push_back(s->pager.image().capcodeAddress(0));
            });

        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.status, CommandStatus::Ok);
        EXPECT_EQ(r.programmedNow, 12);
        EXPECT_EQ(r.failedNow, 1);

        std::vector<SeriesLogEntry> entries;
        std::istringstream in(readAll(dir / "series.csv"));
        for (std::string line; std::getline(in, line);)
            if (auto e = parseLogLine(line))
                entries.push_back(*e);
        ASSERT_EQ(entries.size(), 13u);
        std::set<std::string> given;
        std::set<std::string> portsUsed;
        std::string failedAddress;
        for (const SeriesLogEntry& e : entries) {
            portsUsed.insert(e.port);
            if (!e.programmed()) {
                EXPECT_EQ(e.port, "sim1");
                failedAddress = e.capcodes[0];
                continue;
            }
            EXPECT_TRUE(given.insert(e.capcodes[0]).second) << e.capcodes[0] << " twice";
        }
        // The twelve programmed pagers hold the first twelve addresses of the series, the failed
        // unit's among them (handed on to another unit).
        std::set<std::string> expected;
        for (int i = 0; i < 12; ++i)
            expected.insert(addressText(200000 + 3 * i));
        EXPECT_EQ(given, expected);
        EXPECT_EQ(given.count(failedAddress), 1u);
        EXPECT_EQ(int(portsUsed.size()), portCount);
        // Each programmed pager holds what its line says, and no two hold one address.
        std::multiset<std::string> heldTexts;
        for (const auto& s : stations)
            for (u32 a : s->held)
                heldTexts.insert(addressText(a));
        for (const std::string& a : given)
            EXPECT_EQ(heldTexts.count(a), 1u) << a;
        // The file holds the next free address.
        std::string readError;
        const auto next = sim::readCodeplugFile(readAll(file), readError);
        ASSERT_TRUE(next) << readError;
        EXPECT_EQ(next->capcodeAddress(0), 200000u + 3 * 12);
        fs::remove_all(dir);
    }
}
