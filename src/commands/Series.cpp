#include "Series.h"

#include "files/LoadSave.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace tarnholm::commands {

std::string resultOf(const PagerOutcome& outcome) {
    if (outcome.success || outcome.allWritten)
        return outcome.resetConfirmed ? "programmed" : "programmed-unconfirmed";
    return outcome.pagerTouched ? "partly-written" : "failed";
}

namespace {

std::string joined(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts)
        out += (out.empty() ? "" : " / ") + t;
    return out;
}

} // namespace

SeriesLogEntry logEntryFor(const PagerOutcome& outcome, const CodeplugImage& loaded,
                           const std::string& frequency, const std::string& port,
                           const std::vector<std::string>& messages, const std::string& time) {
    SeriesLogEntry e;
    e.time = time;
    e.port = port;
    e.serialNumber = outcome.serialNumber;
    e.firmware = outcome.firmwareText;
    for (int k = 0; k < kCodeCount; ++k)
        if (!loaded.codeOff(k))
            e.capcodes[std::size_t(k)] = addressText(loaded.capcodeAddress(k));
    e.frequency = frequency;
    e.result = resultOf(outcome);
    e.message = joined(messages);
    return e;
}

bool skipUsedAddresses(const std::filesystem::path& file, const SeriesSettings& steps,
                       const SeriesHistory& history, Prompter& prompter, std::string& note) {
    std::size_t rounds = 1;
    for (const auto& used : history.used)
        rounds += used.size();
    for (std::size_t round = 0; round < rounds; ++round) {
        CodeplugImage image;
        PagerData data;
        FileBuffers buffers;
        NullProgress progress;
        FileContext ctx{image, data, buffers, prompter, progress};
        if (!loadFile(ctx, file)) {
            note = "The series ended: " + file.string() + " could not be read.";
            return false;
        }
        bool clash = false;
        for (int k = 0; k < kCodeCount; ++k)
            clash |= !image.codeOff(k) && steps.steps[std::size_t(k)] != 0 &&
                     history.isUsed(k, image.capcodeAddress(k));
        if (!clash)
            return true;
        CodeplugImage advanced = image;
        CapcodeEdits edits = capcodeEditsOf(advanced);
        const AdvanceOutcome a = advanceCapcodes(edits, steps.steps, steps.decrement, advanced);
        for (const MessageBox& box : a.boxes)
            prompter.show(box);
        if (!a.applied) {
            note = "The series ended: the addresses in " + file.string() +
                   " were handed out already and cannot be advanced.";
            return false;
        }
        const WriteBackOutcome w = writeBackAddresses(file, image, advanced, true, prompter);
        if (w.status != WriteBackStatus::Written) {
            note = w.message.empty() ? "The series ended: " + file.string() + " was not changed."
                                     : w.message;
            return false;
        }
    }
    note = "The series ended: no free addresses were found in " + file.string() + ".";
    return false;
}

std::vector<std::string> unknownUnitLines(const SeriesHistory& history) {
    std::vector<std::string> lines;
    for (const SeriesLogEntry& e : history.unknown) {
        std::string codes;
        for (int k = 0; k < kCodeCount; ++k)
            if (!e.capcodes[std::size_t(k)].empty())
                codes += std::string(codes.empty() ? "" : " ") + char('A' + k) + ' ' +
                         e.capcodes[std::size_t(k)];
        lines.push_back("Unit " + e.unit + " on " + e.port + " (serial " +
                        (e.serialNumber.empty() ? "-" : e.serialNumber) + ", " + codes +
                        ", reserved " + e.time +
                        ") has no result: that pager may hold these addresses, which are not "
                        "handed out again. Check it (read it) and program it again if needed.");
    }
    return lines;
}

namespace {

// One unit's addresses, and what the series file holds after them.
struct Grant {
    int unit = 0; // number in this run, from 1
    long order = 0;
    std::array<u32, kCodeCount> words{};
    std::array<bool, kCodeCount> off{};
    std::optional<CodeplugImage> next; // the file's image with the following addresses
};

// Hands out the addresses of the run, one unit at a time, shared by the ports. The cursor starts
// at the series file's addresses and moves on in memory as units start; the file itself moves on
// only when a pager holds a unit's addresses (finished), and only forward.
class Dispenser {
public:
    Dispenser(const SeriesRequest& request, const SeriesHistory& history, int programmedBefore,
              CodeplugImage cursor)
        : m_request(request), m_used(history), m_programmed(programmedBefore),
          m_cursor(std::move(cursor)) {}

    // The next unit's addresses. Waits while units in flight elsewhere may still give theirs back;
    // nothing when the series is complete, stopped or out of addresses (note says why, if it
    // should be said).
    std::optional<Grant> take(const PagerLink& link, Prompter& prompter, std::string& note) {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            if (link.stopRequested())
                return std::nullopt;
            if (m_ended) {
                note = m_endNote;
                return std::nullopt;
            }
            if (m_programmed >= m_request.units)
                return std::nullopt;
            if (!m_returned.empty()) {
                Grant g = m_returned.front();
                m_returned.pop_front();
                g.unit = ++m_started;
                ++m_inFlight;
                return g;
            }
            if (m_programmed + m_inFlight < m_request.units && !m_exhausted) {
                if (std::optional<Grant> g = fresh(prompter)) {
                    g->unit = ++m_started;
                    ++m_inFlight;
                    return g;
                }
                continue; // exhausted now: wait for the units in flight
            }
            if (m_inFlight == 0) {
                note = m_exhaustedNote;
                return std::nullopt;
            }
            m_changed.wait_for(lock, std::chrono::milliseconds(100));
        }
    }

    // The unit ended. holds: its pager may hold the addresses (they are never given again, and
    // the file moves past them); otherwise they go to the next unit that starts.
    void finished(const Grant& grant, bool holds, bool programmed, Prompter& prompter) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        --m_inFlight;
        if (programmed)
            ++m_programmed;
        if (!holds)
            m_returned.push_back(grant);
        else if (grant.order > m_fileOrder)
            moveFileOn(grant, prompter);
        m_changed.notify_all();
    }

    // Nothing more is handed out; every port ends after its unit.
    void end(const std::string& note) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_ended)
            m_endNote = note;
        m_ended = true;
        m_changed.notify_all();
    }

    // Loads the series file into ctx (while no port writes it).
    bool load(FileContext& ctx) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return loadFile(ctx, m_request.file);
    }

    int programmed() const {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_programmed;
    }

    // Addresses the ledger holds that this run did not know of (another bench took them): they
    // are skipped from now on.
    void learn(const SeriesHistory& history) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (std::size_t k = 0; k < history.used.size(); ++k)
            m_used.used[k].insert(history.used[k].begin(), history.used[k].end());
    }

private:
    bool clashes() const {
        for (int k = 0; k < kCodeCount; ++k)
            if (!m_cursor.codeOff(k) && m_request.steps.steps[std::size_t(k)] != 0 &&
                m_used.isUsed(k, m_cursor.capcodeAddress(k)))
                return true;
        return false;
    }

    // Moves the cursor on by the steps; false at the end of the range (the boxes say so).
    bool advanceCursor(Prompter& prompter) {
        CodeplugImage advanced = m_cursor;
        CapcodeEdits edits = capcodeEditsOf(advanced);
        const AdvanceOutcome a =
            advanceCapcodes(edits, m_request.steps.steps, m_request.steps.decrement, advanced);
        for (const MessageBox& box : a.boxes)
            prompter.show(box);
        if (!a.applied)
            return false;
        m_cursor = advanced;
        return true;
    }

    std::optional<Grant> fresh(Prompter& prompter) {
        // Addresses another run gave out (a shared ledger, an earlier run's pager) are skipped.
        for (std::size_t round = 0; clashes(); ++round) {
            if (round > 100000 || !advanceCursor(prompter)) {
                exhaust("The series ended: " + m_request.file.string() +
                        " has no further free addresses.");
                return std::nullopt;
            }
        }
        Grant g;
        g.order = ++m_order;
        for (int k = 0; k < kCodeCount; ++k) {
            g.words[std::size_t(k)] = m_cursor.capcodeWord(k);
            g.off[std::size_t(k)] = m_cursor.codeOff(k);
            if (!m_cursor.codeOff(k) && m_request.steps.steps[std::size_t(k)] != 0)
                m_used.used[std::size_t(k)].insert(m_cursor.capcodeAddress(k));
        }
        if (advanceCursor(prompter))
            g.next = m_cursor;
        else
            exhaust("The series ended: " + m_request.file.string() + " has no further addresses.");
        return g;
    }

    void exhaust(const std::string& note) {
        m_exhausted = true;
        if (m_exhaustedNote.empty())
            m_exhaustedNote = note;
    }

    // The file gets the addresses after this unit's (the old file kept as FILE.bak).
    void moveFileOn(const Grant& grant, Prompter& prompter) {
        m_fileOrder = grant.order;
        if (!grant.next)
            return;
        CodeplugImage before;
        PagerData data;
        FileBuffers buffers;
        NullProgress progress;
        RecordingPrompter quiet;
        FileContext ctx{before, data, buffers, quiet, progress};
        const WriteBackOutcome w =
            loadFile(ctx, m_request.file)
                ? writeBackAddresses(m_request.file, before, *grant.next, true, prompter)
                : WriteBackOutcome{WriteBackStatus::Failed,
                                   m_request.file.string() + " could not be read again."};
        if (w.status == WriteBackStatus::Failed) {
            m_ended = true;
            m_endNote = "The series ended: " + w.message +
                        " The log holds every address handed out; a resumed series skips them.";
        }
    }

    const SeriesRequest& m_request;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    SeriesHistory m_used;
    int m_programmed;
    CodeplugImage m_cursor;
    int m_inFlight = 0;
    int m_started = 0;
    long m_order = 0;
    long m_fileOrder = 0;
    bool m_exhausted = false;
    bool m_ended = false;
    std::string m_exhaustedNote;
    std::string m_endNote;
    std::deque<Grant> m_returned;
};

// Everything the ports of one run share.
struct Run {
    Ledger& ledger;
    const SeriesRequest& request;
    const SeriesHooks& hooks;
    Dispenser& dispenser;
    std::string fileIdentity;
    std::mutex mutex; // result, unitDone, note
    SeriesResult result;
    CommandStatus lastFailure = CommandStatus::Ok;

    void note(const std::string& text) {
        const std::lock_guard<std::mutex> lock(mutex);
        result.notes.push_back(text);
        if (hooks.note)
            hooks.note(text);
    }
    std::string now() const { return hooks.now ? hooks.now() : utcTimestamp(); }
};

// One unit on one port: the file loaded with the unit's addresses, the pager programmed with its
// addresses reserved just before the first write, the result recorded. False when the series must
// end on every port (the ledger cannot be written).
struct UnitResult {
    PagerOutcome outcome;
    bool ledgerFailed = false;
    // The reservation was refused because another bench took the addresses meanwhile: the same
    // pager is programmed again with the next free ones.
    bool taken = false;
};

// After a refused reservation: whether the ledger works and holds one of the unit's own addresses
// for another unit (a bench sharing the ledger took it since this run last read it). The dispenser
// learns every address the ledger holds, so the next grant skips them all.
bool takenElsewhere(Run& run, const SeriesLogEntry& unit) {
    std::string error;
    const std::optional<SeriesHistory> now = run.ledger.replay(error);
    if (!now || std::any_of(now->unknown.begin(), now->unknown.end(),
                            [&](const SeriesLogEntry& e) { return e.unit == unit.unit; }))
        return false; // the ledger cannot be read, or this very reservation did go in
    bool clash = false;
    for (int k = 0; k < kCodeCount; ++k) {
        const std::string& address = unit.capcodes[std::size_t(k)];
        clash |= !address.empty() && run.request.steps.steps[std::size_t(k)] != 0 &&
                 now->isUsed(k, u32(std::stoul(address)));
    }
    if (clash)
        run.dispenser.learn(*now);
    return clash;
}

UnitResult runUnit(Run& run, SeriesPort& port, const Grant& grant) {
    UnitResult r;
    UnitPrompter prompter(port.session.prompter);
    FileContext files{port.files.image, port.files.state, port.files.buffers, prompter,
                      port.files.progress};
    EditorModel& editor = port.editor;
    if (!run.dispenser.load(files)) {
        r.outcome.success = false;
        run.dispenser.finished(grant, false, false, prompter);
        run.dispenser.end("The series ended: " + run.request.file.string() +
                          " could not be loaded.");
        return r;
    }
    for (int k = 0; k < kCodeCount; ++k) {
        editor.image().setCapcodeWord(k, grant.words[std::size_t(k)]);
        editor.image().setCodeOff(k, grant.off[std::size_t(k)]);
    }
    editor.refreshPage(0);
    editor.state().autoIncDec = false; // the dispenser moves the addresses on

    SeriesLogEntry entry =
        logEntryFor(PagerOutcome{}, editor.image(), editor.text("edtFrequency"), port.name, {}, "");
    entry.unit = run.request.runId + "-" + std::to_string(grant.unit);
    entry.file = run.fileIdentity;
    bool reserved = false;
    auto reserve = [&](const PagerOutcome& soFar) -> std::optional<std::string> {
        entry.serialNumber = soFar.serialNumber;
        entry.firmware = soFar.firmwareText;
        entry.time = run.now();
        std::string error;
        if (run.ledger.reserve(entry, error)) {
            reserved = true;
            return std::nullopt;
        }
        if (takenElsewhere(run, entry)) {
            r.taken = true;
            return "The addresses of this pager were taken on another bench meanwhile (" + error +
                   "). The pager was not changed; it gets the next free addresses.";
        }
        r.ledgerFailed = true;
        return "The addresses of this pager could not be reserved in " + run.ledger.describe() +
               " (" + error + "). The pager was not changed.";
    };
    PagerSession session{port.session.port,
                         port.session.clock,
                         port.session.link,
                         prompter,
                         port.session.progress,
                         port.session.reopen,
                         port.session.showVersionLabel};
    r.outcome = programPager(editor, session, run.request.verify, reserve);
    if (r.taken) {
        // Nothing was written nor reserved, so there is no result to record; the addresses are
        // another bench's and never handed out here (the file moves past them).
        run.dispenser.finished(grant, true, false, prompter);
        return r;
    }

    const SeriesLogEntry done = [&] {
        SeriesLogEntry e = logEntryFor(r.outcome, editor.image(), entry.frequency, port.name,
                                       prompter.texts, run.now());
        e.capcodes = entry.capcodes;
        e.unit = entry.unit;
        e.file = entry.file;
        if (e.serialNumber.empty())
            e.serialNumber = entry.serialNumber;
        // A port that could not be opened says so through its own boxes, before the unit's.
        if (e.message.empty() && !r.outcome.success && !r.outcome.allWritten)
            e.message = "The port " + port.name + " could not be opened.";
        return e;
    }();
    std::string error;
    const bool recorded = run.ledger.record(done, error);
    const bool holds = r.outcome.pagerTouched || reserved;
    run.dispenser.finished(grant, holds, done.programmed(), prompter);
    {
        const std::lock_guard<std::mutex> lock(run.mutex);
        if (done.programmed())
            ++run.result.programmedNow;
        else {
            ++run.result.failedNow;
            run.lastFailure = statusOf(r.outcome);
        }
        if (run.hooks.unitDone)
            run.hooks.unitDone(done);
    }
    if (!recorded) {
        r.ledgerFailed = true;
        run.dispenser.end("The series ended: cannot write " + run.ledger.describe() + " (" + error +
                          "). " +
                          (holds ? "The last pager's addresses were reserved before it was "
                                   "written; a resumed series lists it for checking."
                                 : std::string()));
    } else if (r.ledgerFailed) {
        run.dispenser.end("The series ended: cannot write " + run.ledger.describe() + ".");
    }
    return r;
}

void runPort(Run& run, SeriesPort& port) {
    int failedInARow = 0;
    bool samePager = false; // the last unit's pager is still to be programmed
    for (bool first = true;; first = false) {
        if (port.session.link.stopRequested()) {
            run.note(port.name + ": stopped.");
            return;
        }
        std::string why;
        const std::optional<Grant> grant =
            run.dispenser.take(port.session.link, port.session.prompter, why);
        if (!grant) {
            if (port.session.link.stopRequested())
                run.note(port.name + ": stopped.");
            else if (!why.empty())
                run.note(why);
            return;
        }
        if (!samePager && port.waitForPager && !port.waitForPager(grant->unit, first)) {
            run.dispenser.finished(*grant, false, false, port.session.prompter);
            run.note(port.name + ": ended while waiting for the next pager.");
            return;
        }
        const UnitResult r = runUnit(run, port, *grant);
        samePager = r.taken;
        if (r.taken || r.ledgerFailed || r.outcome.stopped)
            continue; // the top of the loop or the dispenser says why it ends
        if (r.outcome.success) {
            failedInARow = 0;
        } else if (++failedInARow >= run.request.retireAfter) {
            run.note(port.name + ": retired after " + std::to_string(failedInARow) +
                     " failed pagers in a row; the other ports go on.");
            return;
        }
    }
}

} // namespace

SeriesResult runSeries(std::vector<SeriesPort>& ports, Ledger& ledger, const SeriesHistory& history,
                       const SeriesRequest& request, const SeriesHooks& hooks) {
    SeriesResult failed;
    const int before = request.resume ? history.programmed : 0;
    failed.programmed = before;
    if (ports.empty())
        return failed;

    // The file must not start at addresses a pager may hold already.
    std::string note;
    SeriesPort& firstPort = ports.front();
    if (!skipUsedAddresses(request.file, request.steps, history, firstPort.session.prompter,
                           note)) {
        failed.notes.push_back(note);
        return failed;
    }
    CodeplugImage start;
    {
        PagerData data;
        FileBuffers buffers;
        NullProgress progress;
        FileContext ctx{start, data, buffers, firstPort.session.prompter, progress};
        if (!loadFile(ctx, request.file)) {
            failed.notes.push_back("The series ended: " + request.file.string() +
                                   " could not be loaded.");
            return failed;
        }
    }

    Dispenser dispenser(request, history, before, start);
    Run run{ledger, request,          hooks, dispenser, seriesFileIdentity(request.file), {},
            {},     CommandStatus::Ok};
    std::vector<std::function<void()>> jobs;
    for (SeriesPort& port : ports)
        jobs.push_back([&run, &port] { runPort(run, port); });
    if (hooks.runThreads) {
        hooks.runThreads(jobs);
    } else if (jobs.size() == 1) {
        jobs.front()();
    } else {
        std::vector<std::thread> threads;
        for (auto& job : jobs)
            threads.emplace_back(job);
        for (std::thread& t : threads)
            t.join();
    }

    SeriesResult result = std::move(run.result);
    result.programmed = dispenser.programmed();
    result.complete = result.programmed >= request.units;
    if (result.complete)
        result.status = CommandStatus::Ok;
    else
        result.status =
            run.lastFailure == CommandStatus::Ok ? CommandStatus::Failed : run.lastFailure;
    return result;
}

bool waitForPagerByPolling(PagerSession& session, bool previousStillConnected, int pauseMs) {
    if (session.reopen && !session.reopen())
        return false;
    bool waitingForRemoval = previousStillConnected;
    for (;;) {
        if (session.link.stopRequested())
            return false;
        session.port.purge();
        const LinkResult r = QueryVersion(session.port, session.clock, session.link);
        if (r == LinkResult::Stopped)
            return false;
        const bool answered = r == LinkResult::Success;
        if (!waitingForRemoval && answered)
            return true;
        if (waitingForRemoval && !answered)
            waitingForRemoval = false;
        session.clock.sleepMs(pauseMs);
    }
}

} // namespace tarnholm::commands
