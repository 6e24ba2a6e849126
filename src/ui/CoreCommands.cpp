/*
 * Each command builds, from the window's core, the context the command layer takes (a FileContext
 * for load and save, a PagerSession for Read and Program) and forwards the call; only a load adds
 * a step, redisplaying the active page once the file was accepted.
 */
#include "CoreCommands.h"

#include "commands/CodeplugFiles.h"
#include "commands/PagerCommands.h"

namespace tarnholm {

namespace {

FileContext fileContext(WindowCore& core) {
    return FileContext{core.model.image(), core.model.state(), core.buffers, core.prompter,
                       core.progress};
}

PagerSession pagerSession(WindowCore& core, PagerPort& port) {
    // The reopen callback holds the port by reference, so the port must outlive the session; each
    // session here lives for one call only.
    return PagerSession{port.bytes(),         port.clock(),  core.link,
                        core.prompter,        core.progress, [&port] { return port.reopen(); },
                        core.showVersionLabel};
}

} // namespace

bool loadCommand(WindowCore& core, const std::filesystem::path& path) {
    FileContext ctx = fileContext(core);
    const bool accepted = commands::loadFile(ctx, path);
    if (accepted)
        core.model.refreshPage(core.model.activePage());
    return accepted;
}

SaveOutcome saveCommand(WindowCore& core, const ChooseSaveName& chooseName) {
    FileContext ctx = fileContext(core);
    return commands::saveEditor(core.model, ctx, chooseName);
}

PagerOutcome readCommand(WindowCore& core, PagerPort& port) {
    PagerSession session = pagerSession(core, port);
    return commands::readPager(core.model, session);
}

PagerOutcome programCommand(WindowCore& core, PagerPort& port, bool verify) {
    PagerSession session = pagerSession(core, port);
    return commands::programPager(core.model, session, verify);
}

} // namespace tarnholm
