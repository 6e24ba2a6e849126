// A series on a ledger another bench shares: when the other bench takes addresses this run was
// about to use, the reservation is refused and the same pager gets the next free addresses; the
// series goes on. In virtual time, with the CSV log standing in for the shared ledger.

#include "SeriesStation.h"

#include <algorithm>
#include <mutex>
#include <set>

using namespace series_test;

namespace {

// The log as a shared ledger would be: before a chosen reservation of ours, another bench
// reserves and programs addresses of its own series file (those the ledger does not hold yet); a
// reservation holding any address the ledger already has is refused, as the database refuses it.
class SharedLog : public Ledger {
public:
    SharedLog(SeriesLog& inner, const SeriesRequest& request)
        : m_inner(inner), m_request(request) {}
    // Code A addresses the other bench takes just before our nth reservation (1-based).
    int otherBenchBefore = 0;
    std::vector<u32> otherBenchTakes;
    std::vector<u32> tookByOtherBench;

    std::optional<SeriesHistory> replay(std::string& error) override {
        return m_inner.replay(error);
    }
    bool reserve(const SeriesLogEntry& unit, std::string& error) override {
        // The database serialises reservations; so does this stand-in (the ports run on threads).
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (++m_reserves == otherBenchBefore)
            for (u32 address : otherBenchTakes)
                otherBench(address);
        const auto now = m_inner.replay(error);
        if (!now)
            return false;
        for (int k = 0; k < kCodeCount; ++k) {
            const std::string& a = unit.capcodes[std::size_t(k)];
            if (!a.empty() && m_request.steps.steps[std::size_t(k)] != 0 &&
                now->isUsed(k, u32(std::stoul(a)))) {
                error = "code A " + a + " is held by another unit";
                return false;
            }
        }
        return m_inner.reserve(unit, error);
    }
    bool record(const SeriesLogEntry& unit, std::string& error) override {
        return m_inner.record(unit, error);
    }
    std::string describe() const override { return "the shared ledger"; }

private:
    void otherBench(u32 address) {
        std::string error;
        const auto now = m_inner.replay(error);
        ASSERT_TRUE(now) << error;
        if (now->isUsed(0, address))
            return; // ours already: the other bench's reservation would be refused
        tookByOtherBench.push_back(address);
        SeriesLogEntry e;
        e.time = "2026-12-12T19:00:00Z";
        e.unit = "bench2-" + std::to_string(address);
        e.port = "bench2:/dev/ttyUSB0";
        e.file = "/bench2/series.dat";
        e.capcodes[0] = std::to_string(address);
        e.result = "reserved";
        EXPECT_TRUE(m_inner.append(e, error)) << error;
        e.result = "programmed";
        EXPECT_TRUE(m_inner.append(e, error)) << error;
    }

    SeriesLog& m_inner;
    const SeriesRequest& m_request;
    std::mutex m_mutex;
    int m_reserves = 0;
};

struct TakenCase {
    const char* name;
    int ports;
    int before; // our reservation the other bench comes before
    std::vector<u32> takes;
};

} // namespace

// Code A starts at 1234560 with a step of 2. Whatever the other bench takes is skipped after a
// single refused reservation per port (the run reads the whole ledger again), the refused unit's
// pager is
// programmed with the next free addresses without another pager being asked for, no port is
// retired (one failure would retire it here), nothing is recorded for the refused unit, and no
// address is on two pagers.
TEST(SharedLedger, AddressesAnotherBenchTookMeanwhileAreSkippedAndTheSeriesGoesOn) {
    const std::vector<TakenCase> cases = {
        {"the next address", 1, 1, {1234560}},
        {"a run of addresses", 1, 1, {1234560, 1234562, 1234564, 1234566}},
        {"the second unit's address", 1, 2, {1234562}},
        {"two ports, a run of addresses", 2, 2, {1234564, 1234566, 1234570}},
    };
    for (const TakenCase& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder("shared");
        const fs::path file = folder.codeplug(1234560);
        SeriesRequest request = requestFor(file, 4);
        request.retireAfter = 1;
        std::string error;
        const auto log = SeriesLog::open(folder.log(), seriesFileIdentity(file), error);
        ASSERT_TRUE(log) << error;
        SharedLog ledger(*log, request);
        ledger.otherBenchBefore = c.before;
        ledger.otherBenchTakes = c.takes;
        std::vector<std::unique_ptr<Station>> stations;
        std::vector<SeriesPort> ports;
        for (int i = 0; i < c.ports; ++i) {
            stations.push_back(std::make_unique<Station>(100 * i));
            ports.push_back(stations.back()->seriesPort("sim" + std::to_string(i + 1)));
        }
        const SeriesResult r = runSeries(ports, ledger, SeriesHistory{}, request, fixedTimeHooks());

        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.status, CommandStatus::Ok);
        EXPECT_EQ(r.programmedNow, 4);
        EXPECT_EQ(r.failedNow, 0);
        EXPECT_TRUE(r.notes.empty()) << r.notes.front();
        std::multiset<u32> onPagers;
        std::size_t pagers = 0;
        int refusals = 0;
        for (const auto& s : stations) {
            // A port that started after the other had taken every unit never wrote its pager.
            for (const auto& p : s->pagers) {
                if (p->countOf(sim::Exchange::Write) == 0)
                    continue;
                ++pagers;
                onPagers.insert(p->image().capcodeAddress(0));
            }
            for (const auto& box : s->prompter.boxes)
                refusals +=
                    box.text.find("taken on another bench meanwhile (code A ") != std::string::npos;
        }
        EXPECT_EQ(pagers, 4u);
        EXPECT_GE(refusals, 1);
        EXPECT_LE(refusals, c.ports);
        EXPECT_FALSE(ledger.tookByOtherBench.empty());
        for (u32 a : onPagers) {
            EXPECT_EQ(onPagers.count(a), 1u) << a;
            EXPECT_EQ(std::count(ledger.tookByOtherBench.begin(), ledger.tookByOtherBench.end(), a),
                      0)
                << a;
        }
        // Our units in the ledger: four reservations, four programmed, nothing else.
        const auto history = log->replay(error);
        ASSERT_TRUE(history) << error;
        EXPECT_EQ(history->programmed, 4);
        EXPECT_EQ(history->failed, 0);
        EXPECT_TRUE(history->unknown.empty());
        // The file moved past every address this bench's pagers hold.
        EXPECT_EQ(addressInFile(file), *onPagers.rbegin() + 2);
    }
}
