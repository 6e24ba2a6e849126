/*
 * Runs the pager read and program sequences on behalf of an editor. jobFrom copies the editor's
 * image and pager data into a job, and the sequence works on that copy. applyOutcome then writes
 * what the sequence reports back into the editor and its controls; readPager and programPager both
 * follow this order. programPager also sets the verify flag and the first-write hook on the job,
 * and calls programFinished only when the outcome reports success.
 */
#include "PagerCommands.h"

#include <string>

namespace tarnholm::commands {

namespace {

// The index picks the letter: code 0 gives edtCodeA and code 5 gives edtCodeF.
std::string addressEdit(int code) {
    return std::string("edtCode") + char('A' + code);
}

} // namespace

PagerJob jobFrom(EditorModel& editor) {
    PagerJob job;
    job.image = editor.image();
    job.data = static_cast<const PagerData&>(editor.state());
    return job;
}

void applyOutcome(EditorModel& editor, const PagerOutcome& outcome, Prompter& prompter) {
    if (outcome.imageChanged)
        editor.image() = outcome.image;
    static_cast<PagerData&>(editor.state()) = outcome.data;

    if (outcome.stampRefusal) {
        // The label shows the pager's stamp only while the box is open, and is then restored from
        // the saved copy, so the editor's own label is unchanged afterwards.
        std::string& label = editor.state().codeplugVersionLabel;
        const std::string previous = label;
        label = outcome.stampRefusal->pagerStamp;
        prompter.show(outcome.stampRefusal->box);
        label = previous;
    }

    if (outcome.redisplayPage)
        editor.refreshPage(editor.state().activePage);
    if (outcome.standbyLedChanged)
        editor.showStandbyLed();
    if (outcome.oorTimerText)
        editor.setText("edtOutofRangeTimer", *outcome.oorTimerText);
    if (outcome.batteryTexts)
        editor.showBatteryTexts(*outcome.batteryTexts);
    if (outcome.addressesAdvanced && outcome.nextAddresses)
        for (int k = 0; k < kCodeCount; ++k)
            editor.setText(addressEdit(k), outcome.nextAddresses->texts[std::size_t(k)]);
}

PagerOutcome readPager(EditorModel& editor, PagerSession& session) {
    PagerOutcome outcome = ReadPager(jobFrom(editor), session);
    applyOutcome(editor, outcome, session.prompter);
    return outcome;
}

PagerOutcome
programPager(EditorModel& editor, PagerSession& session, bool verify,
             std::function<std::optional<std::string>(const PagerOutcome&)> beforeFirstWrite) {
    PagerJob job = jobFrom(editor);
    job.verifyAfterWrite = verify;
    job.beforeFirstWrite = std::move(beforeFirstWrite);
    PagerOutcome outcome = ProgramPager(job, session);
    applyOutcome(editor, outcome, session.prompter);
    if (outcome.success)
        editor.programFinished();
    return outcome;
}

} // namespace tarnholm::commands
