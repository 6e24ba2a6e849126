#pragma once
// Read Pager and Program Pager as commands: the job is taken from the editor, the sequence runs
// on it, and its outcome is applied to the editor through the editor's public interface. The
// window and the command-line tool both call these; neither applies an outcome itself.

#include "editor/EditorModel.h"
#include "link/PagerSequences.h"

namespace tarnholm::commands {

// A copy of the editor's image and of its pager data.
PagerJob jobFrom(EditorModel& editor);

// Puts what the sequence changed into the editor: the image (when changed), the pager data, the
// stamp refusal's box (the version label shows the pager's stamp while it is open), and the
// controls the outcome names (the page after a read; the standby LED, out-of-range timer,
// battery and address edits and the focus codes after a programming run).
void applyOutcome(EditorModel& editor, const PagerOutcome& outcome, Prompter& prompter);

// The command: job, sequence, outcome applied. The pending-field commit is the caller's (it
// decides what a refusal does to the focus).
PagerOutcome readPager(EditorModel& editor, PagerSession& session);
// verify: read the written codeplug back before the reset (PagerJob::verifyAfterWrite);
// beforeFirstWrite: PagerJob::beforeFirstWrite.
PagerOutcome
programPager(EditorModel& editor, PagerSession& session, bool verify = false,
             std::function<std::optional<std::string>(const PagerOutcome&)> beforeFirstWrite = {});

} // namespace tarnholm::commands
