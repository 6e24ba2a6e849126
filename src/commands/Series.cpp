#include "Series.h"

#include "files/LoadSave.h"

namespace tarnholm::commands {

namespace {

std::string resultOf(const PagerOutcome& outcome) {
    if (outcome.success)
        return outcome.resetConfirmed ? "programmed" : "programmed-unconfirmed";
    return outcome.partlyWritten ? "partly-written" : "failed";
}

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

SeriesResult runSeries(EditorModel& editor, FileContext& files, PagerSession& session,
                       SeriesLog& log, const SeriesHistory& history, const SeriesRequest& request,
                       const SeriesHooks& hooks) {
    SeriesResult result;
    SeriesHistory seen = history;
    const int before = request.resume ? history.programmed : 0;
    result.programmed = before;
    auto done = [&] { return before + result.programmedNow >= request.units; };
    CommandStatus lastUnit = CommandStatus::Ok;

    for (int attempt = 1; !done(); ++attempt) {
        if (session.link.stopRequested()) {
            result.notes.push_back("The series was stopped.");
            break;
        }
        std::string note;
        if (!skipUsedAddresses(request.file, request.steps, seen, session.prompter, note)) {
            result.notes.push_back(note);
            break;
        }
        if (hooks.waitForPager && !hooks.waitForPager(attempt)) {
            result.notes.push_back("The series was ended while waiting for the next pager.");
            break;
        }

        UnitPrompter prompter(session.prompter);
        FileContext unitFiles{files.image, files.state, files.buffers, prompter, files.progress};
        PagerSession unitSession{session.port, session.clock,    session.link,
                                 prompter,     session.progress, session.reopen};
        std::optional<SeriesLogEntry> entry;
        std::string logError;
        auto writeLine = [&](const PagerOutcome& outcome, const CodeplugImage& loaded) {
            entry = logEntryFor(outcome, loaded, editor.text("edtFrequency"), request.port,
                                prompter.texts, hooks.now ? hooks.now() : utcTimestamp());
            seen.add(*entry);
            return log.append(*entry, logError);
        };

        ProgramFileRequest unit;
        unit.file = request.file;
        unit.series = request.steps;
        unit.answer = true;
        unit.verify = request.verify;
        // A programmed unit is logged before its addresses are advanced in the file.
        unit.beforeWriteBack = writeLine;
        const ProgramFileResult r = programFile(editor, unitFiles, unitSession, unit);
        lastUnit = r.status;
        if (!r.loaded) {
            result.notes.push_back("The series ended: " + request.file.string() +
                                   " could not be loaded.");
            break;
        }
        if (!r.outcome.success)
            writeLine(r.outcome, *r.loaded);
        if (!logError.empty()) {
            result.notes.push_back("The series ended: " + logError + " (" + log.path().string() +
                                   ").");
            break;
        }
        if (r.outcome.success)
            ++result.programmedNow;
        else
            ++result.failedNow;
        if (hooks.unitDone && entry)
            hooks.unitDone(*entry);

        if (r.outcome.stopped) {
            result.notes.push_back("The series was stopped.");
            break;
        }
        // The file could not take the next addresses, or the range is used up: going on would
        // program the next pager with addresses already handed out.
        if (r.outcome.success && !done() &&
            (r.outcome.seriesEnded || !r.outcome.addressesAdvanced ||
             (r.writeBack && r.writeBack->status == WriteBackStatus::Failed))) {
            for (const std::string& n : r.notes)
                result.notes.push_back(n);
            result.notes.push_back("The series ended after " +
                                   std::to_string(before + result.programmedNow) + " of " +
                                   std::to_string(request.units) + " pagers.");
            break;
        }
    }
    result.programmed = before + result.programmedNow;
    result.complete = done();
    if (result.complete)
        result.status = CommandStatus::Ok;
    else
        result.status = lastUnit == CommandStatus::Ok ? CommandStatus::Failed : lastUnit;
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
