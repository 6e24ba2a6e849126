#pragma once
// A series: pager after pager programmed from one codeplug file, the addresses advanced after each
// through the same write-back as a single program with an increment, one log line per unit. A
// failed unit is logged and the next pager gets the same addresses. Before each unit the file's
// addresses are checked against every address the log has handed out, so a series resumed after
// an interruption (or a crash between programming and write-back) never gives one address twice.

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
    // Pagers to program. With resume, the units the log already holds as programmed count.
    int units = 1;
    bool resume = false;
    bool verify = false;
    std::string port; // as the log names it
};

struct SeriesHooks {
    // Before each unit (attempt counts from 1): wait until the next pager is connected. False ends
    // the series (stopped, end of input).
    std::function<bool(int attempt)> waitForPager;
    // After each unit, with its log line (a progress line for the user).
    std::function<void(const SeriesLogEntry&)> unitDone;
    // The time stamp of a log line.
    std::function<std::string()> now = utcTimestamp;
};

struct SeriesResult {
    // Ok when the series is complete; otherwise the status of the unit it ended on, or Failed.
    CommandStatus status = CommandStatus::Failed;
    int programmed = 0; // in the log in all: earlier runs (with resume) and this one
    int programmedNow = 0;
    int failedNow = 0;
    bool complete = false;
    // What ended the series early, for the user.
    std::vector<std::string> notes;
};

// history: what the log held before this run (readSeriesLog). The boxes go to session.prompter.
SeriesResult runSeries(EditorModel& editor, FileContext& files, PagerSession& session,
                       SeriesLog& log, const SeriesHistory& history, const SeriesRequest& request,
                       const SeriesHooks& hooks);

// The log line of one unit: the addresses of the image it was programmed from (loaded), what the
// pager said about itself and the unit's messages.
SeriesLogEntry logEntryFor(const PagerOutcome& outcome, const CodeplugImage& loaded,
                           const std::string& frequency, const std::string& port,
                           const std::vector<std::string>& messages, const std::string& time);

// Moves the addresses in file past every address history has handed out (codes with a step of 0
// keep theirs: they are meant to be shared). False when that could not be done (end of the range,
// the file could not be read or written); note says why.
bool skipUsedAddresses(const std::filesystem::path& file, const SeriesSettings& steps,
                       const SeriesHistory& history, Prompter& prompter, std::string& note);

// Waits by polling the port with the version query: when a unit was just programmed, first until
// that pager is gone (no answer), then until a pager answers. Each poll costs one version query
// (at most the port's read time-out) and a pause of pauseMs. False when stopped or the port could
// not be opened.
bool waitForPagerByPolling(PagerSession& session, bool previousStillConnected, int pauseMs = 1000);

} // namespace tarnholm::commands
