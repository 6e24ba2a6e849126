#pragma once
// Loading and saving codeplug files for the commands, through the same flow as the window. The
// name "-" stands for standard input (load) or standard output (save).

#include "CliPrompter.h"

#include "editor/EditorState.h"
#include "files/LoadSave.h"

#include <QString>

#include <optional>

namespace tarnholm::cli {

class CommandParser;

// The name that stands for standard input or output.
inline bool isStdStream(const QString& path) {
    return path == "-";
}

// The program's state for one command, started from the default codeplug as the window starts.
struct CliSession {
    explicit CliSession(std::optional<bool> yes = std::nullopt, int retries = 0);
    CodeplugImage image;
    EditorState state;
    FileBuffers buffers;
    CliPrompter prompter;
    NullProgress progress;
    FileContext ctx{image, state, buffers, prompter, progress};

    // Loads the file (or standard input) through the reader; the boxes are printed to stderr.
    bool load(const QString& path);
    // Saves through the save command to the given name (a No to the replace question ends it);
    // "-" writes the file's text to standard output (no name rule, no question, no backup).
    SaveOutcome save(const QString& path);
};

// The answer --yes or --no forces on every question; nullopt when neither was given.
std::optional<bool> yesNo(const CommandParser& parser);

// The bytes a file (or standard input) holds when the reader accepts it; nullopt (boxes printed)
// otherwise.
std::optional<CodeplugImage> readAcceptedFile(const QString& path);

} // namespace tarnholm::cli
