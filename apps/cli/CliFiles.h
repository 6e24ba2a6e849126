#pragma once
// Loading and saving codeplug files for the commands, through the same flow as the window.

#include "CliPrompter.h"

#include "editor/EditorState.h"
#include "files/LoadSave.h"

#include <QCommandLineParser>
#include <QString>

#include <optional>

namespace tarnholm::cli {

// The program's state for one command, started from the default codeplug as the window starts.
struct CliSession {
    explicit CliSession(std::optional<bool> yes = std::nullopt, int retries = 0);
    CodeplugImage image;
    EditorState state;
    FileBuffers buffers;
    CliPrompter prompter;
    NullProgress progress;
    FileContext ctx{image, state, buffers, prompter, progress};

    // Loads the file through the reader; the boxes are printed to stderr.
    bool load(const QString& path);
    // Saves through the save command to the given name (a No to the replace question ends it).
    SaveOutcome save(const QString& path);
};

// The answer --yes or --no forces on every question; nullopt when neither was given.
std::optional<bool> yesNo(const QCommandLineParser& parser);

// The bytes a file holds when the reader accepts it; nullopt (boxes printed) otherwise.
std::optional<CodeplugImage> readAcceptedFile(const QString& path);

} // namespace tarnholm::cli
