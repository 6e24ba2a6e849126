#pragma once
// A series: pager after pager programmed from one codeplug file, on one port or on several at
// once (one thread per port), every pager with addresses of its own.
//
// What makes it safe:
// - A unit's addresses are reserved in the ledger (a synced record) just before the first byte
//   is written to its pager; a unit whose reservation cannot be written is not programmed. Its
//   result follows when it ends.
// - Addresses a pager may hold (it was written to, whatever came of it) are never handed out
//   again, also not after a resume: a reservation without a result is listed for the user to
//   check. Only a unit that failed before its pager was touched gives its addresses back; the
//   next unit, on whichever port, takes them.
// - The series file moves on only after a pager holds addresses, and only past them, so a run
//   that is stopped or fails never leaves the file past addresses no pager received.
// - A port that fails several units in a row is retired with a message; the others go on.
// - On a ledger shared by several benches, a reservation refused because another bench took the
//   addresses meanwhile is no failure: the run reads the ledger again, skips every address it
//   holds, and programs the same pager with the next free ones.

#include "commands/ProgramFile.h"
#include "commands/SeriesLog.h"

#include <functional>
#include <string>
#include <vector>

namespace tarnholm::commands {

// One unit's prompter: passes every box on and keeps its text for the unit's log line.
class UnitPrompter : public Prompter {
public:
    explicit UnitPrompter(Prompter& inner) : m_inner(inner) {}
    Answer show(const MessageBox& box) override {
        texts.push_back(box.text);
        return m_inner.show(box);
    }
    std::vector<std::string> texts;

private:
    Prompter& m_inner;
};

struct SeriesRequest {
    std::filesystem::path file;
    SeriesSettings steps;
    // Pagers to program. With resume, the units the ledger already holds as programmed count.
    int units = 1;
    bool resume = false;
    bool verify = false;
    // A port whose units fail this many times in a row is retired.
    int retireAfter = 3;
    // Prefix of this run's unit ids in the ledger.
    std::string runId;
};

// One port of the bench: its own editor, files, port, clock and link.
struct SeriesPort {
    std::string name; // as the log names it
    EditorModel& editor;
    FileContext& files;
    PagerSession& session; // prompter for this port's boxes
    // Before each unit on this port (unit: the number of the unit in this run, from 1; first:
    // the port's first unit): wait until a pager is connected. False ends this port's part.
    std::function<bool(int unit, bool first)> waitForPager;
};

// Runs every job at once, each on a thread of its own, and returns when all have ended. The
// default uses std::thread; a front end whose ports need threads of its own kind passes its own.
using ThreadRunner = std::function<void(std::vector<std::function<void()>>& jobs)>;

struct SeriesHooks {
    // After each unit, with its ledger record (one call at a time, from the port's thread).
    std::function<void(const SeriesLogEntry&)> unitDone;
    // A line for the user while the series runs (a port retired, a port ended).
    std::function<void(const std::string&)> note;
    // The time stamp of a record.
    std::function<std::string()> now = utcTimestamp;
    ThreadRunner runThreads;
};

struct SeriesResult {
    // Ok when the series is complete; otherwise the status of the last unit that failed, or
    // Failed.
    CommandStatus status = CommandStatus::Failed;
    int programmed = 0; // in the ledger in all: earlier runs (with resume) and this one
    int programmedNow = 0;
    int failedNow = 0;
    bool complete = false;
    // What ended the series or a port early, for the user.
    std::vector<std::string> notes;
};

// history: what the ledger held before this run (Ledger::replay). Each port's boxes go to its
// session's prompter.
SeriesResult runSeries(std::vector<SeriesPort>& ports, Ledger& ledger, const SeriesHistory& history,
                       const SeriesRequest& request, const SeriesHooks& hooks);

// The ledger record of one unit: the addresses it was programmed with, what the pager said about
// itself and the unit's messages.
SeriesLogEntry logEntryFor(const PagerOutcome& outcome, const CodeplugImage& programmed,
                           const std::string& frequency, const std::string& port,
                           const std::vector<std::string>& messages, const std::string& time);
// programmed, programmed-unconfirmed, partly-written or failed.
std::string resultOf(const PagerOutcome& outcome);

// Moves the addresses in file past every address history holds as used (codes with a step of 0
// keep theirs: they are meant to be shared). False when that could not be done (end of the range,
// the file could not be read or written); note says why.
bool skipUsedAddresses(const std::filesystem::path& file, const SeriesSettings& steps,
                       const SeriesHistory& history, Prompter& prompter, std::string& note);

// A line for each reservation without a result: which addresses a pager may hold.
std::vector<std::string> unknownUnitLines(const SeriesHistory& history);

// Waits by polling the port with the version query: when a unit was just programmed, first until
// that pager is gone (no answer), then until a pager answers. Each poll costs one version query
// (at most the port's read time-out) and a pause of pauseMs. False when stopped or the port could
// not be opened.
bool waitForPagerByPolling(PagerSession& session, bool previousStillConnected, int pauseMs = 1000);

} // namespace tarnholm::commands
