#include "CoreCommands.h"

#include "link/PagerSequences.h"

namespace tarnholm {

namespace {

FileContext fileContext(WindowCore& core) {
    return FileContext{core.image, core.state, core.buffers, core.prompter, core.progress};
}

PagerSession pagerSession(WindowCore& core, PagerPort& port) {
    return PagerSession{
        port.bytes(), port.clock(), core.link, core.model, core.prompter, core.progress, [&port] {
            return port.reopen();
        }};
}

} // namespace

LoadStatus loadCommand(WindowCore& core, const std::filesystem::path& path) {
    FileContext ctx = fileContext(core);
    const LoadStatus status = loadCodeplugFile(path, ctx);
    if (status == LoadStatus::Accepted)
        core.model.refreshPage(core.state.activePage);
    return status;
}

SaveOutcome saveCommand(WindowCore& core, const ChooseSaveName& chooseName) {
    FileContext ctx = fileContext(core);
    SaveOutcome out = saveCodeplug(ctx, chooseName);
    if (out.batteryTexts) {
        for (const FieldRow& row : fieldTable())
            if (row.binding == Binding::Battery && row.index >= 0 && row.index < kBatteryCount)
                core.model.setText(row.name, (*out.batteryTexts)[std::size_t(row.index)]);
    }
    return out;
}

bool readCommand(WindowCore& core, PagerPort& port) {
    PagerSession session = pagerSession(core, port);
    return ReadPager(session).success;
}

bool programCommand(WindowCore& core, PagerPort& port) {
    PagerSession session = pagerSession(core, port);
    return ProgramPager(session).success;
}

} // namespace tarnholm
