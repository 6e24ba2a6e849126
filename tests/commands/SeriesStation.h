#pragma once
// What the series tests share: a scratch folder with a series file, and a station (one port of
// the bench: its own programmer, a simulated pager on a virtual-time line, and every pager it has
// programmed kept for inspection).

#include "codeplug/DefaultCodeplug.h"
#include "commands/Series.h"
#include "sim/CodeplugText.h"
#include "sim/SimPager.h"
#include "sim/SimPort.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace series_test {

using namespace tarnholm;
using namespace tarnholm::commands;
namespace fs = std::filesystem;

inline std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::vector<std::string> linesOf(const fs::path& path) {
    std::vector<std::string> lines;
    std::istringstream in(readAll(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

inline std::vector<SeriesLogEntry> entriesOf(const fs::path& path) {
    std::vector<SeriesLogEntry> out;
    for (const std::string& line : linesOf(path))
        if (auto e = parseLogLine(line))
            out.push_back(*e);
    return out;
}

// Code A of the codeplug in a file; -1 when it cannot be read.
inline long long addressInFile(const fs::path& path) {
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
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // The series file: the default codeplug with code A at address, enabled.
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
    fs::path log() const { return dir / "series.csv"; }
};

// A port whose line can be swapped for a fresh pager, and that calls hooks on every byte (a
// campaign stops the run there: a signal, a kill, a lost link).
class BenchPort : public BytePort {
public:
    std::unique_ptr<sim::SimPort> inner;
    std::function<void(std::uint8_t)> onSent;
    std::function<void()> onByte;
    bool purge() override { return inner->purge(); }
    bool writeByte(std::uint8_t b) override {
        if (onSent)
            onSent(b);
        if (onByte)
            onByte();
        return inner->writeByte(b);
    }
    bool readByte(std::uint8_t& b) override {
        if (onByte)
            onByte();
        return inner->readByte(b);
    }
};

// The virtual clock, with a hook on every pause.
class BenchClock : public VirtualClock {
public:
    std::function<void(int ms)> onSleep;
    void sleepMs(int ms) override {
        VirtualClock::sleepMs(ms);
        if (onSleep)
            onSleep(ms);
    }
};

// One port of the bench. Before each unit the person at the bench puts a fresh pager on the line
// (serial number SIM + the count of pagers so far); every pager stays in `pagers`.
struct Station {
    CodeplugImage image = defaultCodeplug();
    EditorState state;
    FileBuffers buffers;
    RecordingPrompter prompter;
    NullProgress progress;
    FileContext files{image, state, buffers, prompter, progress};
    EditorModel editor{image, state, prompter};
    BenchClock clock;
    BenchPort port;
    StopToken stop;
    PagerLink link;
    PagerSession session{port, clock, link, prompter, progress, {}};
    std::vector<std::unique_ptr<sim::SimPager>> pagers;
    // Faults for the pager of a given unit on this station (1-based, counted per station).
    std::function<std::vector<sim::Fault>(int nth)> faultsFor;
    // Anything else about that unit's pager (its ID bytes, its firmware).
    std::function<void(sim::SimPager&, int nth)> setUp;
    // False ends this station's part before the given unit.
    std::function<bool(int nth)> before;

    explicit Station(int serialBase = 0) : m_serialBase(serialBase) {
        startFromDefault(image, state);
        editor.refreshPage(0);
        link.stop = &stop;
        newPager();
    }

    sim::SimPager& pager() { return *pagers.back(); }

    void newPager() {
        pagers.push_back(std::make_unique<sim::SimPager>());
        char serial[11];
        std::snprintf(serial, sizeof serial, "SIM%07d", m_serialBase + int(pagers.size()));
        pagers.back()->setSerialNumber(serial);
        port.inner = std::make_unique<sim::SimPort>(*pagers.back(), clock);
    }

    SeriesPort seriesPort(const std::string& name) {
        return SeriesPort{name, editor, files, session, [this](int, bool first) {
                              ++m_units;
                              if (before && !before(m_units))
                                  return false;
                              if (!first || pagers.back()->exchanges().size() > 0)
                                  newPager();
                              if (faultsFor)
                                  for (const sim::Fault& f : faultsFor(m_units))
                                      pagers.back()->addFault(f);
                              if (setUp)
                                  setUp(*pagers.back(), m_units);
                              return true;
                          }};
    }

private:
    int m_serialBase;
    int m_units = 0;
};

inline SeriesRequest requestFor(const fs::path& file, int units, int step = 2) {
    SeriesRequest request;
    request.file = file;
    request.steps = SeriesSettings{false, {step, 0, 0, 0, 0, 0}};
    request.units = units;
    request.runId = "run";
    return request;
}

inline SeriesHooks fixedTimeHooks() {
    SeriesHooks h;
    h.now = [] { return std::string("2026-12-12T20:00:00Z"); };
    return h;
}

// Runs the series on the stations with the CSV log; history replayed from the log first.
inline SeriesResult runOn(std::vector<Station*> stations, const fs::path& logPath,
                          const SeriesRequest& request, SeriesHooks hooks = fixedTimeHooks()) {
    std::string error;
    const auto log = SeriesLog::open(logPath, seriesFileIdentity(request.file), error);
    EXPECT_TRUE(log) << error;
    if (!log)
        return {};
    const auto history = log->replay(error);
    EXPECT_TRUE(history) << error;
    std::vector<SeriesPort> ports;
    for (std::size_t i = 0; i < stations.size(); ++i)
        ports.push_back(stations[i]->seriesPort("sim" + std::to_string(i + 1)));
    return runSeries(ports, *log, *history, request, hooks);
}

} // namespace series_test
