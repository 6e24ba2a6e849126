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
    return PagerSession{port.bytes(),  port.clock(),  core.link,
                        core.prompter, core.progress, [&port] { return port.reopen(); }};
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
    // The command layer's save takes one name; the window's dialog may be asked again after a No,
    // so the file flow's own save runs here with the dialog as its name chooser.
    FileContext ctx = fileContext(core);
    SaveOutcome out = saveCodeplug(ctx, chooseName);
    if (out.batteryTexts) {
        for (const FieldRow& row : fieldTable())
            if (row.binding == Binding::Battery && row.index >= 0 && row.index < kBatteryCount)
                core.model.setText(row.name, (*out.batteryTexts)[std::size_t(row.index)]);
    }
    return out;
}

PagerOutcome readCommand(WindowCore& core, PagerPort& port) {
    PagerSession session = pagerSession(core, port);
    return commands::readPager(core.model, session);
}

PagerOutcome programCommand(WindowCore& core, PagerPort& port) {
    PagerSession session = pagerSession(core, port);
    return commands::programPager(core.model, session);
}

} // namespace tarnholm
