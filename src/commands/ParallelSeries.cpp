/*
 * Programs one series on several ports at once from a shared series file. AddressDispenser,
 * guarded by its own mutex, hands each unit a grant: first any grant a failed unit gave back,
 * otherwise the addresses the file holds now, and it advances and writes back the file before
 * returning them. runParallelSeries runs one worker per port, and each worker takes a grant, loads
 * the file through the dispenser, programs, logs and then settles the grant. A second mutex
 * serializes notes, counts and unitDone, and the result is read from the dispenser after every
 * worker has ended.
 */
#include "ParallelSeries.h"

#include <thread>

namespace tarnholm::commands {

namespace {

AddressGrant grantOf(const CodeplugImage& image) {
    AddressGrant g;
    for (int k = 0; k < kCodeCount; ++k) {
        g.words[std::size_t(k)] = image.capcodeWord(k);
        g.off[std::size_t(k)] = image.codeOff(k);
    }
    return g;
}

} // namespace

// programmedBefore seeds the programmed count, so units done in an earlier run count toward units.
AddressDispenser::AddressDispenser(std::filesystem::path file, SeriesSettings steps,
                                   SeriesHistory history, int units, int programmedBefore)
    : m_file(std::move(file)), m_steps(steps), m_history(std::move(history)), m_units(units),
      m_programmed(programmedBefore) {}

std::optional<AddressGrant> AddressDispenser::take(Prompter& prompter, std::string& note) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Units under way count against the total: with units 10, 8 programmed and 2 in flight, the
    // call returns nothing with an empty note, and the asking port ends even though a unit in
    // flight may still fail.
    if (m_programmed + m_inFlight >= m_units)
        return std::nullopt;
    // Returned grants go out before the file is read, oldest first, so a failed unit's addresses
    // reach the next unit that starts without touching the file.
    if (!m_returned.empty()) {
        const AddressGrant g = m_returned.front();
        m_returned.pop_front();
        ++m_inFlight;
        return g;
    }
    // Once an advance was not applied, the file is never read again; only returned grants can
    // still be handed out.
    if (m_exhausted) {
        note = "The series ended: " + m_file.string() + " has no further addresses.";
        return std::nullopt;
    }
    if (!skipUsedAddresses(m_file, m_steps, m_history, prompter, note))
        return std::nullopt;

    CodeplugImage image;
    PagerData data;
    FileBuffers buffers;
    NullProgress progress;
    FileContext ctx{image, data, buffers, prompter, progress};
    if (!loadFile(ctx, m_file)) {
        note = "The series ended: " + m_file.string() + " could not be read.";
        return std::nullopt;
    }
    const AddressGrant grant = grantOf(image);
    // The file moves on before the unit starts: whatever happens to this unit, the next one
    // gets the following addresses.
    {
        CodeplugImage advanced = image;
        CapcodeEdits edits = capcodeEditsOf(advanced);
        const AdvanceOutcome a = advanceCapcodes(edits, m_steps.steps, m_steps.decrement, advanced);
        for (const MessageBox& box : a.boxes)
            prompter.show(box);
        // When the advance is not applied, this unit still gets the current grant but the
        // dispenser is marked exhausted; when the write-back fails, no grant goes out and nothing
        // counts as in flight.
        if (!a.applied) {
            m_exhausted = true;
        } else {
            const WriteBackOutcome w = writeBackAddresses(m_file, image, advanced, true, prompter);
            if (w.status == WriteBackStatus::Failed) {
                note = w.message;
                return std::nullopt;
            }
        }
    }
    ++m_inFlight;
    return grant;
}

// The worker calls this once for each grant it took, also for units that never reached
// programming, so m_inFlight goes back down every time.
void AddressDispenser::finished(const AddressGrant& grant, bool programmed) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    --m_inFlight;
    if (programmed)
        ++m_programmed;
    else
        m_returned.push_back(grant);
}

// Shares the mutex with take, so a port never reads the file while take is rewriting it.
bool AddressDispenser::load(FileContext& ctx) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return loadFile(ctx, m_file);
}

int AddressDispenser::programmed() const {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_programmed;
}

ParallelSeriesResult runParallelSeries(std::vector<SeriesPort>& ports, SeriesLog& log,
                                       const SeriesHistory& history, const SeriesRequest& request,
                                       const std::function<void(const SeriesLogEntry&)>& unitDone,
                                       const std::function<std::string()>& now,
                                       const ThreadRunner& runThreads) {
    // Without resume the count starts at zero even when the history records programmed units.
    const int before = request.resume ? history.programmed : 0;
    AddressDispenser dispenser(request.file, request.steps, history, request.units, before);
    std::mutex shared; // notes, counts, unitDone
    ParallelSeriesResult result;
    // Holds the status of the most recent failed unit, set under shared; it stays Ok when no unit
    // failed.
    CommandStatus lastFailure = CommandStatus::Ok;

    auto work = [&](SeriesPort& port) {
        auto note = [&](const std::string& text) {
            const std::lock_guard<std::mutex> lock(shared);
            result.notes.push_back(port.name + ": " + text);
        };
        for (int attempt = 1;; ++attempt) {
            if (port.session.link.stopRequested()) {
                note("stopped.");
                return;
            }
            std::string why;
            const std::optional<AddressGrant> grant = dispenser.take(port.session.prompter, why);
            if (!grant) {
                if (!why.empty())
                    note(why);
                return;
            }
            // A grant taken but not used goes back as not programmed, so another port can program
            // those addresses.
            if (port.waitForPager && !port.waitForPager(attempt)) {
                dispenser.finished(*grant, false);
                note("ended while waiting for the next pager.");
                return;
            }
            UnitPrompter prompter(port.session.prompter);
            FileContext files{port.files.image, port.files.state, port.files.buffers, prompter,
                              port.files.progress};
            // The series file loads into the port's file context; the grant then overwrites the
            // words and off flags of every code in the editor's image.
            if (!dispenser.load(files)) {
                dispenser.finished(*grant, false);
                note("the series file could not be loaded.");
                return;
            }
            EditorModel& editor = port.editor;
            for (int k = 0; k < kCodeCount; ++k) {
                editor.image().setCapcodeWord(k, grant->words[std::size_t(k)]);
                editor.image().setCodeOff(k, grant->off[std::size_t(k)]);
            }
            editor.refreshPage(0);
            editor.state().autoIncDec = false; // the dispenser moves the addresses on
            // The log entry is built from this copy of the image as loaded, taken before
            // programPager runs on the editor.
            const CodeplugImage loaded = editor.image();
            PagerSession session{port.session.port, port.session.clock,    port.session.link,
                                 prompter,          port.session.progress, port.session.reopen};
            const PagerOutcome outcome = programPager(editor, session, request.verify);
            const SeriesLogEntry entry =
                logEntryFor(outcome, loaded, editor.text("edtFrequency"), port.name, prompter.texts,
                            now ? now() : utcTimestamp());
            std::string logError;
            const bool logged = log.append(entry, logError);
            // A programmed unit keeps its addresses even when its line could not be written:
            // they are on a pager now.
            dispenser.finished(*grant, outcome.success);
            {
                // Counting and unitDone run under shared, so unitDone calls from different ports
                // never overlap.
                const std::lock_guard<std::mutex> lock(shared);
                if (outcome.success)
                    ++result.programmedNow;
                else {
                    ++result.failedNow;
                    lastFailure = statusOf(outcome);
                }
                if (unitDone)
                    unitDone(entry);
            }
            // An unwritten log line ends this port only after its grant is settled and its unit
            // counted.
            if (!logged) {
                note("the series ended: " + logError);
                return;
            }
            if (outcome.stopped)
                return;
        }
    };

    // Each job holds work and its port by reference, so no job may run past this call; the default
    // path joins every thread before going on.
    std::vector<std::function<void()>> jobs;
    for (SeriesPort& port : ports)
        jobs.push_back([&work, &port] { work(port); });
    if (runThreads) {
        runThreads(jobs);
    } else {
        std::vector<std::thread> threads;
        for (auto& job : jobs)
            threads.emplace_back(job);
        for (std::thread& t : threads)
            t.join();
    }

    // complete counts earlier runs too; when it is short, a failed unit's status wins over Failed:
    // with units 5, 3 programmed and the last failed unit ending PartlyWritten, the status is
    // PartlyWritten.
    result.programmed = dispenser.programmed();
    result.complete = result.programmed >= request.units;
    result.status = result.complete
                        ? CommandStatus::Ok
                        : (lastFailure == CommandStatus::Ok ? CommandStatus::Failed : lastFailure);
    return result;
}

} // namespace tarnholm::commands
