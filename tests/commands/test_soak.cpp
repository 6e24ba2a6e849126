// A long series in virtual time: 1000 pagers programmed one after the other, every tenth or so
// pager given a fault drawn from a fixed seed. Every failed unit must be in the log, every
// programmed pager must hold the address its line names, and no two pagers may hold one address.

#include "SeriesStation.h"

#include <map>
#include <random>
#include <set>

using namespace series_test;
using sim::Exchange;
using sim::Fault;
using sim::FaultKind;

namespace {

// Faults that each end a unit before the pager is programmed (and so must be logged as failed).
const Fault kFaults[] = {
    {FaultKind::Nak, Exchange::Write, 0x0100, 1},          // block 1 refused
    {FaultKind::NoCompletion, Exchange::Write, 0x0200, 1}, // header never completed
    {FaultKind::LostWrite, Exchange::Write, 0x0000, 0, 0}, // block 0 lost: verify sees it
    {FaultKind::HangUp, Exchange::Write, 0x0600, 1},       // line dies in the data block
    {FaultKind::Silence, Exchange::Version, -1, 1},        // nobody answers: Cancel
    {FaultKind::WrongSum, Exchange::Read, 0x01F7, 1},      // stamp garbled
};

} // namespace

TEST(Soak, AThousandPagersWithSeededFaults) {
    Folder folder("soak");
    const fs::path file = folder.codeplug(100000);
    Station station;
    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> roll(0, 99);
    std::uniform_int_distribution<int> pick(0, int(std::size(kFaults)) - 1);
    int injected = 0;
    std::vector<bool> faulted;
    station.faultsFor = [&](int nth) {
        // The first pager already holds the first address; a fault there could go unseen.
        const bool fault = nth > 1 && roll(random) < 10;
        faulted.push_back(fault);
        if (!fault)
            return std::vector<Fault>{};
        ++injected;
        return std::vector<Fault>{kFaults[pick(random)]};
    };
    SeriesRequest request = requestFor(file, 1000, 1);
    request.verify = true;
    // Faults come one pager at a time; three in a row would retire the only port.
    request.retireAfter = 1000;
    const SeriesResult r = runOn({&station}, folder.log(), request);

    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.programmedNow, 1000);
    EXPECT_EQ(r.failedNow, injected);
    std::vector<SeriesLogEntry> results;
    for (const SeriesLogEntry& e : entriesOf(folder.log()))
        if (!e.reservation())
            results.push_back(e);
    ASSERT_EQ(results.size(), faulted.size());
    ASSERT_EQ(station.pagers.size(), faulted.size());
    std::map<u32, int> holders;
    const u32 blank = defaultCodeplug().capcodeAddress(0);
    int failedLines = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(i);
        // Every injected fault failed its unit, and only those.
        ASSERT_EQ(!results[i].programmed(), bool(faulted[i]));
        const u32 held = station.pagers[i]->image().capcodeAddress(0);
        if (held != blank)
            ++holders[held];
        if (!results[i].programmed()) {
            ++failedLines;
            continue;
        }
        ASSERT_EQ(addressText(held), results[i].capcodes[0]);
    }
    for (const auto& [address, count] : holders)
        ASSERT_EQ(count, 1) << address << " is held by " << count << " pagers";
    EXPECT_EQ(failedLines, injected);
    EXPECT_GT(injected, 50); // the seed does inject faults
    std::printf("soak: %zu units, %d faults injected, %d failed units logged, %zu addresses "
                "held, none by two pagers\n",
                results.size(), injected, failedLines, holders.size());
}
