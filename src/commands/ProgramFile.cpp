#include "ProgramFile.h"

#include <string>

namespace tarnholm::commands {

CommandStatus statusOf(const PagerOutcome& outcome) {
    if (outcome.partlyWritten)
        return CommandStatus::PartlyWritten;
    if (outcome.allWritten && !outcome.resetConfirmed)
        return CommandStatus::ResetUnconfirmed;
    if (!outcome.success)
        return CommandStatus::Failed;
    return CommandStatus::Ok;
}

ProgramFileResult programFile(EditorModel& editor, FileContext& files, PagerSession& session,
                              const ProgramFileRequest& request) {
    ProgramFileResult result;
    if (!loadFile(files, request.file))
        return result;
    editor.refreshPage(0);
    PagerData& data = editor.state();
    data.autoIncDec = request.series.has_value();
    if (request.series) {
        data.incDecItem = request.series->decrement ? 1 : 0;
        data.incDecSteps = request.series->steps;
    }

    const CodeplugImage before = editor.image();
    result.loaded = before;
    result.outcome = programPager(editor, session, request.verify);
    result.status = statusOf(result.outcome);
    // A pager that holds the whole codeplug holds its addresses, whether or not it confirmed its
    // restart: the next pager must get the next ones.
    if (!result.outcome.success && !result.outcome.allWritten)
        return result;
    if (!request.series)
        return result;

    // Trouble with the file of a series is reported as Failed unless the pager itself needs
    // attention (its restart unconfirmed), which comes first.
    auto fileTrouble = [&](std::string note) {
        result.notes.push_back(std::move(note));
        if (result.status == CommandStatus::Ok)
            result.status = CommandStatus::Failed;
    };
    const std::string name = request.file.string();
    if (!result.outcome.addressesAdvanced) {
        // The series cannot go on from this file (its box said why): the next pager must not be
        // programmed with the same addresses.
        fileTrouble("The pager was programmed, but the addresses were not advanced: " + name +
                    " was not changed.");
        return result;
    }
    result.writeBack = writeBackAddresses(request.file, before, editor.image(),
                                          request.answer != false, session.prompter);
    switch (result.writeBack->status) {
    case WriteBackStatus::NothingMoved:
        break;
    case WriteBackStatus::Declined:
        result.notes.push_back(result.writeBack->message);
        break;
    case WriteBackStatus::Failed:
        fileTrouble(result.writeBack->message);
        break;
    case WriteBackStatus::Written:
        for (int k = 0; k < kCodeCount; ++k) {
            if (editor.image().codeOff(k))
                continue;
            result.addresses.push_back(std::string("Code ") + char('A' + k) + ": " +
                                       addressText(editor.image().capcodeAddress(k)));
        }
        break;
    }
    return result;
}

} // namespace tarnholm::commands
