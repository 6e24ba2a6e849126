#pragma once
// The window's calls into the core: one function per command, so that the window reaches the
// file flow and the pager sequences in exactly one place each.

#include "PagerPort.h"

#include "editor/EditorModel.h"
#include "files/LoadSave.h"
#include "link/PagerProtocol.h"

#include <filesystem>

namespace tarnholm {

// Everything the commands work on: the run's image and state, the file buffers, the editor model,
// where boxes and the gauge go, and the link's transfer buffers.
struct WindowCore {
    CodeplugImage& image;
    EditorState& state;
    FileBuffers& buffers;
    EditorModel& model;
    Prompter& prompter;
    Progress& progress;
    PagerLink& link;
};

// Loads the file; on acceptance the editor shows the new image on the active page.
LoadStatus loadCommand(WindowCore& core, const std::filesystem::path& path);

// Saves through the name chooser (asked again after No to the replace question); the battery
// edits show the texts the writer stored.
SaveOutcome saveCommand(WindowCore& core, const ChooseSaveName& chooseName);

// Read Pager and Program Pager on the port; true on success. The editor model has been updated
// with whatever the sequence changed.
bool readCommand(WindowCore& core, PagerPort& port);
bool programCommand(WindowCore& core, PagerPort& port);

} // namespace tarnholm
