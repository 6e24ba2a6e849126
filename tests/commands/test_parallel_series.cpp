// A series on several ports at once: one thread, one simulated pager and one virtual clock per
// port, one log and one series file.

#include "SeriesStation.h"

#include <latch>
#include <map>
#include <set>

using namespace series_test;
using sim::Exchange;
using sim::Fault;
using sim::FaultKind;

namespace {

// Every address that two pagers (of any station) hold in code A.
std::vector<u32> heldTwice(const std::vector<std::unique_ptr<Station>>& stations, u32 blank) {
    std::multiset<u32> held;
    for (const auto& s : stations)
        for (const auto& p : s->pagers)
            if (p->image().capcodeAddress(0) != blank)
                held.insert(p->image().capcodeAddress(0));
    std::vector<u32> twice;
    for (u32 a : held)
        if (held.count(a) > 1 && (twice.empty() || twice.back() != a))
            twice.push_back(a);
    return twice;
}

} // namespace

TEST(ParallelSeries, TwoAndFourPortsNeverShareAnAddress) {
    for (const int portCount : {2, 4}) {
        SCOPED_TRACE(portCount);
        Folder folder("parallel-" + std::to_string(portCount));
        const fs::path file = folder.codeplug(200000);
        std::vector<std::unique_ptr<Station>> stations;
        for (int p = 0; p < portCount; ++p)
            stations.push_back(std::make_unique<Station>(1000 * p));
        // Every port holds its first unit before any unit runs, so each port takes part whatever
        // order the threads start in (units are cheap on a virtual clock: one thread could
        // otherwise take them all).
        std::latch firstUnits(portCount);
        for (auto& s : stations)
            s->before = [&firstUnits](int nth) {
                if (nth == 1)
                    firstUnits.arrive_and_wait();
                return true;
            };
        // The first pager on port 1 refuses its version query: nothing is written, and its
        // addresses go to the next unit.
        stations[0]->faultsFor = [](int nth) {
            return nth == 1 ? std::vector<Fault>{Fault{FaultKind::Nak, Exchange::Version, -1, 0}}
                            : std::vector<Fault>{};
        };
        std::vector<Station*> raw;
        for (auto& s : stations)
            raw.push_back(s.get());
        const SeriesResult r = runOn(raw, folder.log(), requestFor(file, 12, 3));

        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.status, CommandStatus::Ok);
        EXPECT_EQ(r.programmedNow, 12);
        EXPECT_EQ(r.failedNow, 1);
        std::set<std::string> given;
        std::set<std::string> portsUsed;
        for (const SeriesLogEntry& e : entriesOf(folder.log())) {
            portsUsed.insert(e.port);
            if (e.programmed()) {
                EXPECT_TRUE(given.insert(e.capcodes[0]).second) << e.capcodes[0] << " twice";
            }
        }
        // The twelve programmed pagers hold the first twelve addresses of the series, the failed
        // unit's among them (handed on to another unit).
        std::set<std::string> expected;
        for (int i = 0; i < 12; ++i)
            expected.insert(addressText(200000 + 3 * i));
        EXPECT_EQ(given, expected);
        EXPECT_EQ(int(portsUsed.size()), portCount);
        EXPECT_TRUE(heldTwice(stations, defaultCodeplug().capcodeAddress(0)).empty());
        EXPECT_EQ(addressInFile(file), 200000 + 3 * 12);
    }
}

// One port NAKs every write: after three failed pagers in a row it is retired with a line, and
// the healthy port programs the whole series; the bad pagers' addresses are never handed out
// again (each was written to before it refused).
TEST(ParallelSeries, AFailingPortIsRetiredAndTheOthersFinishTheSeries) {
    Folder folder("retire");
    const fs::path file = folder.codeplug(300000);
    std::vector<std::unique_ptr<Station>> stations;
    stations.push_back(std::make_unique<Station>(0));
    stations.push_back(std::make_unique<Station>(1000));
    // The healthy port's second pager waits until the bad port has failed three times, so the
    // series is not over before the bad port could be retired.
    std::latch badPortFailed(3);
    stations[0]->before = [&badPortFailed](int nth) {
        if (nth == 2)
            badPortFailed.wait();
        return true;
    };
    stations[1]->faultsFor = [](int) {
        return std::vector<Fault>{Fault{FaultKind::Nak, Exchange::Write, 0x0100, 0}};
    };
    SeriesHooks hooks = fixedTimeHooks();
    hooks.unitDone = [&](const SeriesLogEntry& e) {
        if (e.port == "sim2")
            badPortFailed.count_down();
    };
    const SeriesResult r =
        runOn({stations[0].get(), stations[1].get()}, folder.log(), requestFor(file, 8, 1), hooks);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.programmedNow, 8);
    EXPECT_EQ(r.failedNow, 3);
    EXPECT_EQ(stations[1]->pagers.size(), 3u);
    EXPECT_EQ(stations[0]->pagers.size(), 8u);
    EXPECT_NE(std::find(r.notes.begin(), r.notes.end(),
                        "sim2: retired after 3 failed pagers in a row; the other ports go on."),
              r.notes.end());
    EXPECT_TRUE(heldTwice(stations, defaultCodeplug().capcodeAddress(0)).empty());
    EXPECT_EQ(addressInFile(file), 300000 + 11);
}
