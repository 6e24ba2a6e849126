#pragma once
// The load and save commands without their dialogs: the window (or the command-line tool) asks
// for the file name and redisplays what the outcome says; everything else happens here.

#include "CodeplugFile.h"
#include "FileIo.h"

#include "codeplug/CodeplugImage.h"
#include "codeplug/PagerData.h"
#include "codeplug/Prompter.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarnholm {

// What the load and save commands work on: the program's one image and state, the file buffers,
// and where boxes and the gauge go.
struct FileContext {
    CodeplugImage& image;
    PagerData& state;
    FileBuffers& buffers;
    Prompter& prompter;
    Progress& progress;
};

// Start-up from the default codeplug: editor band and NewScale from it, the image a copy of it,
// synthesizer bytes normalized, our own stamp written, the version label set.
void startFromDefault(CodeplugImage& image, PagerData& state);

enum class LoadStatus {
    Accepted,  // the image holds the file; redisplay the editor, the version label and the
               // enabled commands (state.saveEnabled / programEnabled)
    Rejected,  // the reader showed its one message; image and state unchanged but the last
               // found band (and the gauge on a data-area failure)
    FileError, // the file could not be read; its box was shown; nothing changed
};

// Reads the file (refusing more than 1 MiB), puts its lines joined with CR LF into the codeplug
// text buffer, runs the reader and, on acceptance, the post-load steps (afterLoad).
LoadStatus loadCodeplugFile(const std::filesystem::path& path, FileContext& ctx);

// After an accepted read of a file: clears the out-of-range timer marker and the firmware
// version, takes the editor band from the last found band, normalizes the synthesizer bytes,
// enables saving and programming, takes NewScale from the image and shows the file's version.
void afterLoad(CodeplugImage& image, PagerData& state);

// The save command's own changes before the dialog: bit 2 of byte 26 and our own stamp.
void prepareSave(CodeplugImage& image);

// Name rule: the extension becomes ".dat" unless it already is exactly ".dat" (pager7,
// pager7.txt, pager7.DAT -> pager7.dat).
std::filesystem::path codeplugFileName(const std::string& chosen);

// The replace question for an existing file.
MessageBox replaceQuestion(const std::filesystem::path& path);

enum class SaveStatus {
    Saved,
    Cancelled,     // the dialog was cancelled; steps 2-3 stay in the image
    PreSaveFailed, // the writer's check failed and showed its message; nothing was written
    FileError,     // the file or its backup could not be written; its box was shown; the old
                   // file is whole
};

struct SaveOutcome {
    SaveStatus status = SaveStatus::Cancelled;
    std::filesystem::path path; // the file written (or that failed)
    bool backupMade = false;
    // Set when the writer ran: the battery edits show these texts now.
    std::optional<std::array<std::string, kBatteryCount>> batteryTexts;
};

// The save dialog: the chosen name, or nullopt for Cancel.
using ChooseSaveName = std::function<std::optional<std::string>()>;

// The save command after the pending-field commit: prepareSave, then for each name the dialog
// gives: the writer, the name rule, the replace question (No asks for another name; Yes keeps
// the old file as ".bak", and when that copy fails the old file stays and nothing is written)
// and the write. The editor is not redrawn by a save; only the battery
// edits and the version label change.
SaveOutcome saveCodeplug(FileContext& ctx, const ChooseSaveName& chooseName,
                         const WriteAllFn& writeAll = writeAllToFd);

} // namespace tarnholm
