#include "CliFiles.h"

#include "commands/CodeplugFiles.h"

#include <cstdio>

namespace tarnholm::cli {

CliSession::CliSession(std::optional<bool> yes, int retries) : prompter(yes, retries) {
    startFromDefault(image, state);
}

bool CliSession::load(const QString& path) {
    return commands::loadFile(ctx, path.toStdString());
}

SaveOutcome CliSession::save(const QString& path) {
    SaveOutcome out = commands::saveFile(ctx, path.toStdString());
    if (out.status == SaveStatus::Cancelled)
        std::fprintf(stderr, "Nothing saved.\n");
    return out;
}

std::optional<bool> yesNo(const QCommandLineParser& parser) {
    if (parser.isSet("yes"))
        return true;
    if (parser.isSet("no"))
        return false;
    return std::nullopt;
}

std::optional<CodeplugImage> readAcceptedFile(const QString& path) {
    CliSession session;
    if (!session.load(path))
        return std::nullopt;
    return CodeplugImage(session.buffers.load);
}

} // namespace tarnholm::cli
