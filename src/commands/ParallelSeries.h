#pragma once
// A series on several ports at once: one session and one thread per port. The addresses are
// handed out from the series file before each unit starts, and the file moves on at once, so no
// two pagers get the same addresses and an interruption at any point loses at most addresses
// (never repeats one). A failed unit's addresses go to the next unit that starts, on any port.

#include "commands/Series.h"

#include <deque>
#include <mutex>

namespace tarnholm::commands {

// The addresses of one unit: the capcode words and code-off flags of codes A..F.
struct AddressGrant {
    std::array<u32, kCodeCount> words{};
    std::array<bool, kCodeCount> off{};
};

class AddressDispenser {
public:
    // units: pagers to program in all; programmedBefore of them are done (a resumed series).
    AddressDispenser(std::filesystem::path file, SeriesSettings steps, SeriesHistory history,
                     int units, int programmedBefore);

    // The next unit's addresses; nothing when enough units are programmed or under way, or the
    // file cannot give more (note says why; the boxes go to prompter).
    std::optional<AddressGrant> take(Prompter& prompter, std::string& note);
    // The unit ended: a programmed unit keeps its addresses, a failed one gives them back.
    void finished(const AddressGrant& grant, bool programmed);
    // Loads the series file into ctx (while no other port replaces it).
    bool load(FileContext& ctx);

    int programmed() const;

private:
    mutable std::mutex m_mutex;
    std::filesystem::path m_file;
    SeriesSettings m_steps;
    SeriesHistory m_history;
    int m_units;
    int m_programmed;
    int m_inFlight = 0;
    bool m_exhausted = false;
    std::deque<AddressGrant> m_returned;
};

// One port of the bench.
struct SeriesPort {
    std::string name; // as the log names it
    EditorModel& editor;
    FileContext& files;
    PagerSession& session; // its own port, clock and link; prompter for this port's boxes
    // Before each unit on this port (attempt counts from 1); false ends this port's part.
    std::function<bool(int attempt)> waitForPager;
};

struct ParallelSeriesResult {
    CommandStatus status = CommandStatus::Failed;
    int programmed = 0; // in all, earlier runs included with resume
    int programmedNow = 0;
    int failedNow = 0;
    bool complete = false;
    std::vector<std::string> notes;
};

// Runs every job at once, each on a thread of its own, and returns when all have ended. The
// default uses std::thread; a front end whose ports need threads of its own kind passes its own.
using ThreadRunner = std::function<void(std::vector<std::function<void()>>& jobs)>;

// Runs one thread per port until the series is complete (or every port has ended). unitDone is
// called for every unit, from the port's thread, one call at a time.
ParallelSeriesResult runParallelSeries(std::vector<SeriesPort>& ports, SeriesLog& log,
                                       const SeriesHistory& history, const SeriesRequest& request,
                                       const std::function<void(const SeriesLogEntry&)>& unitDone,
                                       const std::function<std::string()>& now = utcTimestamp,
                                       const ThreadRunner& runThreads = {});

} // namespace tarnholm::commands
