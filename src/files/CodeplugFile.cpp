/*
 * Turns the image into S-record text and turns such text back into an image. The writer checks the
 * FatEntry and data area first, then fills, restores, completes, stamps and finally checksums the
 * image before formatting it. The reader decodes into the load buffer, runs the acceptance rules
 * on a copy built from it, and stops at the first failure with one message. The live image and the
 * PagerData patch version change only after every rule has passed.
 */
#include "CodeplugFile.h"

#include "SRecord.h"
#include "codeplug/BandCheck.h"
#include "codeplug/DefaultCodeplug.h"

namespace tarnholm {

namespace {

const char* const kPreSaveFatError = "FAT data Error,Please Read Pager or Load Codeplug again.";
const char* const kPreSaveDataError = "Data Error,Please Read Pager or Load Codeplug again.";
const char* const kRecordError = "*** File I/O Error ***\nError checking on record failed!";
const char* const kTruncated =
    "*** File I/O Error ***\nThe file ends before its 128th data record is complete!";
const char* const kPagerIdError = "PAGER ID ERROR,Please Update Codeplug file";
const char* const kFlexError = "Pager ID is FLEX,Please load file again";
const char* const kLaterVersion =
    "This codeplug has been saved with a later\nPPS version. It cannot be load by this PPS.";
const char* const kNoData = "The file does not have data, Please Update File";
const char* const kFatError = "The file Data Error, Please Update file.";
const char* const kDataError = "The file data Error, Please Update File";

constexpr u8 kFillByte = 0x60;
// Compared only after pagerIdValid() has passed, so a FLEX file is refused only once its ID pair
// is consistent.
constexpr u8 kPagerIdFlex = 0xF0;

// Lets each rule's failure be a single return statement that shows its box and yields false.
bool rejected(Prompter& prompter, const MessageBox& box) {
    prompter.show(box);
    return false;
}

} // namespace

// Any non-digit character rejects the whole stamp, e.g. "12A456" gives "000000".
std::string fileVersionText(const CodeplugImage& image) {
    const std::string raw = image.codeplugStampText();
    for (char c : raw)
        if (c < '0' || c > '9')
            return "000000";
    return raw;
}

bool dataAreaValid(const CodeplugImage& image) {
    // The PatchVersion is the content's last byte, so a data area needs at least three bytes.
    // It lies after the data header: one that overlaps the two blocks would have the save fill
    // the user's settings with 0x60 (a block's own checksum can even pass as the data checksum).
    return image.dataStart() >= kDataAreaFirst && image.dataLength() >= 3 &&
           image.dataChecksumValid();
}

WriteOutcome writeCodeplugText(CodeplugImage& image, PagerData& state, FileBuffers& buffers,
                               Prompter& prompter) {
    WriteOutcome out;
    if (!image.fatEntryValid()) {
        prompter.show(MessageBox::plain(kPreSaveFatError));
        return out;
    }
    if (!dataAreaValid(image)) {
        prompter.show(MessageBox::plain(kPreSaveDataError));
        return out;
    }
    // Fills from just past the data area to the image end, e.g. start 530 and length 20 fill
    // offsets 550 onward. It runs after both checks, so a refused save leaves the image untouched.
    for (int i = image.dataStart() + image.dataLength(); i < kImageSize; ++i)
        image.setByte(i, kFillByte);

    restoreDefaultRanges(image);
    out.batteryTexts = completeImage(image, state.pllItem == 2, prompter);
    // The flag is set for version 3 and for every version from 5 up, e.g. 6; version 4 leaves the
    // stored flag unchanged.
    if (state.patchVersion == 3 || state.patchVersion >= 5)
        image.setOorTimerFiveSecond(true);
    image.setFirmwareStamp(state.firmwareVersion);
    // Both block checksums last, after every other change to the blocks.
    image.storeConfigChecksum();
    image.storeAlertChecksum();

    buffers.text = formatSRecords(image);
    // The label is refreshed only on a successful write.
    state.codeplugVersionLabel = image.codeplugStampText();
    out.written = true;
    return out;
}

bool readCodeplugText(FileBuffers& buffers, CodeplugImage& image, PagerData& state,
                      Prompter& prompter, Progress& progress) {
    // Parsing writes into buffers.load, so the load buffer changes even when a later rule refuses
    // the file.
    const ParseResult parsed = parseSRecords(buffers.text, buffers.load);
    if (parsed.status == ParseStatus::BadRecord)
        return rejected(prompter, MessageBox::plain(kRecordError));
    if (parsed.status == ParseStatus::Truncated)
        return rejected(prompter, MessageBox::plain(kTruncated));

    // The rules inspect this copy, so the image stays as it was until the final assignment.
    const CodeplugImage loaded(buffers.load);
    if (!loaded.pagerIdValid())
        return rejected(prompter, MessageBox::plain(kPagerIdError));
    if (loaded.byte(off::PagerId) == kPagerIdFlex)
        return rejected(prompter, MessageBox::plain(kFlexError));
    if (loaded.codeplugStamp() > kOwnStampValue)
        return rejected(prompter, MessageBox::captioned("Warning", kLaterVersion));
    // Returns false without showing a box from here.
    if (!bandCheckFile(loaded.byte(off::Band), state, prompter))
        return false;
    if (!loaded.hasPatchSignature())
        return rejected(prompter, MessageBox::plain(kNoData));
    if (!loaded.fatEntryValid())
        return rejected(prompter, MessageBox::plain(kFatError));
    if (!dataAreaValid(loaded)) {
        prompter.show(MessageBox::plain(kDataError));
        // This is the only rule that also resets the gauge.
        progress.setValue(0);
        return false;
    }

    state.patchVersion = loaded.patchVersion();
    image = loaded;
    return true;
}

} // namespace tarnholm
