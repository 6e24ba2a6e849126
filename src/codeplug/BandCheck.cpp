/*
 * Decides whether a band byte from a codeplug file or from a pager is accepted, and which message,
 * if any, explains a refusal. Each mode has a pure verdict function that splits the byte with
 * bandOf, tests the pair against the sub-band-to-group table and returns a pass flag with an
 * optional box. The bandCheck wrappers record the found band in PagerData where the mode calls for
 * it, then pass the box to the prompter through show. Program mode compares the pager's pair with
 * the editor band that setEditorBand stores in PagerData.
 */
#include "BandCheck.h"

namespace tarnholm {

namespace {

const char* const kFileDataError =
    "File Data Error,please Load new file codeplug or Read Pager again.";
const char* const kEepromDataError =
    "EEPROM Data Error,please\ncontact service center for further information.";
// The band and frequency messages stop mid-sentence; the verdicts append the pager's range text
// and a full stop.
const char* const kBandNoMatch = "Frequency band no Match, Please Read Pager or Load Codeplug "
                                 "again.\nPager's frequency range is ";
const char* const kFrequencyNoMatch = "Frequency no Match, Please Read Pager or Load Codeplug "
                                      "again.\nPager's frequency range is ";

// Ranges by sub-band; each sub-band belongs to exactly one group.
const char* const kRanges[8] = {"929.0000~932.0000", "143.0000~152.9875", "153.0000~162.9875",
                                "163.0000~174.0000", "450.0000~459.9875", "460.0000~470.0000",
                                "137.0000~142.9875", "137.0000~142.9875"};
// Indexed by sub-band. No entry is 3, so a group-3 pair is never consistent, and sub-bands 6 and 7
// both belong to group 1.
constexpr int kGroupOfSubBand[8] = {0, 1, 1, 1, 2, 2, 1, 1};

// A failing verdict; without a box the caller sees the failure but nothing is shown.
BandVerdict fail(std::optional<MessageBox> box = std::nullopt) {
    return {false, std::move(box)};
}

// The box is shown only when the verdict carries one; the result is the verdict's pass flag either
// way.
bool show(const BandVerdict& verdict, Prompter& prompter) {
    if (verdict.box)
        prompter.show(*verdict.box);
    return verdict.pass;
}

} // namespace

BandPair bandOf(u8 bandByte) {
    // Example: 0x0A gives group (0x02 >> 1) = 1 and sub-band (0x08 >> 3) = 1, a consistent pair.
    // Whatever the other bits hold, group is 0..3 and sub-band 0..7.
    return {(bandByte & 0x06) >> 1, (bandByte & 0x38) >> 3};
}

bool bandConsistent(BandPair band) {
    // The range test guards callers that build a BandPair themselves, since bandOf alone never
    // yields a sub-band outside 0..7.
    return band.subBand >= 0 && band.subBand < 8 && band.group == kGroupOfSubBand[band.subBand];
}

std::string bandRangeText(int subBand) {
    if (subBand < 0 || subBand >= 8)
        return {};
    return kRanges[subBand];
}

BandVerdict fileModeVerdict(u8 bandByte) {
    const BandPair band = bandOf(bandByte);
    // Group 3 is tested first so that it gets the file message; it would also fail the consistency
    // test and get the EEPROM message instead.
    if (band.group == 3)
        return fail(MessageBox::plain(kFileDataError));
    if (!bandConsistent(band))
        return fail(MessageBox::plain(kEepromDataError));
    return {};
}

BandVerdict readModeVerdict(std::optional<u8> pagerBandByte) {
    if (!pagerBandByte)
        return fail(MessageBox::error("Reading Fail"));
    if (!bandConsistent(bandOf(*pagerBandByte)))
        return fail(MessageBox::plain(kEepromDataError));
    return {};
}

BandVerdict programModeVerdict(std::optional<u8> pagerBandByte, BandPair editor) {
    if (!pagerBandByte)
        return fail(MessageBox::error("Programming Fail"));
    const BandPair pager = bandOf(*pagerBandByte);
    const bool consistent = bandConsistent(pager);
    // Example: editor {1,1} and pager byte 0x12, which is {1,2}: same group, other sub-band, so
    // the box names "153.0000~162.9875.".
    if (pager.group == editor.group) {
        // A pager whose own band byte is inconsistent cannot name a range to compare with.
        if (pager.group != 3 && !consistent)
            return {};
        if (pager.subBand == editor.subBand)
            return {};
        // Both sides are group 3 with different sub-bands: a failure with no box.
        if (pager.group == 3)
            return fail();
        return fail(MessageBox::plain(kBandNoMatch + bandRangeText(pager.subBand) + "."));
    }
    // A group-3 pager against an editor of another group passes without a message.
    if (pager.group == 3)
        return {};
    // Example: editor {1,1} and pager byte 0x24, which is {2,4}: the box names
    // "450.0000~459.9875.".
    if (consistent)
        return fail(MessageBox::plain(kFrequencyNoMatch + bandRangeText(pager.subBand) + "."));
    return fail();
}

bool bandCheckFile(u8 bandByte, PagerData& state, Prompter& prompter) {
    const BandPair band = bandOf(bandByte);
    // The found band is recorded before the verdict, so it is kept even when the file is refused.
    state.lastFoundBandClass = band.group;
    state.lastFoundSubBand = band.subBand;
    return show(fileModeVerdict(bandByte), prompter);
}

bool bandCheckRead(std::optional<u8> pagerBandByte, PagerData& state, Prompter& prompter) {
    // A failed read leaves the last found band as it was.
    if (pagerBandByte) {
        const BandPair band = bandOf(*pagerBandByte);
        state.lastFoundBandClass = band.group;
        state.lastFoundSubBand = band.subBand;
    }
    return show(readModeVerdict(pagerBandByte), prompter);
}

bool bandCheckProgram(std::optional<u8> pagerBandByte, const PagerData& state, Prompter& prompter) {
    return show(programModeVerdict(pagerBandByte, {state.bandClass, state.subBand}), prompter);
}

// No consistency test is made here; whatever pair the byte gives becomes the editor band that
// bandCheckProgram compares against.
void setEditorBand(PagerData& state, u8 bandByte) {
    const BandPair band = bandOf(bandByte);
    state.bandClass = band.group;
    state.subBand = band.subBand;
}

} // namespace tarnholm
