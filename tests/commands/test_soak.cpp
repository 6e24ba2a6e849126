// A long series in virtual time: 1000 pagers programmed one after the other, every tenth or so
// pager given a fault drawn from a fixed seed. Every failed unit must be in the log, every
// programmed pager must hold the address its line names, and no address may be handed out twice.

#include "commands/Series.h"
#include "files/DefaultCodeplug.h"
#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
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

// The port of the bench: a fresh simulated pager on a fresh line for each unit.
class SwappablePort : public BytePort {
public:
    std::unique_ptr<sim::SimPort> inner;
    bool purge() override { return inner->purge(); }
    bool writeByte(std::uint8_t b) override { return inner->writeByte(b); }
    bool readByte(std::uint8_t& b) override { return inner->readByte(b); }
};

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
    const fs::path dir = fs::temp_directory_path() / ("tarnholm-soak-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "series.dat";
    const fs::path logPath = dir / "series.csv";

    CodeplugImage image = defaultCodeplug();
    EditorState state;
    FileBuffers buffers;
    RecordingPrompter prompter;
    NullProgress progress;
    FileContext files{image, state, buffers, prompter, progress};
    EditorModel editor{image, state, prompter};
    startFromDefault(image, state);
    image.setCapcodeAddress(0, 100000);
    image.setCodeOff(0, false);
    ASSERT_EQ(saveFile(files, file.string()).status, SaveStatus::Saved);
    editor.refreshPage(0);

    sim::SimPager pager;
    VirtualClock clock;
    SwappablePort port;
    port.inner = std::make_unique<sim::SimPort>(pager, clock);
    PagerLink link;
    PagerSession session{port, clock, link, prompter, progress, {}};

    std::mt19937 random(20261212);
    std::uniform_int_distribution<int> roll(0, 99);
    std::uniform_int_distribution<int> pick(0, int(std::size(kFaults)) - 1);
    int injected = 0;
    std::vector<bool> faulted;
    std::vector<u32> held;
    SeriesHooks hooks;
    hooks.waitForPager = [&](int attempt) {
        pager = sim::SimPager();
        port.inner = std::make_unique<sim::SimPort>(pager, clock);
        // The first pager already holds the first address; a fault there could go unseen.
        const bool fault = attempt > 1 && roll(random) < 10;
        if (fault) {
            pager.addFault(kFaults[pick(random)]);
            ++injected;
        }
        faulted.push_back(fault);
        return true;
    };
    hooks.unitDone = [&](const SeriesLogEntry&) {
        held.push_back(pager.image().capcodeAddress(0));
    };

    std::string error;
    const auto log = SeriesLog::open(logPath, error);
    ASSERT_TRUE(log) << error;
    SeriesRequest request;
    request.file = file;
    request.steps = SeriesSettings{false, {1, 0, 0, 0, 0, 0}};
    request.units = 1000;
    request.verify = true;
    request.port = "sim";
    const SeriesResult r = runSeries(editor, files, session, *log, SeriesHistory{}, request, hooks);

    EXPECT_TRUE(r.complete);
    EXPECT_EQ(r.programmedNow, 1000);
    EXPECT_EQ(r.failedNow, injected);
    std::ifstream in(logPath);
    std::string line;
    std::vector<SeriesLogEntry> entries;
    while (std::getline(in, line))
        if (auto e = parseLogLine(line))
            entries.push_back(*e);
    ASSERT_EQ(entries.size(), faulted.size());
    std::set<std::string> given;
    int failedLines = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        // Every injected fault failed its unit, and only those.
        ASSERT_EQ(!entries[i].programmed(), bool(faulted[i]));
        if (!entries[i].programmed()) {
            ++failedLines;
            continue;
        }
        ASSERT_TRUE(given.insert(entries[i].capcodes[0]).second) << "handed out twice";
        ASSERT_EQ(addressText(held[i]), entries[i].capcodes[0]);
    }
    EXPECT_EQ(failedLines, injected);
    EXPECT_EQ(given.size(), 1000u);
    EXPECT_GT(injected, 50); // the seed does inject faults
    std::printf("soak: %zu units, %d faults injected, %d failed units logged, %zu unique "
                "addresses, 0 handed out twice\n",
                entries.size(), injected, failedLines, given.size());
    fs::remove_all(dir);
}
