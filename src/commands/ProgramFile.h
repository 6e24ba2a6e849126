#pragma once
// Program a pager from a codeplug file, as Load and Program Pager do in the window, and in a
// series write the next pager's addresses back into that file. The command-line tool's
// `program FILE [--increment S|--decrement S] [--yes|--no]` is this function; the window's
// series does the same write-back.

#include "commands/CodeplugFiles.h"
#include "commands/CommandStatus.h"
#include "commands/PagerCommands.h"

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarnholm::commands {

struct SeriesSettings {
    bool decrement = false;
    std::array<int, kCodeCount> steps{};
};

struct ProgramFileRequest {
    std::filesystem::path file;
    std::optional<SeriesSettings> series; // advance the addresses and write them back
    // The answer to "write the next addresses into FILE?": No keeps FILE; Yes or no answer given
    // writes them (the series was asked for).
    std::optional<bool> answer;
    // Read the written codeplug back before the pager restarts; a difference fails the run.
    bool verify = false;
};

struct ProgramFileResult {
    CommandStatus status = CommandStatus::Failed;
    PagerOutcome outcome;
    std::optional<WriteBackOutcome> writeBack;
    // Lines for the user besides the boxes: what became of the file.
    std::vector<std::string> notes;
    // The next pager's addresses ("Code A: 0001235"), when they were written back.
    std::vector<std::string> addresses;
    // The image the pager was programmed from, as loaded (its addresses are this unit's).
    std::optional<CodeplugImage> loaded;
};

// Loads the file into the editor's image (the boxes go to the file context's prompter), programs
// the pager and, for a series, writes the advanced addresses back into the file.
ProgramFileResult programFile(EditorModel& editor, FileContext& files, PagerSession& session,
                              const ProgramFileRequest& request);

// The status of a finished programming run without a series.
CommandStatus statusOf(const PagerOutcome& outcome);

} // namespace tarnholm::commands
