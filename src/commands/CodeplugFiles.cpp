#include "CodeplugFiles.h"

#include "files/CodeplugFile.h"
#include "files/FileIo.h"

namespace tarnholm::commands {

namespace fs = std::filesystem;

const char* const kAddressesNotAdvanced =
    "The pager was programmed. The addresses were not advanced: %s still holds this pager's "
    "addresses.";
const char* const kAddressesNotSaved =
    "The pager was programmed, but the next addresses were not saved: %s still holds this "
    "pager's addresses.";

namespace {

std::string withFile(const char* text, const fs::path& file) {
    std::string out = text;
    const std::size_t at = out.find("%s");
    return out.replace(at, 2, file.string());
}

} // namespace

bool loadFile(FileContext& ctx, const fs::path& path) {
    return loadCodeplugFile(path, ctx) == LoadStatus::Accepted;
}

SaveOutcome saveFile(FileContext& ctx, const std::string& name) {
    bool asked = false;
    return saveCodeplug(ctx, [&]() -> std::optional<std::string> {
        if (asked)
            return std::nullopt;
        asked = true;
        return name;
    });
}

SaveOutcome saveEditor(EditorModel& editor, FileContext& ctx, const ChooseSaveName& chooseName) {
    SaveOutcome out = saveCodeplug(ctx, chooseName);
    if (out.batteryTexts)
        editor.showBatteryTexts(*out.batteryTexts);
    return out;
}

WriteBackOutcome writeBackAddresses(const fs::path& file, const CodeplugImage& before,
                                    const CodeplugImage& programmed, bool replace,
                                    Prompter& prompter) {
    bool moved = false;
    for (int k = 0; k < kCodeCount; ++k)
        moved |= programmed.capcodeWord(k) != before.capcodeWord(k) ||
                 programmed.codeOff(k) != before.codeOff(k);
    if (!moved)
        return {WriteBackStatus::NothingMoved, {}};
    if (!replace)
        return {WriteBackStatus::Declined, withFile(kAddressesNotAdvanced, file)};

    // Only the addresses go back into the file: the rest of the programmed image belongs to the
    // pager just programmed (its serial number, its firmware's patch).
    CodeplugImage image;
    PagerData data;
    FileBuffers buffers;
    NullProgress progress;
    FileContext ctx{image, data, buffers, prompter, progress};
    const WriteBackOutcome failed{WriteBackStatus::Failed, withFile(kAddressesNotSaved, file)};
    if (!loadFile(ctx, file))
        return failed;
    for (int k = 0; k < kCodeCount; ++k) {
        image.setCapcodeWord(k, programmed.capcodeWord(k));
        image.setCodeOff(k, programmed.codeOff(k));
    }
    prepareSave(image);
    const WriteOutcome written = writeCodeplugText(image, data, buffers, prompter);
    if (!written.written)
        return failed;
    // FILE itself, whatever its name: the name rule of Save would send x.Dat or x.txt to a new
    // x.dat and leave the series file as it was.
    // The old file is kept before it is replaced; without that copy it is not replaced.
    if (const auto backupFailed = copyToBackup(file)) {
        prompter.show(*backupFailed);
        return failed;
    }
    if (const auto error = replaceFile(file, buffers.text)) {
        prompter.show(*error);
        return failed;
    }
    return {WriteBackStatus::Written, {}};
}

} // namespace tarnholm::commands
