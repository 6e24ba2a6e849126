/*
 * Carries out start-up, load and save for the program's single image and editor state. Loading
 * reads the file, rewrites its line ends as CR LF into the text buffer and runs the reader; only
 * an accepted read goes on to afterLoad, which resets the per-file state. Saving marks the image
 * once, then asks for names in a loop until a cancel, a writer failure, a file error or a
 * successful write. Before an existing regular file is replaced, it is copied to its ".bak" name.
 */
#include "LoadSave.h"

#include "codeplug/BandCheck.h"
#include "codeplug/DefaultCodeplug.h"

#include "codeplug/Synth.h"

namespace tarnholm {

namespace fs = std::filesystem;

// The editor band is set from the default's band byte before normalizeSynth runs with
// state.bandClass and subBand. Saving and programming stay disabled until a file is loaded.
void startFromDefault(CodeplugImage& image, PagerData& state) {
    const CodeplugImage& def = defaultCodeplug();
    setEditorBand(state, def.byte(off::Band));
    state.newScale = def.newScale();
    image = def;
    state.pllItem = normalizeSynth(image, state.bandClass, state.subBand, state.synth);
    image.setCodeplugStamp(kOwnStamp);
    state.codeplugVersionLabel = kOwnStamp;
    state.saveEnabled = false;
    state.programEnabled = false;
}

void afterLoad(CodeplugImage& image, PagerData& state) {
    state.oorTimerRuleRan = false;
    state.firmwareVersion = 0;
    state.codeplugFirmwareVersion = 0;
    // The reader records the last found band. It must be copied into the editor band here, before
    // normalizeSynth uses it.
    state.bandClass = state.lastFoundBandClass;
    state.subBand = state.lastFoundSubBand;
    state.pllItem = normalizeSynth(image, state.bandClass, state.subBand, state.synth);
    state.saveEnabled = true;
    state.programEnabled = true;
    state.newScale = image.newScale();
    state.codeplugVersionLabel = fileVersionText(image);
}

LoadStatus loadCodeplugFile(const fs::path& path, FileContext& ctx) {
    const ReadFileResult file = readFileLimited(path);
    if (!file.text) {
        ctx.prompter.show(file.error);
        return LoadStatus::FileError;
    }
    // The text buffer is overwritten before the reader runs, so it holds this file's text even
    // when the read is rejected.
    ctx.buffers.text = joinLinesCrLf(*file.text);
    if (!readCodeplugText(ctx.buffers, ctx.image, ctx.state, ctx.prompter, ctx.progress))
        return LoadStatus::Rejected;
    afterLoad(ctx.image, ctx.state);
    return LoadStatus::Accepted;
}

void prepareSave(CodeplugImage& image) {
    image.setBit(26, 2, true);
    image.setCodeplugStamp(kOwnStamp);
}

fs::path codeplugFileName(const std::string& chosen) {
    const fs::path path(chosen);
    const std::string name = path.filename().string();
    // Only the part after the last dot counts, and the test is case-sensitive: "pager7.v2.txt"
    // becomes "pager7.v2.dat", and "pager7" becomes "pager7.dat".
    const std::size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    if (ext == ".dat")
        return path;
    const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
    return path.parent_path() / (base + ".dat");
}

MessageBox replaceQuestion(const fs::path& path) {
    return MessageBox::captioned("Save As - Warning",
                                 path.string() + " already exists.\nDo you want to replace it ?\n",
                                 BoxIcon::Warning, BoxButtons::YesNo)
        .withDefault(Answer::No);
}

SaveOutcome saveCodeplug(FileContext& ctx, const ChooseSaveName& chooseName,
                         const WriteAllFn& writeAll) {
    SaveOutcome out;
    // This runs once, before the first dialog, so its changes stay in the image even when the save
    // is cancelled.
    prepareSave(ctx.image);
    for (;;) {
        const std::optional<std::string> chosen = chooseName();
        if (!chosen || chosen->empty()) {
            out.status = SaveStatus::Cancelled;
            return out;
        }
        // The writer runs again for each name the dialog gives, refreshing buffers.text. Its
        // battery texts are returned even if the file write fails later.
        const WriteOutcome written =
            writeCodeplugText(ctx.image, ctx.state, ctx.buffers, ctx.prompter);
        if (!written.written) {
            out.status = SaveStatus::PreSaveFailed;
            return out;
        }
        out.batteryTexts = written.batteryTexts;
        out.path = codeplugFileName(*chosen);
        std::error_code ec;
        if (fs::exists(out.path, ec)) {
            // Any answer except Yes loops back to the dialog for another name, and the writer runs
            // again.
            if (ctx.prompter.show(replaceQuestion(out.path)) != Answer::Yes)
                continue;
            // Only a file has content to keep; a folder of that name fails at the write below.
            // Without its backup the old file stays as it is.
            if (fs::is_regular_file(out.path, ec)) {
                if (const auto error = copyToBackup(out.path)) {
                    ctx.prompter.show(*error);
                    out.status = SaveStatus::FileError;
                    return out;
                }
                out.backupMade = true;
            }
        }
        // The new file's text is the writer's output in buffers.text, handed to the given writeAll
        // function.
        if (const auto error = replaceFile(out.path, ctx.buffers.text, writeAll)) {
            ctx.prompter.show(*error);
            out.status = SaveStatus::FileError;
            return out;
        }
        out.status = SaveStatus::Saved;
        return out;
    }
}

} // namespace tarnholm
