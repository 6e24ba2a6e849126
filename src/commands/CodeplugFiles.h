#pragma once
// Load and save as commands over one run's codeplug, and the write-back of a series: after a
// pager of a series is programmed, the advanced addresses go back into the codeplug file the
// series is programmed from, so the next run starts from them.

#include "codeplug/CodeplugImage.h"
#include "codeplug/Prompter.h"
#include "editor/EditorModel.h"
#include "files/LoadSave.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tarnholm::commands {

// Load FILE through the reader; the boxes go to ctx.prompter. True when accepted.
bool loadFile(FileContext& ctx, const std::filesystem::path& path);
// Save through the save command to the given name (the name rule and the replace question
// apply; a No ends it).
SaveOutcome saveFile(FileContext& ctx, const std::string& name);

// The window's Save: the save command with the save dialog as its name chooser (asked again after
// a No to the replace question); the battery edits then show the texts the writer stored.
SaveOutcome saveEditor(EditorModel& editor, FileContext& ctx, const ChooseSaveName& chooseName);

enum class WriteBackStatus {
    Written,      // FILE holds the next pager's addresses (the old file kept as FILE.bak)
    NothingMoved, // every step was 0: FILE already holds the right addresses
    Declined,     // the user said No: FILE is unchanged, the addresses were not advanced
    Failed,       // FILE could not be read again or written: the addresses were not saved
};

struct WriteBackOutcome {
    WriteBackStatus status = WriteBackStatus::Failed;
    // What to tell the user about the file (empty for Written and NothingMoved).
    std::string message;
};

// Writes the addresses and code enables of programmed into file itself, whatever its name:
// the file is read again through the reader (so everything else in it stays as it was), only
// the addresses change, the old file is kept as FILE.bak and the new text replaces it. replace
// false declines. before is the image the pager was programmed from: nothing is written when no
// address moved.
WriteBackOutcome writeBackAddresses(const std::filesystem::path& file, const CodeplugImage& before,
                                    const CodeplugImage& programmed, bool replace,
                                    Prompter& prompter);

extern const char* const kAddressesNotAdvanced;
extern const char* const kAddressesNotSaved;

} // namespace tarnholm::commands
