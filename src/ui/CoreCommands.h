#pragma once
// The window's calls into the command layer: one function per command, so that the window reaches
// the file flow and the pager operations in exactly one place each. No rule and no outcome
// handling lives here; the commands apply what changed to the editor model.

#include "PagerPort.h"

#include "editor/EditorModel.h"
#include "files/LoadSave.h"
#include "link/PagerSequences.h"

#include <filesystem>
#include <functional>
#include <string>

namespace tarnholm {

// Everything the commands work on: the editor model (with the run's image and state), the file
// buffers, where boxes and the gauge go, and the link's transfer buffers and stop token.
struct WindowCore {
    EditorModel& model;
    FileBuffers& buffers;
    Prompter& prompter;
    Progress& progress;
    PagerLink& link;
    // Shows the codeplug version label at once (the pager operations set it before their success
    // box); empty: the label follows the model afterwards.
    std::function<void(const std::string&)> showVersionLabel = {};
};

// Loads the file; on acceptance the editor shows the new image on the active page.
bool loadCommand(WindowCore& core, const std::filesystem::path& path);

// Saves through the save dialog, which is asked again after a No to the replace question; the
// battery edits show the texts the writer stored.
SaveOutcome saveCommand(WindowCore& core, const ChooseSaveName& chooseName);

// Read Pager and Program Pager on the port; the editor model has been updated with whatever the
// operation changed.
PagerOutcome readCommand(WindowCore& core, PagerPort& port);
// verify: read the written codeplug back before the reset and compare.
PagerOutcome programCommand(WindowCore& core, PagerPort& port, bool verify = false);

} // namespace tarnholm
