// A campaign of interruptions, drawn from a fixed seed: a series of three pagers on one port or
// on two is stopped at a random byte, by a kill (the process is gone: nothing more is written),
// a stop request as Ctrl-C, SIGTERM or SIGHUP make it (sometimes asked twice), a lost link, or a
// log that cannot be written (a full disk). After each stop the simulated pagers' memories, the
// series file and the log are checked, the series is resumed to its end, and then:
// - no address is held by two pagers;
// - every pager that was written to has a reservation in the log (programmed, or listed);
// - the file never moved past addresses no pager may hold;
// - every pager left partly written programs again.

#include "SeriesStation.h"

#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

using namespace series_test;
using sim::Exchange;

namespace {

struct Killed {};

enum class Kind { Kill, Interrupt, Terminate, HangUpSignal, LostLink, FullDisk };
const char* const kKindNames[] = {"SIGKILL", "SIGINT",    "SIGTERM",
                                  "SIGHUP",  "lost link", "full disk"};

// The log; once killed, every further call ends the process (throws), and on a full disk the nth
// write fails.
class CampaignLedger : public Ledger {
public:
    CampaignLedger(Ledger& inner, const std::atomic<bool>& killed)
        : m_inner(inner), m_killed(killed) {}
    int failWriteAt = 0;
    std::optional<SeriesHistory> replay(std::string& error) override {
        return m_inner.replay(error);
    }
    bool reserve(const SeriesLogEntry& unit, std::string& error) override {
        return write(error) && m_inner.reserve(unit, error);
    }
    bool record(const SeriesLogEntry& unit, std::string& error) override {
        return write(error) && m_inner.record(unit, error);
    }
    std::string describe() const override { return m_inner.describe(); }

private:
    bool write(std::string& error) {
        if (m_killed)
            throw Killed{};
        if (++m_writes >= failWriteAt && failWriteAt > 0) {
            error = "No space left on device";
            return false;
        }
        return true;
    }
    Ledger& m_inner;
    const std::atomic<bool>& m_killed;
    int m_writes = 0;
};

// Follows what the programmer sends, to tell where a unit is when the stop comes: the command
// being sent or last sent (its answer may still be coming).
class Phases {
public:
    void sent(std::uint8_t b) {
        if (m_left > 0) {
            take(b);
            return;
        }
        m_header.clear();
        m_header.push_back(b);
        if (b == 'S') {
            m_left = 1; // the second letter tells the command
        } else if (b == 'r' || b == 'w') {
            m_left = 4;
        }
    }
    // A new pager on the line.
    void reset() {
        m_wrote = false;
        m_reset = false;
        m_left = 0;
        m_phase = "handshake";
    }
    // A pause: the long ones after the reset are the pager's restart.
    void slept(int ms) {
        if (m_reset && ms >= 100)
            m_phase = "final pause";
    }
    const std::string& phase() const { return m_phase; }

private:
    void take(std::uint8_t b) {
        --m_left;
        if (m_header.size() >= 5) // data bytes of a write
            return;
        m_header.push_back(b);
        if (m_header[0] == 'S' && m_header.size() == 2) {
            m_left = b == 'U' ? 2 : 5;
            if (b == 'Q') {
                m_reset = true;
                m_phase = "reset";
            }
            return;
        }
        if (m_header.size() < 5)
            return;
        const int address = m_header[1] * 256 + m_header[2];
        const int count = m_header[3] * 256 + m_header[4] + 1;
        if (m_header[0] == 'r') {
            m_phase = m_wrote ? "verify" : address == 0x01F7 ? "handshake" : "checks";
            return;
        }
        m_left = count + 2;
        m_wrote = true;
        m_phase = address == 0x0000   ? "block 0"
                  : address == 0x0100 ? "block 1"
                  : address == 0x0200 ? "header"
                  : address == 0x020C ? "ID repair"
                                      : "data block";
    }
    std::vector<std::uint8_t> m_header;
    int m_left = 0;
    bool m_wrote = false;
    bool m_reset = false;
    std::string m_phase = "handshake";
};

bool touched(const sim::SimPager& pager) {
    for (const sim::ExchangeRecord& e : pager.exchanges())
        if (e.kind == Exchange::Write)
            return true;
    return false;
}

struct Tally {
    std::map<std::string, int> byKind;
    std::map<std::string, int> byPhase;
    int trials = 0;
    int duplicates = 0;
    int unrecorded = 0;
    int fileAhead = 0;
    int unrecoverable = 0;
    int reprogrammed = 0;
    int unknownListed = 0;
};

// Programs a copy of the pager (its memory as the interruption left it) from the series file: a
// pager left partly written must take a codeplug again.
bool programsAgain(const sim::SimPager& pager, const fs::path& file) {
    Station s;
    for (int i = 0; i < sim::kMemorySize; ++i)
        s.pager().poke(i, pager.memory()[std::size_t(i)]);
    if (!loadFile(s.files, file))
        return false;
    s.editor.refreshPage(0);
    return commands::programPager(s.editor, s.session).success;
}

void runTrial(std::mt19937& random, Tally& tally, int trial) {
    Folder folder("campaign-" + std::to_string(trial));
    const u32 first = 500000;
    const fs::path file = folder.codeplug(first);
    const int portCount = std::uniform_int_distribution<int>(0, 2)(random) == 0 ? 2 : 1;
    const Kind kind = Kind(std::uniform_int_distribution<int>(0, 5)(random));
    const bool twice = std::uniform_int_distribution<int>(0, 2)(random) == 0;
    const bool verify = std::uniform_int_distribution<int>(0, 1)(random) == 1;
    // Bytes and pauses a pager takes on its port: about 2900 a unit, 4300 with the read-back.
    const long perUnit = verify ? 4300 : 2900;
    const long stopAt = std::uniform_int_distribution<long>(1, 3 * perUnit / portCount)(random);
    const int failWriteAt = std::uniform_int_distribution<int>(1, 6)(random);
    // One trial in three stops in a short phase that a byte count seldom hits: the pause after
    // a pager's restart (programmed, its result not yet written), the header, the ID repair, the
    // reset. It stops at the first or second time the phase comes.
    const char* const kShortPhases[] = {"final pause", "final pause", "header", "ID repair",
                                        "reset"};
    const bool targeted = std::uniform_int_distribution<int>(0, 2)(random) == 0;
    const std::string target = kShortPhases[std::uniform_int_distribution<int>(0, 4)(random)];
    const int inTarget = targeted ? std::uniform_int_distribution<int>(1, 2)(random) : 0;
    SCOPED_TRACE(std::string(kKindNames[int(kind)]) + " at byte " + std::to_string(stopAt) +
                 " on " + std::to_string(portCount) + " port(s), trial " + std::to_string(trial));

    std::vector<std::unique_ptr<Station>> stations;
    for (int p = 0; p < portCount; ++p)
        stations.push_back(std::make_unique<Station>(1000 * p));
    // Some pagers come with a damaged ID, which the run rewrites after the data block.
    const bool badIds =
        target == "ID repair" || std::uniform_int_distribution<int>(0, 3)(random) == 0;
    for (auto& s : stations)
        s->setUp = [badIds](sim::SimPager& pager, int) {
            if (badIds)
                pager.setPagerId(0x0F, 0x0F);
        };
    // One stop token for the whole run, as the signals reach every port.
    StopToken shared;
    for (auto& s : stations)
        s->link.stop = &shared;
    std::atomic<bool> killed = false;
    bool fired = false;
    std::mutex firing;
    std::string phase;
    Station& victim = *stations[0];
    Phases phases;
    std::size_t pagersSeen = 0;
    long events = 0; // bytes through the victim's port and pauses of its clock
    int targetSeen = 0;
    std::string lastPhase;
    auto hit = [&] {
        if (killed)
            throw Killed{};
        ++events;
        const bool entered = phases.phase() == target && lastPhase != target;
        lastPhase = phases.phase();
        if (inTarget > 0) {
            if (!entered || ++targetSeen != inTarget)
                return;
        } else if (events != stopAt) {
            return;
        }
        if (kind == Kind::FullDisk)
            return;
        const std::lock_guard<std::mutex> lock(firing);
        fired = true;
        phase = phases.phase();
        switch (kind) {
        case Kind::Kill:
            killed = true;
            shared.request(); // the other port's thread ends too
            shared.request();
            throw Killed{};
        case Kind::Interrupt:
        case Kind::Terminate:
        case Kind::HangUpSignal:
            shared.request(0);
            if (twice)
                shared.request(1000);
            return;
        case Kind::LostLink:
            victim.port.inner->hangUp();
            return;
        case Kind::FullDisk:
            return;
        }
    };
    victim.port.onSent = [&](std::uint8_t b) {
        if (victim.pagers.size() != pagersSeen) {
            pagersSeen = victim.pagers.size();
            phases.reset();
        }
        phases.sent(b);
    };
    victim.port.onByte = hit;
    victim.clock.onSleep = [&](int ms) {
        phases.slept(ms);
        hit();
    };
    for (std::size_t p = 1; p < stations.size(); ++p)
        stations[p]->port.onByte = [&killed] {
            if (killed)
                throw Killed{};
        };

    std::string error;
    const auto log = SeriesLog::open(folder.log(), seriesFileIdentity(file), error);
    ASSERT_TRUE(log) << error;
    CampaignLedger ledger(*log, killed);
    if (kind == Kind::FullDisk)
        ledger.failWriteAt = failWriteAt;
    SeriesRequest request = requestFor(file, 3, 1);
    request.verify = verify;
    {
        const auto history = log->replay(error);
        std::vector<SeriesPort> ports;
        for (std::size_t p = 0; p < stations.size(); ++p)
            ports.push_back(stations[p]->seriesPort("sim" + std::to_string(p + 1)));
        SeriesHooks hooks = fixedTimeHooks();
        // A killed process ends every thread at once: each port's thread ends where it stands.
        hooks.runThreads = [](std::vector<std::function<void()>>& jobs) {
            std::vector<std::thread> threads;
            for (auto& job : jobs)
                threads.emplace_back([&job] {
                    try {
                        job();
                    } catch (const Killed&) {
                    }
                });
            for (auto& t : threads)
                t.join();
        };
        try {
            runSeries(ports, ledger, *history, request, hooks);
        } catch (const Killed&) {
        }
    }
    if (kind == Kind::FullDisk) {
        fired = true;
        phase = "log write " + std::to_string(failWriteAt);
    }
    if (!fired)
        return; // the series ended before the chosen byte: nothing was interrupted
    ++tally.trials;
    ++tally.byKind[std::string(kKindNames[int(kind)]) + (portCount > 1 ? ", 2 ports" : "")];
    ++tally.byPhase[phase];

    // What the interruption left: every written pager has its reservation, and the file is not
    // past the addresses pagers may hold.
    const auto records = entriesOf(folder.log());
    std::set<std::string> reservedSerials;
    u32 highest = first - 1;
    for (const SeriesLogEntry& e : records) {
        if (e.reservation())
            reservedSerials.insert(e.serialNumber);
        if (e.holdsAddresses())
            highest = std::max<u32>(highest, u32(std::stoul(e.capcodes[0])));
    }
    std::vector<const sim::SimPager*> interrupted;
    for (const auto& s : stations)
        for (const auto& p : s->pagers) {
            if (!touched(*p))
                continue;
            const std::string serial = p->image().serialNumber();
            if (!reservedSerials.count(serial)) {
                ++tally.unrecorded;
                ADD_FAILURE() << "pager " << serial << " was written without a reservation";
            }
            const bool programmed =
                std::any_of(records.begin(), records.end(), [&](const SeriesLogEntry& e) {
                    return e.serialNumber == serial && e.programmed();
                });
            if (!programmed)
                interrupted.push_back(p.get());
        }
    const long long inFile = addressInFile(file);
    if (inFile > highest + 1) {
        ++tally.fileAhead;
        ADD_FAILURE() << "the file is at " << inFile << ", past " << highest + 1;
    }

    // Resume to the end on fresh stations, with nothing in the way.
    std::vector<std::unique_ptr<Station>> more;
    for (int p = 0; p < portCount; ++p)
        more.push_back(std::make_unique<Station>(100 + 1000 * p));
    std::vector<Station*> raw;
    for (auto& s : more)
        raw.push_back(s.get());
    SeriesRequest resume = request;
    resume.resume = true;
    resume.runId = "resume";
    {
        const auto history = readSeriesLog(folder.log(), seriesFileIdentity(file), error);
        ASSERT_TRUE(history);
        tally.unknownListed += int(history->unknown.size());
    }
    const SeriesResult done = runOn(raw, folder.log(), resume);
    EXPECT_TRUE(done.complete) << (done.notes.empty() ? "" : done.notes.back());

    // No address in two pagers, over every pager of both runs.
    std::map<u32, int> holders;
    const u32 blank = defaultCodeplug().capcodeAddress(0);
    for (const auto* group : {&stations, &more})
        for (const auto& s : *group)
            for (const auto& p : s->pagers)
                if (touched(*p) && p->image().capcodeAddress(0) != blank)
                    ++holders[p->image().capcodeAddress(0)];
    for (const auto& [address, count] : holders)
        if (count > 1) {
            ++tally.duplicates;
            ADD_FAILURE() << address << " is held by " << count << " pagers";
        }

    // Every pager the interruption left unfinished takes a codeplug again.
    for (const sim::SimPager* p : interrupted) {
        ++tally.reprogrammed;
        if (!programsAgain(*p, file)) {
            ++tally.unrecoverable;
            ADD_FAILURE() << "pager " << p->image().serialNumber() << " cannot be programmed again";
        }
    }
}

} // namespace

TEST(SeriesCampaign, NoStopEverGivesOneAddressToTwoPagersOrLocksOneOut) {
    std::mt19937 random(16122026);
    Tally tally;
    for (int trial = 0; trial < 360 && !HasFailure(); ++trial)
        runTrial(random, tally, trial);
    EXPECT_GT(tally.trials, 200);      // a stop past the end of a short series does not count
    EXPECT_GT(tally.reprogrammed, 20); // the campaign does leave pagers partly written
    std::printf("campaign: %d stops\n", tally.trials);
    for (const auto& [k, n] : tally.byKind)
        std::printf("  %-20s %d\n", k.c_str(), n);
    for (const auto& [p, n] : tally.byPhase)
        std::printf("  phase %-14s %d\n", p.c_str(), n);
    std::printf("  duplicates %d, written without reservation %d, file ahead %d, open "
                "reservations listed %d, interrupted pagers programmed again %d, "
                "unrecoverable %d\n",
                tally.duplicates, tally.unrecorded, tally.fileAhead, tally.unknownListed,
                tally.reprogrammed, tally.unrecoverable);
}
