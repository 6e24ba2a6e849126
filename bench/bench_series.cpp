// Pagers per hour for a series on 1, 2, 4 and 8 ports at once, in one process: one thread, one
// real clock and one simulated pager per port, the line emulated at 1200 baud in both directions
// (each byte takes 10 bits of line time; the pager sees a byte when its last bit has arrived and
// its answer bytes arrive one line time apart). Everything else is as in a real series: the
// command layer's series on several ports, the series file written back and the log synced once
// per unit. Reports wall time, pagers per hour, the ratio to one port and the process's processor
// time per pager.
//
// Usage: bench_series [UNITS_PER_PORT] [PORTS...]   (default 2 per port; ports 1 2 4 8)

#include "codeplug/DefaultCodeplug.h"
#include "commands/Series.h"
#include "link/RealClock.h"
#include "sim/SimPager.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace tarnholm;
using namespace tarnholm::commands;
namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

namespace {

constexpr auto kByteTime = std::chrono::nanoseconds(10'000'000'000LL / 1200);

// The simulated pager behind a 1200 baud line, in real time.
class LinePort : public BytePort {
public:
    explicit LinePort(sim::SimPager& pager) : m_pager(pager) {}
    bool purge() override {
        m_pending.clear();
        return true;
    }
    bool writeByte(std::uint8_t b) override {
        // The transmitter is buffered: the write returns at once, the byte reaches the pager when
        // the line has carried it (after the bytes before it).
        const Steady::time_point now = Steady::now();
        const Steady::time_point arrives = std::max(now, m_outFree) + kByteTime;
        m_outFree = arrives;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(arrives - m_epoch);
        const sim::Reply reply = m_pager.receive(b, ms.count());
        for (std::uint8_t a : reply.bytes) {
            const Steady::time_point at = std::max(arrives, m_inFree) + kByteTime;
            m_inFree = at;
            m_pending.push_back({at, a});
        }
        return true;
    }
    bool readByte(std::uint8_t& b) override {
        if (m_pending.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5200));
            return false;
        }
        std::this_thread::sleep_until(m_pending.front().first);
        b = m_pending.front().second;
        m_pending.pop_front();
        return true;
    }

private:
    sim::SimPager& m_pager;
    Steady::time_point m_epoch = Steady::now();
    Steady::time_point m_outFree = m_epoch;
    Steady::time_point m_inFree = m_epoch;
    std::deque<std::pair<Steady::time_point, std::uint8_t>> m_pending;
};

struct Station {
    CodeplugImage image = defaultCodeplug();
    EditorState state;
    FileBuffers buffers;
    RecordingPrompter prompter;
    NullProgress progress;
    FileContext files{image, state, buffers, prompter, progress};
    EditorModel editor{image, state, prompter};
    sim::SimPager pager;
    LinePort port{pager};
    RealClock clock;
    PagerLink link;
    PagerSession session{port, clock, link, prompter, progress, {}};
    Station() {
        startFromDefault(image, state);
        editor.refreshPage(0);
    }
};

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // The simulated pagers work with the built-in stand-in patch images.
    ::setenv("TARNHOLMP_TEST_PATCHES", "1", 1);
    const int perPort = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
    std::vector<int> counts;
    for (int i = 2; i < argc; ++i)
        counts.push_back(std::atoi(argv[i]));
    if (counts.empty())
        counts = {1, 2, 4, 8};

    const fs::path dir =
        fs::temp_directory_path() / ("tarnholm-bench-series-" + std::to_string(getpid()));
    std::printf("| ports | pagers | failed | wall s | pagers/hour | ratio to 1 port | CPU s per "
                "pager |\n|---|---|---|---|---|---|---|\n");
    double onePortRate = 0;
    for (const int ports : counts) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::vector<std::unique_ptr<Station>> stations;
        std::vector<SeriesPort> seriesPorts;
        for (int p = 0; p < ports; ++p) {
            stations.push_back(std::make_unique<Station>());
            Station& s = *stations.back();
            seriesPorts.push_back(SeriesPort{"sim" + std::to_string(p + 1), s.editor, s.files,
                                             s.session, [&s](int, bool) {
                                                 s.pager = sim::SimPager(); // the next pager
                                                 s.port.purge();
                                                 return true;
                                             }});
        }
        {
            Station seed;
            seed.image.setCapcodeAddress(0, 300000);
            seed.image.setCodeOff(0, false);
            if (saveFile(seed.files, (dir / "series.dat").string()).status != SaveStatus::Saved)
                return 1;
        }
        std::string error;
        const auto log =
            SeriesLog::open(dir / "series.csv", seriesFileIdentity(dir / "series.dat"), error);
        if (!log) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        SeriesRequest request;
        request.file = dir / "series.dat";
        request.steps = SeriesSettings{false, {1, 1, 1, 1, 1, 1}};
        request.units = ports * perPort;
        request.runId = "bench";

        const double cpu0 = cpuSeconds();
        const Steady::time_point t0 = Steady::now();
        SeriesHooks hooks;
        hooks.runThreads = [](std::vector<std::function<void()>>& jobs) {
            std::vector<std::thread> threads;
            for (auto& job : jobs)
                threads.emplace_back([&job] {
                    tightenTimerSlack();
                    job();
                });
            for (auto& t : threads)
                t.join();
        };
        const SeriesResult r = runSeries(seriesPorts, *log, SeriesHistory{}, request, hooks);
        const double wall = std::chrono::duration<double>(Steady::now() - t0).count();
        const double cpu = cpuSeconds() - cpu0;
        const double rate = r.programmedNow / wall * 3600.0;
        if (ports == 1)
            onePortRate = rate;
        std::printf("| %d | %d | %d | %.1f | %.0f | %s | %.3f |\n", ports, r.programmedNow,
                    r.failedNow, wall, rate,
                    onePortRate > 0 ? std::to_string(rate / onePortRate).substr(0, 4).c_str() : "-",
                    r.programmedNow ? cpu / r.programmedNow : 0.0);
        std::fflush(stdout);
    }
    fs::remove_all(dir);
    return 0;
}
