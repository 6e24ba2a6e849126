/*
 * Routes the command-line tool's load and save through the shared file commands. The name "-"
 * sends them to standard input or standard output instead. CliSession owns the image, editor
 * state, buffers, prompter and null progress that its FileContext refers to, and fills them from
 * the default codeplug when it is built. load and save choose between the stdin/stdout helpers
 * below and commands::loadFile or commands::saveFile by the name given. readAcceptedFile loads
 * through a throwaway session and returns the bytes it read.
 */
#include "CliFiles.h"
#include "RawArguments.h"

#include "CommandParser.h"

#include "commands/CodeplugFiles.h"
#include "files/CodeplugFile.h"
#include "files/FileIo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace tarnholm::cli {

namespace {

const char* const kStdinName = "standard input";

// Reads standard input, at most one byte more than a codeplug file may hold.
std::optional<std::string> readStdin(MessageBox& error) {
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0)
            return text;
        if (n < 0) {
            // An interrupted read is retried, not reported as an error.
            if (errno == EINTR)
                continue;
            error =
                MessageBox::error(std::string("*** File I/O Error ***\nCannot read the file \"") +
                                  kStdinName + "\": " + std::strerror(errno));
            return std::nullopt;
        }
        text.append(chunk, std::size_t(n));
        // The size is checked after each chunk, so oversized input is refused without reading the
        // rest of it.
        if (text.size() > kMaxCodeplugFileSize) {
            error = MessageBox::error(std::string("*** File I/O Error ***\nThe file \"") +
                                      kStdinName + "\" is larger than 1 MiB: not a codeplug file.");
            return std::nullopt;
        }
    }
}

// The load command on text that did not come from a named file.
bool loadText(FileContext& ctx) {
    MessageBox error;
    const std::optional<std::string> text = readStdin(error);
    if (!text) {
        ctx.prompter.show(error);
        return false;
    }
    // The reader takes its input from ctx.buffers.text, so the converted text is stored there
    // first.
    ctx.buffers.text = joinLinesCrLf(*text);
    if (!readCodeplugText(ctx.buffers, ctx.image, ctx.state, ctx.prompter, ctx.progress))
        return false;
    // afterLoad runs only when the reader accepted the text.
    afterLoad(ctx.image, ctx.state);
    return true;
}

// The save command's steps before the dialog, then the writer; the text goes to standard output.
SaveOutcome saveToStdout(FileContext& ctx) {
    SaveOutcome out;
    // The name "-" is reported as the path, and no name rule is applied to it.
    out.path = "-";
    prepareSave(ctx.image);
    const WriteOutcome written = writeCodeplugText(ctx.image, ctx.state, ctx.buffers, ctx.prompter);
    // When the writer fails, nothing reaches standard output and the outcome is PreSaveFailed.
    if (!written.written) {
        out.status = SaveStatus::PreSaveFailed;
        return out;
    }
    out.batteryTexts = written.batteryTexts;
    const std::string& text = ctx.buffers.text;
    // A short write and a failed flush both count as a file error; the errno message comes from
    // whichever call failed.
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout)) {
        ctx.prompter.show(
            MessageBox::error(std::string("*** File I/O Error ***\nCannot write the file \"") +
                              "standard output\": " + std::strerror(errno)));
        out.status = SaveStatus::FileError;
        return out;
    }
    out.status = SaveStatus::Saved;
    return out;
}

} // namespace

// The default codeplug is loaded at construction, so a session that never loads still holds a
// codeplug.
CliSession::CliSession(std::optional<bool> yes, int retries) : prompter(yes, retries) {
    startFromDefault(image, state);
}

bool CliSession::load(const QString& path) {
    if (isStdStream(path))
        return loadText(ctx);
    return commands::loadFile(ctx, localPath(path));
}

SaveOutcome CliSession::save(const QString& path) {
    if (isStdStream(path))
        return saveToStdout(ctx);
    SaveOutcome out = commands::saveFile(ctx, localPath(path));
    // Only a named file can be cancelled; the standard-output path returns before this point.
    if (out.status == SaveStatus::Cancelled)
        std::fprintf(stderr, "Nothing saved.\n");
    return out;
}

std::optional<bool> yesNo(const CommandParser& parser) {
    // --yes is tested first, so it wins when both options are given.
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
    // The result is buffers.load, the bytes as read, not the image after loading.
    return CodeplugImage(session.buffers.load);
}

} // namespace tarnholm::cli
