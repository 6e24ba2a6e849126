/*
 * Exercises EditorModel through a Window fixture that owns a CodeplugImage, an EditorState and a
 * RecordingPrompter, and checks how refreshes, typed keys, focus moves, clicks, radio choices and
 * entries become image bytes, displayed texts, hint lines, focus codes and message boxes. Every
 * test builds its own Window, so each case starts from a fresh default codeplug and an empty box
 * list. Boxes reach the window's prompter unless a test switches to queued delivery or hands its
 * own prompter to applyEntry or commitPending. Several tests walk fieldTable() rows and use each
 * row's rule, binding, codec, page and flags to cover all controls without naming them one by one.
 */
#include "codeplug/BatteryRule.h"
#include "codeplug/Capcodes.h"
#include "codeplug/DefaultCodeplug.h"
#include "codeplug/Encodings.h"
#include "editor/EditorModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using namespace tarnholm;

namespace {

// Expected text of the time rule's box, shared by the code time edits and the power alert time
// edit; it is compared character for character, so any change to the model's wording must be
// copied here too.
const char* const kTimeMsg =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.";
// Compared as a whole MessageBox (caption, text and icon), unlike most expectations, which go
// through boxTexts and look at the text alone.
const MessageBox kCadenceBox = MessageBox::captioned(
    "Wrong cadence pattern", "Cadence must be a 8 digits binary NO.\nIt will be reset to 01010101",
    BoxIcon::Error);
// Hint expected both when page 1 first shows, with the focus on the indicator box, and after a
// click on that box.
const char* const kOorHint = "The pager will beep, vibrate and/or LED flash when an out of range "
                             "condition exists per the Out of Range alert settings";
// Prefix of the frequency hint; each test appends the sub-band's range and the closing ")", e.g.
// "929.0000 ~ 932.0000)" for the default image.
const std::string kFreqHint = "Enter the Frequency of the pager receiver (Numeric - ";
// Prefix of the box shown when an entered frequency cannot be parsed or is empty; tests append the
// reset frequency, e.g. "148.5125".
const std::string kFreqReset =
    "*** Invalid Frequency ***\nFrequency was out of range!\nIt will be reset to ";

// The window over an image: the default codeplug, or one moved to a VHF/UHF sub-band with the
// FS8107 preset and its reset frequency encoded (subBand 0 keeps the sub-band for the refresh to
// find, with the frequency given).
struct Window {
    // Each Window refills this from the default codeplug; tests copy it before an action and
    // compare afterwards to prove exactly which bytes the action wrote.
    CodeplugImage image = defaultCodeplug();
    EditorState state;
    RecordingPrompter prompter;
    // Declared after image, state and prompter because members are built in declaration order, so
    // those three exist before the model is handed them; the tests then read the model's writes
    // back from these same members.
    EditorModel model{image, state, prompter};

    // With bandClass 0 the default codeplug stays as it is; otherwise the band byte, PLL preset
    // and frequency encoding are rewritten before the first refresh.
    explicit Window(int bandClass = 0, int subBand = 0, long long hz = 0) {
        state.bandClass = bandClass;
        state.subBand = subBand;
        if (bandClass != 0) {
            // Packs the sub-band above bit 3 and the band class above bit 1, e.g. subBand 5 with
            // bandClass 2 gives (5 << 3) | (2 << 1) = 40 | 4 = 44.
            image.setByte(off::Band, static_cast<u8>((subBand << 3) | (bandClass << 1)));
            // The preset is written first so that decodeSynthConfig reads back the preset's PLL
            // type, reference and IF, which the frequency encoding below needs.
            applyPllPreset(image, 0, bandClass, subBand);
            SynthParams p;
            decodeSynthConfig(image, bandClass, p);
            // A zero frequency stands for the sub-band's reset frequency, so Window(BandVhf, 1)
            // shows the same text the model falls back to after a bad entry.
            if (hz == 0)
                hz = bandRange(bandClass, subBand).reset;
            storeEncoding(image,
                          encodeFrequency(hz, p.pllType, bandClass, subBand == 6, p.refHz, p.ifHz));
        }
        // Fills page 0 from the prepared image; without it the controls, hint line and focus would
        // not exist yet when the test's first step runs.
        model.refreshPage(0);
    }

    // Keeps only each box's text so expectations need not spell out captions, icons or buttons.
    std::vector<std::string> boxTexts() const {
        std::vector<std::string> out;
        for (const auto& b : prompter.boxes)
            out.push_back(b.text);
        return out;
    }
};

// Maps a zero-based code index to the one-based control suffix: d(0) is "1", so "edtTime" + d(0)
// names code A's time edit.
std::string d(int code) {
    return std::to_string(code + 1);
}

} // namespace

TEST(EditorModel, RefreshFillsPageZeroAndTakesTheFocus) {
    Window w;
    EditorModel& m = w.model;
    // The default codeplug's frequency, shown with four decimals, while the hint carries its
    // sub-band's range.
    EXPECT_EQ(m.text("edtFrequency"), "930.5125");
    EXPECT_EQ(m.hintLine(), kFreqHint + "929.0000 ~ 932.0000)");
    EXPECT_EQ(m.focus(), "edtFrequency");
    // The frequency edit has the focus, so page 0's field code is 2 and the page 1 code and
    // command stay at -1.
    EXPECT_EQ(m.currentField1(), 2);
    EXPECT_EQ(m.currentField2(), -1);
    EXPECT_EQ(m.currentCommand(), -1);
    EXPECT_FALSE(m.fillingPage1());
    EXPECT_EQ(w.state.lastFrequencyText, "930.5125");
    // Six upper-case hex digits plus the terminating zero fit the 8-byte buffer; the size check
    // pins the displayed width to six characters.
    char hex[8];
    std::snprintf(hex, sizeof hex, "%06X", w.image.synthR());
    EXPECT_EQ(m.text("edtR"), hex);
    EXPECT_EQ(m.text("edtR").size(), 6u);
    for (int k = 0; k < kCodeCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m.text(capcodeEditName(k)), addressText(w.image.capcodeAddress(k)));
        EXPECT_EQ(m.checked(capcodeCheckName(k)), !w.image.codeOff(k));
        // The time edit shows the stored byte plus one, so a stored 0 reads "1" and a stored 9
        // reads "10".
        EXPECT_EQ(m.text("edtTime" + d(k)), std::to_string(w.image.alertTimeByte(k) + 1));
        EXPECT_EQ(m.text("edtCadence" + d(k)), cadenceToText(w.image.alertCadence(k)));
        EXPECT_EQ(m.checked("chkVIB" + d(k)), w.image.codeFlag(k, alertbit::Vibrate));
        // Voice boxes stay disabled for every code, whatever the image holds.
        EXPECT_FALSE(m.enabled("chkVoice" + d(k)));
    }
    EXPECT_TRUE(w.prompter.boxes.empty());

    // Switching pages moves the focus to the indicator box: the page 0 code becomes -1 and the
    // page 1 code becomes 1.
    m.setPage(1);
    EXPECT_EQ(m.activePage(), 1);
    EXPECT_EQ(m.hintLine(), kOorHint);
    EXPECT_EQ(m.focus(), "chkOutofRangeIndicator");
    EXPECT_EQ(m.currentField1(), -1);
    EXPECT_EQ(m.currentField2(), 1);
    // The beep edit shows the frequency in hertz derived from the stored divider, not the divider
    // itself.
    EXPECT_EQ(m.text("edtBEEPFrequency"), std::to_string(beepHertz(w.image.beepDivider())));
    EXPECT_EQ(m.text("edtChargeroff"), batteryDisplayText(w.image, 8));
}

TEST(EditorModel, RefreshRepairsAndIsIdempotent) {
    // VHF with no sub-band yet, a frequency of 140 MHz, empty synthesizer configuration, code C
    // erased, standby LED words out of range and decoder constants scrambled.
    Window w(BandVhf, 0, 140000000);
    // Zeroing bytes 10 and 11 empties the synthesizer configuration that the refresh must rebuild
    // from the band.
    w.image.setByte(10, 0);
    w.image.setByte(11, 0);
    w.image.setCapcodeWord(2, 0);
    w.image.setStandbyLedOn(0);
    w.image.setStandbyLedOff(0xFFFF);
    w.image.setByte(off::Decoder38, static_cast<u8>(w.image.byte(off::Decoder38) | 0xF0));
    // With no sub-band in the state, the refresh has to choose one from the stored frequency.
    w.state.subBand = 0;

    w.model.refreshPage(0);
    // The mask 0xFC compares bits 7 to 2 only, since the refresh is free to leave the low two bits
    // as they were.
    EXPECT_EQ(w.image.byte(10), 57);
    EXPECT_EQ(w.image.byte(11) & 0xFC, 66 & 0xFC); // bits 1-0 are the synthesizer flags
    EXPECT_EQ(w.model.text("edtFrequency"), "140.0000");
    // 140 MHz lies inside 137.0000 ~ 142.9999, so sub-band 7 is chosen and written both to the
    // state and to the image.
    EXPECT_EQ(w.state.subBand, 7);
    EXPECT_EQ(w.image.subBand(), 7);
    EXPECT_EQ(w.model.hintLine(), kFreqHint + "137.0000 ~ 142.9999)");
    // The erased word displays as address 10, padded to seven digits like every capcode text.
    EXPECT_EQ(w.model.text("edtCodeC"), "0000010");
    EXPECT_EQ(w.image.byte(24), 0x00);
    EXPECT_EQ(w.image.byte(25), 0x00);
    EXPECT_EQ(w.image.byte(26), 0x50);
    // Running applyDecoderConstants on a copy changes nothing, which proves the refresh already
    // restored the scrambled decoder bits.
    CodeplugImage constants = w.image;
    applyDecoderConstants(constants, false);
    EXPECT_EQ(w.image, constants);

    // A second refresh over a repaired image must not write again; otherwise each page switch
    // would keep changing the codeplug.
    const CodeplugImage afterFirst = w.image;
    w.model.refreshPage(0);
    EXPECT_EQ(w.image, afterFirst);

    // The page 1 refresh clamps the standby LED words: the edits show 5 and 35 tenths, and the
    // image holds the ticks ledTicksFromTenths gives for them on the image's own scale.
    w.model.refreshPage(1);
    EXPECT_EQ(w.model.text("edtPowerLEDON"), "5");
    EXPECT_EQ(w.model.text("edtPowerLEDOFF"), "35");
    EXPECT_EQ(w.image.standbyLedOn(), ledTicksFromTenths(5, w.image.newScale()));
    EXPECT_EQ(w.image.standbyLedOff(), ledTicksFromTenths(35, w.image.newScale()));
    const CodeplugImage afterPage1 = w.image;
    // Both pages refreshed once more leave the image as it was, and all of these repairs happened
    // without a single box.
    w.model.refreshPage(1);
    w.model.refreshPage(0);
    EXPECT_EQ(w.image, afterPage1);
    EXPECT_TRUE(w.prompter.boxes.empty());
}

TEST(EditorModel, DisabledCodeStillShowsItsValues) {
    Window w;
    w.image.setCodeOff(3, true);
    w.image.setCapcodeAddress(3, 4321);
    // The byte after the code record's start holds the time: 9 is displayed as "10".
    w.image.setByte(CodeplugImage::codeRecord(3) + 1, 9); // time 10
    // Three bytes past the record's start holds the repeat count, shown unchanged as "3".
    w.image.setByte(CodeplugImage::codeRecord(3) + 3, 3);
    w.image.setCodeFlag(3, alertbit::Beep, true);
    w.model.refreshPage(0);
    EditorModel& m = w.model;
    EXPECT_FALSE(m.checked("chkCapCode4"));
    EXPECT_EQ(m.text("edtCodeD"), "0004321");
    EXPECT_EQ(m.text("edtTime4"), "10");
    EXPECT_EQ(m.text("edtRepeatcount4"), "3");
    EXPECT_TRUE(m.checked("chkBEEP4"));
    EXPECT_EQ(m.text("lblAlerttime4"), "    1.20 Sec.");
    // Every control of the switched-off code still shows its value but is disabled; only its
    // enable box stays active, so the user can switch the code back on.
    for (const char* name :
         {"edtCodeD", "chkDefaultAlert4", "chkVIB4", "chkBEEP4", "chkLED4", "edtTime4",
          "edtCadence4", "edtRepeatcount4", "btnSet4", "lblAlerttime4", "edtIncDec4"})
        EXPECT_FALSE(m.enabled(name)) << name;
    EXPECT_TRUE(m.enabled("chkCapCode4"));
}

TEST(EditorModel, TimeZeroIsRepairedAndKeepsTheFocus) {
    Window w;
    EditorModel& m = w.model;
    // edtTime1 has page 0 field code 21 and a hint naming code A and the 1-99 range.
    m.enter("edtTime1");
    EXPECT_EQ(m.hintLine(), "Enter the pager Time for Code A (Numeric, 1-99)");
    EXPECT_EQ(m.currentField1(), 21);
    m.typeText("edtTime1", "0");
    // The rejected Tab returns false, shows the time box with the application title as caption,
    // repairs the text to "1" and stores byte 0, while the focus and field code stay on edtTime1.
    EXPECT_FALSE(m.moveFocus("edtCadence1"));
    EXPECT_EQ(w.boxTexts(), std::vector<std::string>{kTimeMsg});
    EXPECT_EQ(w.prompter.boxes[0].caption, kAppTitle);
    EXPECT_EQ(m.text("edtTime1"), "1");
    EXPECT_EQ(w.image.alertTimeByte(0), 0);
    EXPECT_EQ(m.focus(), "edtTime1");
    EXPECT_EQ(m.currentField1(), 21);

    // Now valid: the Tab goes on, and the hint follows the focus.
    EXPECT_TRUE(m.moveFocus("edtCadence1"));
    EXPECT_EQ(m.hintLine(), "Enter the pager Cadence for Code A (Numeric, 00,000,000-11,111,111)");
    EXPECT_EQ(m.currentField1(), 22);
    EXPECT_EQ(w.prompter.boxes.size(), 1u);
}

TEST(EditorModel, PendingFieldCommitBeforeACommand) {
    {
        SCOPED_TRACE("time 0 then F4 Program: repaired, the command goes on");
        Window w;
        w.model.enter("edtTime1");
        w.model.typeText("edtTime1", "0");
        // A time repair lets the command proceed (true), whereas the cadence repair below returns
        // false and stops it.
        EXPECT_TRUE(w.model.commitPending());
        EXPECT_EQ(w.boxTexts(), std::vector<std::string>{kTimeMsg});
        EXPECT_EQ(w.image.alertTimeByte(0), 0);
    }
    {
        SCOPED_TRACE("short cadence: the command stops, the focus goes back");
        Window w;
        w.model.enter("edtCadence1");
        w.model.typeText("edtCadence1", "1010");
        // "1010" is shorter than eight digits, so the box resets the edit to 01010101, stored as
        // 0x55, the byte with those bits.
        EXPECT_FALSE(w.model.commitPending());
        EXPECT_EQ(w.prompter.boxes, std::vector<MessageBox>{kCadenceBox});
        EXPECT_EQ(w.model.text("edtCadence1"), "01010101");
        EXPECT_EQ(w.image.alertCadence(0), 0x55);
        EXPECT_EQ(w.model.focus(), "edtCadence1");
        // The repaired text is valid now: a second start goes on.
        EXPECT_TRUE(w.model.commitPending());
    }
    {
        SCOPED_TRACE("duplicate capcode pending at Save");
        Window w;
        // A click toggles the box whatever its default, so a second click is made only when the
        // first one left it unticked.
        w.model.click("chkSecondAddress");
        if (!w.model.checked("chkSecondAddress"))
            w.model.click("chkSecondAddress");
        // Cleared so the comparison below sees only the box raised by the commit.
        w.prompter.boxes.clear();
        const CodeplugImage before = w.image;
        w.model.enter("edtCodeB");
        // Copying A's text into B creates the duplicate; the commit refuses it, leaves B's capcode
        // word in the image untouched and keeps the focus on edtCodeB.
        w.model.typeText("edtCodeB", w.model.text("edtCodeA"));
        EXPECT_FALSE(w.model.commitPending());
        EXPECT_EQ(w.boxTexts(), std::vector<std::string>{"ERROR: Duplicate codes exists."});
        EXPECT_EQ(w.image.capcodeWord(1), before.capcodeWord(1));
        EXPECT_EQ(w.model.focus(), "edtCodeB");
    }
    {
        SCOPED_TRACE("bad serial number pending: the command stops, the image keeps its bytes");
        Window w;
        const std::string before = w.image.serialNumber();
        w.model.enter("edtSerialNumber");
        // setText places the text without the key filter, which refuses typing into the serial
        // number edit; the commit then rejects the month and keeps the image's serial.
        w.model.setText("edtSerialNumber", "qkapaic123");
        EXPECT_FALSE(w.model.commitPending());
        EXPECT_EQ(w.boxTexts(), std::vector<std::string>{"*** Serial Number ***\nMonth is not! "
                                                         "Please input again"});
        EXPECT_EQ(w.image.serialNumber(), before);
        // Enter runs the serial rule on the corrected text, which is upper-cased both in the edit
        // and in the image.
        w.model.setText("edtSerialNumber", "qkapabc123");
        EXPECT_TRUE(w.model.typeKey("edtSerialNumber", '\r'));
        EXPECT_EQ(w.model.text("edtSerialNumber"), "QKAPABC123");
        EXPECT_EQ(w.image.serialNumber(), "QKAPABC123");
        EXPECT_TRUE(w.model.commitPending());
    }
    {
        SCOPED_TRACE("an F-key button has the focus: nothing pending");
        Window w;
        w.model.enter("edtTime1");
        w.model.typeText("edtTime1", "0");
        // Leaving the time edit repairs it and raises its box; the box is cleared so that nothing
        // shown by the later commit is mixed in.
        w.model.moveFocus("edtRepeatcount1");
        w.prompter.boxes.clear();
        w.model.moveFocus("btnF7SaveAs");
        // Focus on the Save As button sets command 3 and clears the field code, so no edit is left
        // pending and the commit returns true without a box.
        EXPECT_EQ(w.model.currentCommand(), 3);
        EXPECT_EQ(w.model.currentField1(), -1);
        EXPECT_TRUE(w.model.commitPending());
        EXPECT_TRUE(w.prompter.boxes.empty());
    }
}

TEST(EditorModel, KeysAreFilteredAndLimited) {
    Window w;
    EditorModel& m = w.model;
    const std::string time = m.text("edtTime1");
    m.enter("edtTime1");
    // A refused key returns false and leaves the text exactly as it was.
    EXPECT_FALSE(m.typeKey("edtTime1", 'a'));
    EXPECT_EQ(m.text("edtTime1"), time);
    // The time edit takes two characters, so the third digit of "123" is dropped.
    m.typeText("edtTime1", "123");
    EXPECT_EQ(m.text("edtTime1"), "12");
    EXPECT_TRUE(m.typeKey("edtTime1", '\b'));
    EXPECT_EQ(m.text("edtTime1"), "1");
    m.moveFocus("edtCadence1");
    const std::string cadence = m.text("edtCadence1");
    // The cadence edit accepts only 0 and 1, so '2' is refused.
    EXPECT_FALSE(m.typeKey("edtCadence1", '2'));
    EXPECT_EQ(m.text("edtCadence1"), cadence);
    m.moveFocus("edtCodeA");
    // Capcodes are limited to seven digits: "123456789" keeps "1234567".
    m.typeText("edtCodeA", "123456789");
    EXPECT_EQ(m.text("edtCodeA"), "1234567");
    m.moveFocus("edtFrequency");
    // The frequency edit is limited to eight characters, so the fifth decimal is dropped.
    m.typeText("edtFrequency", "930.51259");
    EXPECT_EQ(m.text("edtFrequency"), "930.5125");
    // Enter runs the rule instead of reaching the text.
    EXPECT_TRUE(m.typeKey("edtFrequency", '\r'));
    EXPECT_EQ(m.text("edtFrequency"), "930.5125");
    EXPECT_TRUE(w.prompter.boxes.empty());
    // The serial number is read-only.
    const std::string serial = m.text("edtSerialNumber");
    m.moveFocus("edtSerialNumber");
    EXPECT_FALSE(m.typeKey("edtSerialNumber", 'Q'));
    EXPECT_EQ(m.text("edtSerialNumber"), serial);
}

TEST(EditorModel, FrequencyEntryByBand) {
    {
        Window w(BandVhf, 1);
        EditorModel& m = w.model;
        EXPECT_EQ(m.text("edtFrequency"), "148.5125");
        const CodeplugImage before = w.image;
        m.enter("edtFrequency");
        // This frequency is refused with the "not support" box: the text reverts to the previous
        // value, the image keeps every byte and the focus stays.
        m.typeText("edtFrequency", "148.5120");
        m.pressEnter("edtFrequency");
        EXPECT_EQ(w.boxTexts(), std::vector<std::string>{"                            ** ERROR "
                                                         "**\n(148.5120) Frequency is not support "
                                                         "by this pager."});
        EXPECT_EQ(m.text("edtFrequency"), "148.5125");
        EXPECT_EQ(w.image, before);
        EXPECT_EQ(m.focus(), "edtFrequency");

        w.prompter.boxes.clear();
        m.enter("edtFrequency");
        // A frequency without a decimal point cannot be read, so the edit is reset to the
        // sub-band's reset frequency and the Tab fails.
        m.typeText("edtFrequency", "1485125");
        EXPECT_FALSE(m.moveFocus("edtCodeA"));
        EXPECT_EQ(w.boxTexts(), std::vector<std::string>{kFreqReset + "148.5125"});
        EXPECT_EQ(m.text("edtFrequency"), "148.5125");

        w.prompter.boxes.clear();
        m.enter("edtFrequency");
        // An accepted frequency re-encodes the synthesizer: N changes, edtN shows it as six hex
        // digits, and the state remembers the new text.
        m.typeText("edtFrequency", "150.0125");
        EXPECT_TRUE(m.moveFocus("edtCodeA"));
        EXPECT_TRUE(w.prompter.boxes.empty());
        EXPECT_EQ(m.text("edtFrequency"), "150.0125");
        EXPECT_NE(w.image.synthN(), before.synthN());
        char hex[8];
        std::snprintf(hex, sizeof hex, "%06X", w.image.synthN());
        EXPECT_EQ(m.text("edtN"), hex);
        EXPECT_EQ(w.state.lastFrequencyText, "150.0125");
    }
    {
        Window w(BandUhf, 5);
        w.model.enter("edtFrequency");
        // A single backspace right after entering the edit leaves it empty; Enter on the empty
        // text then resets it to 465.5125.
        w.model.typeKey("edtFrequency", '\b');
        EXPECT_EQ(w.model.text("edtFrequency"), "");
        w.model.pressEnter("edtFrequency");
        EXPECT_EQ(w.boxTexts(), std::vector<std::string>{kFreqReset + "465.5125"});
        EXPECT_EQ(w.model.text("edtFrequency"), "465.5125");
    }
}

TEST(EditorModel, FrequencyHintFollowsTheBand) {
    // VHF sub-band 2 gives the range 153.0000 ~ 162.9999, while a code edit's hint refers to HELP
    // instead of a range.
    Window w(BandVhf, 2);
    w.model.enter("edtCodeA");
    EXPECT_EQ(w.model.hintLine(), "Enter the pager Code A (Numeric - see HELP for valid ranges)");
    w.model.moveFocus("edtFrequency");
    EXPECT_EQ(w.model.hintLine(), kFreqHint + "153.0000 ~ 162.9999)");
}

TEST(EditorModel, HintsOfTheCodeFamilies) {
    Window w;
    // Each code's box is ticked first so its controls are enabled and can take the focus.
    for (const char* name : {"chkCapCode1", "chkSecondAddress", "chkCapCode3", "chkCapCode4",
                             "chkCapCode5", "chkCapCode6"})
        if (!w.model.checked(name))
            w.model.click(name);
    for (int k = 0; k < kCodeCount; ++k) {
        // Code letter for index k: 0 gives "A", 5 gives "F".
        const std::string L(1, char('A' + k));
        const std::pair<std::string, std::string> cases[] = {
            {"edtCode" + L, "Enter the pager Code " + L + " (Numeric - see HELP for valid ranges)"},
            {"chkDefaultAlert" + d(k),
             "Disable Default Alert in the Set" + L + " on Extend ID function visible"},
            {"chkVIB" + d(k), "Enable vibrate Alert for Code " + L},
            {"chkBEEP" + d(k), "Enable beep Alert for Code " + L},
            {"chkVoice" + d(k), "Enable Voice in the Set" + L + " on the Voice segment visible"},
            {"chkLED" + d(k), "Enable LED for Code " + L},
            {"edtRepeatcount" + d(k),
             "Enter the pager Repeat count for Code " + L + " (Numeric, 0-99)"},
            {"btnSet" + d(k),
             "Press Set in the Time, LED1 Cadence, LED2 Cadence, Repeat cnt and Extend ID"},
            {"edtIncDec" + d(k), "Enter the I-D for Code " + L + " (Numeric, 0~8)"},
        };
        for (const auto& [control, hint] : cases) {
            w.model.enter(control);
            EXPECT_EQ(w.model.hintLine(), hint) << control;
        }
    }
    const std::pair<const char*, const char*> page1[] = {
        {"edtLowBatteryWarning", "Enter the pager Low Battery Warging (Numeric, 1.00-1.50)"},
        {"edtUp2", "Enter the pager DisCharging Orange down (Numeric, 1.00-1.50)"},
        {"chkPowerAlertVoice", "Enable Voice"},
        {"edtOutofRangeTimer",
         "Enter the pager Out of Range Timer for Out of Range Indicator (Numeric, 10-600)"},
        {"edtPagerPassword", "F1 Help | Enter the pager password (Alphanumeric)"},
    };
    // Entering a page 1 control switches the active page to 1 without an explicit setPage.
    for (const auto& [control, hint] : page1) {
        w.model.enter(control);
        EXPECT_EQ(w.model.hintLine(), hint) << control;
        EXPECT_EQ(w.model.activePage(), 1);
    }
    // edtPowerLEDON reports its code 43 through the page 1 field counter.
    w.model.enter("edtPowerLEDON");
    EXPECT_EQ(w.model.currentField2(), 43);
}

TEST(EditorModel, FunctionKeyButtons) {
    Window w;
    struct Case {
        const char* name;
        int command;
        const char* hint;
    };
    const Case cases[] = {
        {"btnF3Read", 1, "Read a pager via the hard-contact interface"},
        {"btnF4Program", 2, "Program a pager via the hard-contact interface"},
        {"btnF7SaveAs", 3, "Save the current pager personality to disk"},
        {"btnF8Load", 4, "Load a pager personality from disk"},
        {"btnF10Exit", 5, "Exit the programmer"},
    };
    for (const Case& c : cases) {
        // Entering a field before each button proves that the button clears both page field codes.
        w.model.enter("edtTime2");
        w.model.enter(c.name);
        EXPECT_EQ(w.model.currentCommand(), c.command) << c.name;
        EXPECT_EQ(w.model.currentField1(), -1);
        EXPECT_EQ(w.model.currentField2(), -1);
        EXPECT_EQ(w.model.hintLine(), c.hint);
    }
    // Returning to a field clears the command and restores the field code, here 30 for edtTime2.
    w.model.enter("edtTime2");
    EXPECT_EQ(w.model.currentCommand(), -1);
    EXPECT_EQ(w.model.currentField1(), 30);
    // After programming the field code is -1 and the command is 2, as if the Program button still
    // held the focus; enterPageControl then empties the hint.
    w.model.programFinished();
    EXPECT_EQ(w.model.currentField1(), -1);
    EXPECT_EQ(w.model.currentCommand(), 2);
    w.model.enterPageControl();
    EXPECT_EQ(w.model.hintLine(), "");
}

TEST(EditorModel, ClicksWriteAtOnceButNotWhileFilling) {
    Window w;
    EditorModel& m = w.model;
    const CodeplugImage before = w.image;
    // While page 1 is being filled, ordinary clicks and choices write nothing, so the image stays
    // byte for byte as before.
    w.state.fillingPage1 = true;
    m.click("chkVIB1");
    m.selectItem("rgpCodingFormatBaudRate", 0);
    EXPECT_EQ(w.image, before);
    // The band and PLL groups always act.
    m.selectItem("rgpBandOption", 1);
    EXPECT_TRUE(w.image.narrowBand());
    w.state.fillingPage1 = false;

    // Refreshed after clearing the flag so the displayed check state matches the image before it
    // is toggled.
    m.refreshPage(0);
    const bool vib = m.checked("chkVIB1");
    m.click("chkVIB1");
    EXPECT_EQ(w.image.codeFlag(0, alertbit::Vibrate), !vib);

    // Item 2 writes the baud code together with the upper bits of three decoder bytes; each mask
    // keeps just the bits the choice owns.
    m.selectItem("rgpCodingFormatBaudRate", 2);
    EXPECT_EQ(w.image.baudCode(), 7);
    EXPECT_EQ(w.image.byte(off::Decoder38) & 0xF0, 0x20);
    EXPECT_EQ(w.image.byte(off::Decoder36) & 0xC0, 0x40);
    EXPECT_EQ(w.image.byte(off::Decoder42) & 0xFC, 0x7C);
    EXPECT_EQ(m.hintLine(), "Set 2400 baud rate, the baud rate of the pocsag transmitting system "
                            "should also be 2400.");

    m.setPage(1);
    const bool indicator = m.checked("chkOutofRangeIndicator");
    const bool voiceEnabled = m.enabled("chkOutofRangeVoice");
    // The indicator click flips the stored flag and sets the enabled state of its dependent
    // controls to the old checked value.
    m.click("chkOutofRangeIndicator");
    EXPECT_EQ(w.image.oorIndicator(), !indicator);
    for (const char* name : {"edtOutofRangeTimer", "chkOutofRangeVIB", "chkOutofRangeBEEP",
                             "chkOutofRangeLED", "edtOutofRangeTime", "edtOutofRangeCadence",
                             "edtOutofRangeRepeatcnt", "lblOutofRangeAlerttime"})
        EXPECT_EQ(m.enabled(name), !indicator) << name;
    // The out-of-range voice box ignores the indicator and keeps the enabled state it had.
    EXPECT_EQ(m.enabled("chkOutofRangeVoice"), voiceEnabled);
    m.click("chkInvertData");
    EXPECT_EQ(m.hintLine(), "Enable inverting of incoming message data");
}

TEST(EditorModel, ClickRecordsTheFocusCodeOfSomeBoxes) {
    // After Program Pager the page code is -1 and CurrentCommand 2 while the box may still hold
    // the focus; a click on these boxes names them again (hint and help topic).
    struct Case {
        const char* control;
        int page;
        int code;
        const char* hint;
    };
    const Case cases[] = {
        {"chkCapCode1", 0, 15, "Activate the first code in the pager"},
        {"chkSecondAddress", 0, 8, "Activate the second code in the pager"},
        {"chkCapCode3", 0, 35, "Activate the third code in the pager"},
        {"chkCapCode6", 0, 68, "Activate the sixth code in the pager"},
        {"chkOutofRangeIndicator", 1, 1, kOorHint},
        {"chkInvertData", 1, 3, "Enable inverting of incoming message data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        Window w;
        w.model.enter(c.control);
        // Entering the control, clearing the hint and finishing a program leaves the same state
        // the model is in right after Program Pager.
        w.model.enterPageControl(); // clears the hint line
        w.model.programFinished();
        w.model.click(c.control);
        // Page 0 controls report their code through currentField1 and page 1 controls through
        // currentField2.
        EXPECT_EQ(c.page == 0 ? w.model.currentField1() : w.model.currentField2(), c.code);
        EXPECT_EQ(w.model.currentCommand(), -1);
        EXPECT_EQ(w.model.hintLine(), c.hint);
    }
    // A click on the baud rate group changes only the status line.
    Window w;
    w.model.programFinished();
    w.model.selectItem("rgpCodingFormatBaudRate", 0);
    EXPECT_EQ(w.model.currentField1(), -1);
    EXPECT_EQ(w.model.currentCommand(), 2);
    EXPECT_EQ(w.model.hintLine(), "Set 512 baud rate, the baud rate of the pocsag transmitting "
                                  "system should also be 512.");
}

TEST(EditorModel, EnablingACode) {
    Window w;
    EditorModel& m = w.model;
    // The box is first made ticked so that the next click always switches code C off.
    if (!m.checked("chkCapCode3"))
        m.click("chkCapCode3");
    m.click("chkCapCode3");
    EXPECT_TRUE(w.image.codeOff(2));
    EXPECT_FALSE(m.enabled("edtCodeC"));
    EXPECT_FALSE(m.enabled("btnSet3"));
    EXPECT_EQ(m.hintLine(), "Activate the third code in the pager");
    m.click("chkCapCode3");
    EXPECT_FALSE(w.image.codeOff(2));
    EXPECT_TRUE(m.enabled("edtCodeC"));
    // Enabling a code never enables its voice box.
    EXPECT_FALSE(m.enabled("chkVoice3"));
    EXPECT_TRUE(w.prompter.boxes.empty());

    // Ticking a code whose edit equals another enabled code keeps it switched off.
    m.click("chkCapCode3");
    // Code C is off while its edit receives A's address, so the duplicate only comes to light when
    // the box is ticked.
    m.setText("edtCodeC", m.text("edtCodeA"));
    m.click("chkCapCode3");
    EXPECT_EQ(w.boxTexts(), std::vector<std::string>{"ERROR: Duplicate codes exists."});
    EXPECT_TRUE(w.image.codeOff(2));
    // The refused tick leaves the code off and sends the focus to the address edit that caused the
    // duplicate.
    EXPECT_EQ(m.focus(), "edtCodeC");
}

TEST(EditorModel, AutoIncrementAfterProgramming) {
    Window w;
    EditorModel& m = w.model;
    // Step edits stay disabled until the auto increment box is ticked; with it unticked, advancing
    // returns false.
    for (int k = 0; k < kCodeCount; ++k)
        EXPECT_FALSE(m.enabled(stepEditName(k)));
    EXPECT_FALSE(m.advanceCapcodes()); // not ticked: nothing happens

    m.click("chkAutoIncrementorDecrement");
    EXPECT_TRUE(w.state.autoIncDec);
    EXPECT_TRUE(m.enabled("rgpCapCodeAutoIncrementDecrement"));
    for (int k = 0; k < kCodeCount; ++k)
        EXPECT_EQ(m.enabled(stepEditName(k)), m.checked(capcodeCheckName(k)));
    ASSERT_TRUE(m.checked("chkCapCode1"));

    m.applyEntry("edtCodeA", "2007662", w.prompter);
    m.enter("edtIncDec1");
    // The step edit takes 0 to 8, so "9" never reaches the text and only "2" remains.
    m.typeText("edtIncDec1", "9"); // refused by the filter
    m.typeText("edtIncDec1", "2");
    m.moveFocus("edtTime1");
    // Leaving the edit stores the step in the state rather than in the image.
    EXPECT_EQ(w.state.incDecSteps[0], 2);
    ASSERT_TRUE(w.prompter.boxes.empty());

    // A series skips the reserved window in its direction of travel.
    EXPECT_TRUE(m.advanceCapcodes());
    EXPECT_EQ(w.boxTexts(),
              std::vector<std::string>{"\nAddress 1(2007664) is an illegal POCSAG address! The "
                                       "next legal address(2007672) will be used."});
    EXPECT_EQ(m.text("edtCodeA"), "2007672");
    EXPECT_EQ(w.image.capcodeAddress(0), 2007672u);

    w.prompter.boxes.clear();
    m.selectItem("rgpCapCodeAutoIncrementDecrement", 1);
    // In decrement mode 2007672 - 2 = 2007670 is illegal, and the next legal address going down is
    // 2007663.
    EXPECT_EQ(m.hintLine(), "Set CapCode Auto Decrement, the auto an decrement of the address.");
    EXPECT_TRUE(m.advanceCapcodes());
    EXPECT_EQ(m.text("edtCodeA"), "2007663");
    EXPECT_EQ(w.boxTexts(),
              std::vector<std::string>{"\nAddress 1(2007670) is an illegal POCSAG address! The "
                                       "next legal address(2007663) will be used."});
}

TEST(EditorModel, AdvanceStartsFromTheProgrammedImage) {
    Window w;
    EditorModel& m = w.model;
    m.click("chkAutoIncrementorDecrement");
    // Only code A advances, by one.
    w.state.incDecSteps = {1, 0, 0, 0, 0, 0};
    if (!m.checked("chkCapCode1"))
        m.click("chkCapCode1");
    m.setPage(1);
    // A codeplug loaded while the second page shows: the address edits still hold the old values.
    w.image.setCapcodeAddress(0, 5000);
    // The advance reads 5000 from the image rather than the stale edit, stores 5001 and rewrites
    // the edit even while page 1 is showing.
    EXPECT_TRUE(m.advanceCapcodes());
    EXPECT_EQ(w.image.capcodeAddress(0), 5001u);
    EXPECT_EQ(m.text("edtCodeA"), "0005001");
    m.setPage(0);
    EXPECT_EQ(m.text("edtCodeA"), "0005001");
}

TEST(EditorModel, OutOfRangeTimerAndFirmwareCheck) {
    Window w;
    EditorModel& m = w.model;
    m.setPage(1);
    // The timer edit is enabled only while the indicator is ticked.
    if (!m.checked("chkOutofRangeIndicator"))
        m.click("chkOutofRangeIndicator");
    m.enter("edtOutofRangeTimer");
    // 123 is stored as 24 five-second steps (24 × 5 = 120), so the edit shows "120" and the next
    // refresh shows the same.
    m.typeText("edtOutofRangeTimer", "123");
    m.pressEnter("edtOutofRangeTimer");
    EXPECT_EQ(m.text("edtOutofRangeTimer"), "120");
    EXPECT_EQ(w.image.oorTimer(), 24);
    EXPECT_TRUE(w.state.oorTimerRuleRan);
    m.refreshPage(1);
    EXPECT_EQ(m.text("edtOutofRangeTimer"), "120");

    m.setText("edtOutofRangeTimer", "300");
    m.pressEnter("edtOutofRangeTimer");
    EXPECT_TRUE(w.prompter.boxes.empty());
    // Firmware 10203 accepts only 10-120 seconds, so the 300 just entered is cut to 120; the box
    // explains why, and the result is stored as whole seconds with the five-second flag cleared.
    EXPECT_EQ(m.checkOorTimerForFirmware(10203, 0), "120");
    EXPECT_EQ(w.boxTexts(),
              std::vector<std::string>{"This Out of Range Timer of FW version only supports "
                                       "10-120 seconds, please contact service center for "
                                       "further information."});
    EXPECT_EQ(w.image.oorTimer(), 120);
    EXPECT_FALSE(w.image.oorTimerFiveSecond());
    // Whole seconds from now on: the next display must not multiply them by five.
    m.refreshPage(1);
    EXPECT_EQ(m.text("edtOutofRangeTimer"), "120");
}

TEST(EditorModel, BatteryEntriesAndCompleteImage) {
    Window w;
    EditorModel& m = w.model;
    m.enter("edtUp1");
    // "1.5" is shown with two decimals and stored as byte 127.
    m.typeText("edtUp1", "1.5");
    m.pressEnter("edtUp1");
    EXPECT_EQ(m.text("edtUp1"), "1.50");
    EXPECT_EQ(w.image.battery(0), 127);
    EXPECT_TRUE(w.prompter.boxes.empty());
    // Four backspaces clear "1.50" before "1.51" is typed; that value is above the accepted top of
    // 1.50, so Enter resets it to 1.25 with a box.
    m.typeText("edtUp1", "\b\b\b\b1.51");
    EXPECT_EQ(m.text("edtUp1"), "1.51");
    m.pressEnter("edtUp1");
    EXPECT_EQ(m.text("edtUp1"), "1.25");
    EXPECT_EQ(w.boxTexts(), std::vector<std::string>{"*** Invalid value ***\nValue was out of "
                                                     "range!\nIt willbe reset to 1.25"});

    w.image.setByte(off::Battery + 8, 0x79);
    w.image.setByte(off::AltVoltage, 0);
    // Completing the image fills the alternate voltage byte and refreshes the charger-off edit
    // from battery slot 8.
    m.completeImage(false);
    EXPECT_EQ(m.text("edtChargeroff"), batteryDisplayText(w.image, 8));
    EXPECT_NE(w.image.byte(off::AltVoltage), 0);
}

TEST(EditorModel, SetButtonAndLedQuestion) {
    Window w;
    EditorModel& m = w.model;
    if (!m.checked("chkCapCode1"))
        m.click("chkCapCode1");
    // With the default alert unticked, the Set dialog request asks for the extend ID part to be
    // visible.
    if (m.checked("chkDefaultAlert1"))
        m.click("chkDefaultAlert1");
    m.click("btnSet1");
    const SetDialogRequest r = m.takeSetDialogRequest();
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.extendIdVisible);
    EXPECT_EQ(r.voiceSegmentVisible, m.checked("chkVoice1"));
    // Taking the request consumes it: a second take returns code -1.
    EXPECT_EQ(m.takeSetDialogRequest().code, -1);

    w.image.setBit(off::ScaleFlags, 2, false);
    // With ScaleFlags bit 2 cleared, firmware 10202 is confirmed at once.
    EXPECT_TRUE(m.confirmLedFlashStayOn(10202));
    m.click("chkLEDFlashforever");
    if (!w.image.ledFlashStayOn())
        m.click("chkLEDFlashforever");
    // Once the flash-stays-on flag is set, version 10202 asks a Yes/No question, and the scripted
    // No makes the call return false; version 10203 returns true.
    w.prompter.script = {Answer::No};
    EXPECT_FALSE(m.confirmLedFlashStayOn(10202));
    ASSERT_EQ(w.prompter.boxes.size(), 1u);
    EXPECT_EQ(w.prompter.boxes[0].buttons, BoxButtons::YesNo);
    EXPECT_TRUE(m.confirmLedFlashStayOn(10203));
}

TEST(EditorModel, ApplyEntry) {
    struct Case {
        const char* control;
        const char* value;
        bool accepted;
        std::size_t boxes;
    };
    // Each row gives the entry, whether the model accepts it and how many boxes the entry's own
    // prompter must receive; a refusal without a box must explain itself through why.
    const Case cases[] = {
        {"edtTime1", "0", false, 1},
        {"edtTime1", "42", true, 0},
        {"edtTime1", "1a", false, 0},
        {"edtTime1", "123", false, 0},
        {"edtCadence1", "1010", false, 1},
        {"edtCadence1", "10011001", true, 0},
        {"edtCodeA", "", false, 1},
        {"edtCodeA", "12345678", false, 0},
        {"edtSerialNumber", "QKAPABC123", false, 0},
        {"edtSerialNumber", "QKAPAIC123", false, 0},
        {"edtFrequency", "930.5120", false, 1},
        {"edtFrequency", "931", true, 0},
        {"edtR", "000000", false, 0},
        {"chkVIB1", "1", true, 0},
        {"chkVIB1", "2", false, 0},
        {"rgpCodingFormatBaudRate", "1", true, 0},
        {"rgpCodingFormatBaudRate", "3", false, 0},
        {"lblAlerttime1", "1", false, 0},
        {"btnF4Program", "1", false, 0},
        {"edtNoSuchThing", "1", false, 0},
        {"chkVoice1", "1", false, 0},
        {"edtUp1", "1.5", false, 0},
        {"edtPowerLEDON", "0", false, 1},
        {"edtPowerLEDON", "30", true, 0},
        {"edtOutofRangeTimer", "123", false, 0},
        {"edtOutofRangeTimer", "120", true, 0},
        {"rgpBandOption", "1", false, 0},
        {"rgpPLLICOption", "1", false, 0},
        {"edtPagerPassword", "abc", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.control << "=" << c.value);
        Window w;
        // Code A is ticked so that its controls are enabled and entries to them are not refused
        // for that reason.
        if (!w.model.checked("chkCapCode1"))
            w.model.click("chkCapCode1");
        RecordingPrompter cli;
        std::string why;
        EXPECT_EQ(w.model.applyEntry(c.control, c.value, cli, &why), c.accepted) << why;
        EXPECT_EQ(cli.boxes.size(), c.boxes);
        EXPECT_TRUE(w.prompter.boxes.empty()); // the boxes went to the entry's prompter
        if (!c.accepted && c.boxes == 0) {
            EXPECT_FALSE(why.empty());
        }
    }

    // A duplicate capcode is refused and leaves the image.
    Window w;
    for (const char* name : {"chkCapCode1", "chkSecondAddress"})
        if (!w.model.checked(name))
            w.model.click(name);
    const CodeplugImage before = w.image;
    // Giving B the address A already holds is refused, and the image keeps every byte.
    EXPECT_FALSE(w.model.applyEntry("edtCodeB", w.model.text("edtCodeA"), w.prompter));
    EXPECT_EQ(w.image, before);
}

TEST(EditorModel, ControlNames) {
    const std::vector<std::string> names = EditorModel::controlNames();
    const std::set<std::string> unique(names.begin(), names.end());
    // Equal sizes prove that no control name occurs twice.
    EXPECT_EQ(unique.size(), names.size());
    for (const char* name : {"edtFrequency",
                             "edtSerialNumber",
                             "edtR",
                             "edtN",
                             "rgpCodingFormatBaudRate",
                             "rgpType",
                             "rgpBandOption",
                             "rgpPLLICOption",
                             "chkLEDFlashforever",
                             "chkSecondAddress",
                             "chkCapCode6",
                             "edtCodeF",
                             "edtTime3",
                             "chkVIB5",
                             "chkDefaultAlert6",
                             "edtRepeatcount6",
                             "btnSet6",
                             "edtIncDec6",
                             "lblAlerttime6",
                             "chkAutoIncrementorDecrement",
                             "rgpCapCodeAutoIncrementDecrement",
                             "chkOutofRangeIndicator",
                             "chkInvertData",
                             "edtPagerPassword",
                             "rgpOutofRangeTimer",
                             "edtDisplayEntry",
                             "edtUp1",
                             "edtDown4",
                             "edtChargeroff",
                             "edtRecharg",
                             "edtLowBatteryRecovery",
                             "edtLowBatteryWarning",
                             "edtBEEPFrequency",
                             "chkResetkey",
                             "edtOutofRangeTimer",
                             "chkOutofRangeVoice",
                             "edtOutofRangeRepeatcnt",
                             "chkPowerAlertLED",
                             "edtPowerAlertCadence",
                             "edtPowerLEDON",
                             "edtPowerLEDOFF",
                             "lblOutofRangeAlerttime",
                             "lblPowerAlertAlerttime",
                             "btnF3Read",
                             "btnF4Program",
                             "btnF7SaveAs",
                             "btnF8Load",
                             "btnF10Exit"})
        EXPECT_TRUE(unique.count(name)) << name;
    // Focus codes are unique within a page.
    std::set<std::pair<int, int>> codes;
    // Rows with a negative focus code are skipped; a failed insert means two controls on one page
    // share a code.
    for (const FieldRow& r : fieldTable())
        if (r.focusCode >= 0) {
            EXPECT_TRUE(codes.insert({r.page, r.focusCode}).second) << r.name;
        }
    // These values pin the focus codes that the hint lines and help topics depend on.
    EXPECT_EQ(findField("edtCodeB")->focusCode, 9);
    EXPECT_EQ(findField("chkSecondAddress")->focusCode, 8);
    EXPECT_EQ(findField("btnSet6")->focusCode, 77);
    EXPECT_EQ(findField("edtIncDec6")->focusCode, 85);
    EXPECT_EQ(findField("chkLED4")->focusCode, 51);
}

// Every control that holds a value survives the trip entry -> image -> display, and a second
// window over the same image shows the same thing.
TEST(EditorModel, EveryFieldRoundTrips) {
    Window w;
    EditorModel& m = w.model;
    // All codes and the auto increment box are ticked and the indicator is set so that every bound
    // control is enabled before the walk.
    for (int k = 0; k < kCodeCount; ++k)
        if (!m.checked(capcodeCheckName(k)))
            m.click(capcodeCheckName(k));
    m.click("chkAutoIncrementorDecrement");
    m.setPage(1);
    if (!m.checked("chkOutofRangeIndicator"))
        m.click("chkOutofRangeIndicator");
    ASSERT_TRUE(w.prompter.boxes.empty());

    // Returns the text to enter and the text expected back, e.g. "1.2" shows as "1.20" and the
    // serial is upper-cased.
    auto validEntry = [](const FieldRow& r) -> std::pair<std::string, std::string> {
        switch (r.rule) {
        case FieldRule::Frequency:
            return {"931.0125", "931.0125"};
        case FieldRule::Capcode:
            // Adding the code index keeps every capcode distinct, so no entry is refused as a
            // duplicate.
            return {std::to_string(4000 + r.code), addressText(4000 + r.code)};
        case FieldRule::Time:
            return {"42", "42"};
        case FieldRule::Cadence:
            return {"10110011", "10110011"};
        case FieldRule::Repeat:
            return {"7", "7"};
        case FieldRule::OorTimer:
            return {"125", "125"};
        case FieldRule::LedOn:
            return {"12", "12"};
        case FieldRule::LedOff:
            return {"64", "64"};
        case FieldRule::Beep:
            return {"1000", "1000"};
        case FieldRule::Battery:
            return {"1.2", "1.20"};
        case FieldRule::SerialNumber:
            return {"qkbpxyz042", "QKBPXYZ042"};
        case FieldRule::Step:
            return {"5", "5"};
        case FieldRule::None:
            break;
        }
        return {"", ""};
    };

    // The controls the window's user cannot reach (hidden, read-only, the band group) are filled
    // through the model's own actions; the others as an entry.
    auto enterEdit = [&](const FieldRow& r, const std::string& value) {
        if (!r.hidden && !r.readOnly)
            return m.applyEntry(r.name, value, w.prompter);
        m.enter(r.name);
        m.setText(r.name, value);
        return !m.pressEnter(r.name).rejected;
    };
    // Enabled, visible groups go through applyEntry; the others are selected directly, and the
    // choice counts as taken if the group then shows it.
    auto chooseItem = [&](const FieldRow& r, int item) {
        if (m.enabled(r.name) && !r.hidden)
            return m.applyEntry(r.name, std::to_string(item), w.prompter);
        m.selectItem(r.name, item);
        return m.item(r.name) == item;
    };
    int edits = 0, checks = 0, radios = 0;
    for (const FieldRow& r : fieldTable()) {
        SCOPED_TRACE(r.name);
        if (r.kind == ControlKind::Edit && r.rule != FieldRule::None) {
            const auto [entry, shown] = validEntry(r);
            ASSERT_TRUE(enterEdit(r, entry));
            EXPECT_EQ(m.text(r.name), shown);
            m.refreshPage(r.page);
            EXPECT_EQ(m.text(r.name), shown);
            ++edits;
        } else if (r.kind == ControlKind::Check && r.binding != Binding::CodeEnable &&
                   r.binding != Binding::AutoIncDec && r.binding != Binding::OorIndicator) {
            if (!m.enabled(r.name))
                continue; // the voice boxes
            const bool was = m.checked(r.name);
            ASSERT_TRUE(m.applyEntry(r.name, was ? "0" : "1", w.prompter));
            m.refreshPage(r.page);
            EXPECT_EQ(m.checked(r.name), !was);
            ++checks;
        } else if (r.kind == ControlKind::Radio && r.binding != Binding::PllOption &&
                   (m.enabled(r.name) || r.alwaysActs)) {
            // Items are chosen from the last down to 0, and every choice must survive a refresh.
            for (int item = r.items - 1; item >= 0; --item) {
                ASSERT_TRUE(chooseItem(r, item));
                m.refreshPage(r.page);
                EXPECT_EQ(m.item(r.name), item);
            }
            ++radios;
        }
    }
    EXPECT_TRUE(w.prompter.boxes.empty());
    // The expected count adds up to 54 edits with a rule.
    EXPECT_EQ(edits, 1 + 1 + 6 * 5 + 1 + 12 + 1 + 2 * 3 + 2);
    EXPECT_GT(checks, 30);
    EXPECT_EQ(radios, 5);

    // A fresh window over a copy of the image shows every bound control the same way.
    CodeplugImage copy = w.image;
    EditorState state;
    // The fresh state copies only band, sub-band and the timer-rule flag from the first window.
    state.bandClass = w.state.bandClass;
    state.subBand = w.state.subBand;
    state.oorTimerRuleRan = w.state.oorTimerRuleRan;
    RecordingPrompter prompter;
    EditorModel other(copy, state, prompter);
    for (int page : {0, 1}) {
        m.refreshPage(page);
        other.refreshPage(page);
        for (const FieldRow& r : fieldTable()) {
            // Controls bound to the increment/decrement settings are skipped, since their values
            // live in EditorState, which the fresh state does not copy.
            if (r.page != page || r.binding == Binding::None || r.binding == Binding::IncDecStep ||
                r.binding == Binding::AutoIncDec || r.binding == Binding::IncDecItem)
                continue;
            EXPECT_EQ(other.text(r.name), m.text(r.name)) << r.name;
            EXPECT_EQ(other.checked(r.name), m.checked(r.name)) << r.name;
            EXPECT_EQ(other.item(r.name), m.item(r.name)) << r.name;
        }
    }
    // The second window's refreshes wrote nothing, so the copy still equals the walked image.
    EXPECT_EQ(copy, w.image);
}

TEST(EditorModel, PllChoiceAppliesItsPreset) {
    Window w;
    // Choosing item 3 writes the preset, sets the PLL type to 3 and records the item in the state,
    // so the refresh shows item 3 again.
    w.model.selectItem("rgpPLLICOption", 3);
    EXPECT_EQ(w.image.byte(10), 137);
    EXPECT_EQ(w.image.pllType(), 3);
    EXPECT_EQ(w.state.pllItem, 3);
    w.model.refreshPage(0);
    EXPECT_EQ(w.model.item("rgpPLLICOption"), 3);
}

TEST(EditorModel, QueuedBoxesWaitForTheWindowAndTheFieldHoldsTheFocus) {
    Window w;
    EditorModel& m = w.model;
    if (!m.checked("chkCapCode1"))
        m.click("chkCapCode1");
    // From here on, boxes wait in the model's queue instead of reaching the prompter.
    m.setBoxDelivery(BoxDelivery::Queued);
    // Drops any focus request left by the setup clicks so that the later take sees only the one
    // raised by the rejected edit.
    m.takeFocusRequest();
    // Focus-in on edtTime1, "0" typed, then Tab: the window sees focus-out of edtTime1 and
    // focus-in on edtCadence1 before it may show anything.
    EXPECT_TRUE(m.enter("edtTime1"));
    m.setText("edtTime1", "0");
    // Leaving with "0" returns an outcome that sends the focus back and carries the time box.
    const FieldOutcome out = m.leave("edtTime1");
    EXPECT_TRUE(out.focusBack);
    EXPECT_EQ(out.boxes.size(), 1u);
    // Entering the next edit is refused while the rejected field waits, so the hint and field code
    // remain those of edtTime1.
    EXPECT_FALSE(m.enter("edtCadence1"));
    EXPECT_TRUE(w.prompter.boxes.empty());
    EXPECT_EQ(m.currentField1(), 21);
    EXPECT_EQ(m.hintLine(), "Enter the pager Time for Code A (Numeric, 1-99)");
    // The focus passing through edtCadence1 on its way back runs no rule of its own.
    const CodeplugImage before = w.image;
    m.setText("edtCadence1", "10");
    EXPECT_TRUE(m.leave("edtCadence1").boxes.empty());
    EXPECT_EQ(w.image, before);

    // The queued call: the boxes in order, then the focus.
    const std::vector<MessageBox> boxes = m.takePendingBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], MessageBox::plain(kTimeMsg));
    EXPECT_TRUE(m.takePendingBoxes().empty());
    EXPECT_EQ(m.takeFocusRequest(), "edtTime1");
    EXPECT_EQ(m.takeFocusRequest(), "");
    EXPECT_TRUE(m.enter("edtTime1"));
    EXPECT_EQ(m.text("edtTime1"), "1");
    EXPECT_EQ(w.image.alertTimeByte(0), 0);
    // Now valid: the next Tab goes on.
    EXPECT_TRUE(m.leave("edtTime1").boxes.empty());
    EXPECT_TRUE(m.enter("edtCadence1"));
    EXPECT_TRUE(w.prompter.boxes.empty());
}

TEST(EditorModel, CommandsAndEntriesShowTheirBoxesThroughAPrompterInOrder) {
    Window w;
    EditorModel& m = w.model;
    if (!m.checked("chkCapCode1"))
        m.click("chkCapCode1");
    m.setBoxDelivery(BoxDelivery::Queued);
    // A box still queued when a command starts comes first, then the pending field's own.
    m.enter("edtTime1");
    m.setText("edtTime1", "0");
    // Enter on "0" queues the time box; the cadence text is set before entering, so it is already
    // pending.
    m.pressEnter("edtTime1");
    m.setText("edtCadence1", "1010");
    m.enter("edtCadence1");
    ASSERT_TRUE(m.hasPendingBoxes());
    RecordingPrompter command;
    // The command's prompter receives the queued time box first and then the cadence box, the
    // queue is emptied, and the focus is asked back for the cadence edit.
    EXPECT_FALSE(m.commitPending(command));
    EXPECT_EQ(command.boxes, (std::vector<MessageBox>{MessageBox::plain(kTimeMsg), kCadenceBox}));
    EXPECT_FALSE(m.hasPendingBoxes());
    EXPECT_EQ(m.takeFocusRequest(), "edtCadence1");

    // An entry's boxes go to the entry's prompter; what was queued before stays queued.
    m.enter("edtRepeatcount1");
    // 100 is outside 0-99, so Enter queues the repeat count box.
    m.setText("edtRepeatcount1", "100");
    m.pressEnter("edtRepeatcount1");
    RecordingPrompter entry;
    // Only the entry's own time box reaches the entry's prompter; the repeat count box stays
    // queued for the window.
    EXPECT_FALSE(m.applyEntry("edtPowerAlertTime", "0", entry));
    EXPECT_EQ(entry.boxes, std::vector<MessageBox>{MessageBox::plain(kTimeMsg)});
    const std::vector<MessageBox> left = m.takePendingBoxes();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].text, "*** Invalid Repeat count ***\n\nRepeat count is out of range!\nVaild "
                            "range is 0 to 99.");
    EXPECT_TRUE(w.prompter.boxes.empty());

    // Immediate delivery (the default): the same action shows its box before it returns.
    Window h;
    h.model.enter("edtPowerAlertTime");
    h.model.setText("edtPowerAlertTime", "0");
    h.model.pressEnter("edtPowerAlertTime");
    EXPECT_EQ(h.boxTexts(), std::vector<std::string>{kTimeMsg});
    EXPECT_FALSE(h.model.hasPendingBoxes());
}

TEST(EditorModel, RefusedCodeBoxAsksForItsAddressEdit) {
    Window w;
    EditorModel& m = w.model;
    m.setBoxDelivery(BoxDelivery::Queued);
    if (!m.checked("chkCapCode1"))
        m.click("chkCapCode1");
    if (m.checked("chkCapCode3"))
        m.click("chkCapCode3");
    ASSERT_FALSE(m.hasPendingBoxes());
    // Code C is off while its edit receives A's address; the focus request is drained so only the
    // click's request remains.
    m.setText("edtCodeC", m.text("edtCodeA"));
    m.takeFocusRequest();
    // The refused tick queues the duplicate box, asks for the focus on edtCodeC and leaves code C
    // off.
    m.click("chkCapCode3");
    EXPECT_EQ(m.takePendingBoxes(),
              std::vector<MessageBox>{MessageBox::plain("ERROR: Duplicate codes exists.")});
    EXPECT_EQ(m.takeFocusRequest(), "edtCodeC");
    EXPECT_TRUE(w.image.codeOff(2));
}

TEST(EditorModel, ChangedControlsNameExactlyWhatChanged) {
    Window w;
    EditorModel& m = w.model;
    m.setPage(1);
    if (!m.checked("chkOutofRangeIndicator"))
        m.click("chkOutofRangeIndicator");
    // Drains the changes made by the setup so that only the next action's changes are listed.
    m.takeChangedControls();
    // Revisions are kept per control and for the whole model; a change raises the control's own
    // counter and the global one.
    const unsigned long timerBefore = m.revision("edtOutofRangeTimer");
    const unsigned long vibBefore = m.revision("chkPowerAlertVIB");
    const unsigned long before = m.revision();

    // The indicator click reports itself and its eight dependent controls; unrelated controls such
    // as chkPowerAlertVIB keep their revision.
    m.click("chkOutofRangeIndicator");
    std::vector<std::string> changed = m.takeChangedControls();
    std::sort(changed.begin(), changed.end());
    std::vector<std::string> expected = {
        "chkOutofRangeIndicator", "edtOutofRangeTimer",     "chkOutofRangeVIB",
        "chkOutofRangeBEEP",      "chkOutofRangeLED",       "edtOutofRangeTime",
        "edtOutofRangeCadence",   "edtOutofRangeRepeatcnt", "lblOutofRangeAlerttime"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(changed, expected);
    EXPECT_GT(m.revision("edtOutofRangeTimer"), timerBefore);
    EXPECT_EQ(m.revision("chkPowerAlertVIB"), vibBefore);
    EXPECT_GT(m.revision(), before);
    EXPECT_TRUE(m.takeChangedControls().empty());

    // A rule's repair: the edit and its label; then the hint line of the next control.
    ASSERT_TRUE(m.applyEntry("edtPowerAlertTime", "5", w.prompter));
    ASSERT_TRUE(m.applyEntry("edtPowerAlertRepeatcnt", "2", w.prompter));
    m.enter("edtPowerAlertTime");
    m.takeChangedControls();
    m.setText("edtPowerAlertTime", "0");
    EXPECT_TRUE(m.moveFocus("edtPowerAlertTime")); // staying put runs no rule
    EXPECT_TRUE(w.prompter.boxes.empty());
    // Leaving runs the rule, which repairs "0" and marks exactly the edit and its alert-time label
    // as changed.
    m.leave("edtPowerAlertTime");
    EXPECT_EQ(w.boxTexts(), std::vector<std::string>{kTimeMsg});
    changed = m.takeChangedControls();
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (std::vector<std::string>{"edtPowerAlertTime", "lblPowerAlertAlerttime"}));
    // Leaving again with the valid text changes nothing; entering chkResetkey then changes only
    // the hint line.
    EXPECT_TRUE(m.enter("edtPowerAlertTime"));
    m.leave("edtPowerAlertTime");
    EXPECT_TRUE(m.enter("chkResetkey"));
    EXPECT_EQ(m.takeChangedControls(), std::vector<std::string>{kHintLineName});
}

TEST(EditorModel, WholeTextCheckForAValidator) {
    Window w;
    struct Case {
        const char* control;
        const char* text;
        bool accepted;
    };
    // acceptsText judges the whole text against the key filter and the edit's length: an empty
    // text passes, while control characters, foreign characters and overlong texts fail, and check
    // boxes and labels take no text.
    const Case cases[] = {
        {"edtTime1", "", true},
        {"edtTime1", "42", true},
        {"edtTime1", "123", false}, // longer than the edit takes
        {"edtTime1", "4a", false},
        {"edtTime1", "4\b", false},
        {"edtCadence1", "01100", true},
        {"edtCadence1", "012", false},
        {"edtFrequency", "00148.5", true},
        {"edtFrequency", "930.51259", false},
        {"edtFrequency", "148,5", false},
        {"edtIncDec1", "8", true},
        {"edtIncDec1", "9", false},
        {"edtUp1", "1.25", true},
        {"edtSerialNumber", "qkapabc123", true},
        {"edtSerialNumber", "QKAP-BC123", false},
        {"edtPagerPassword", "ab 12", true},
        {"edtDisplayEntry", "12-3 4", true},
        {"edtDisplayEntry", "12a", false},
        {"chkVIB1", "1", false},
        {"lblAlerttime1", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(w.model.acceptsText(c.control, c.text), c.accepted)
            << c.control << " '" << c.text << "'";
    // Unlike applyEntry, which refuses unknown names, acceptsText throws std::out_of_range for
    // them.
    EXPECT_THROW(w.model.acceptsText("edtNoSuchThing", ""), std::out_of_range);
}

// Every check box and radio group bound to a bit or a bit field: the display follows the image,
// and a click or a choice writes exactly those bits and nothing else.
TEST(EditorModel, EveryBoundBitDisplaysAndStoresItsOwnBits) {
    Window w;
    EditorModel& m = w.model;
    for (int k = 0; k < kCodeCount; ++k)
        if (!m.checked(capcodeCheckName(k)))
            m.click(capcodeCheckName(k));
    m.setPage(1);
    if (!m.checked("chkOutofRangeIndicator"))
        m.click("chkOutofRangeIndicator");
    ASSERT_TRUE(w.prompter.boxes.empty());
    int walked = 0;
    for (const FieldRow& r : fieldTable()) {
        // Only controls stored as one bit or as an item code are walked here.
        if (r.codec != Codec::Bit && r.codec != Codec::ItemCode)
            continue;
        SCOPED_TRACE(r.name);
        ++walked;
        m.refreshPage(r.page);
        if (r.codec == Codec::Bit) {
            // The bit is flipped directly in the image; after the refresh the display must follow
            // the new bit through the row's inversion, e.g. bit 1 with invert true leaves the bit
            // at 0 and the box shown as ticked.
            const bool bit = w.image.bit(r.offset, r.bit);
            w.image.setBit(r.offset, r.bit, !bit);
            m.refreshPage(r.page);
            const bool shown =
                r.kind == ControlKind::Radio ? m.item(r.name) == 1 : m.checked(r.name);
            EXPECT_EQ(shown, !bit != r.invert);
            // Disabled controls that do not always act are skipped.
            if (!m.enabled(r.name) && !r.alwaysActs)
                continue; // the voice boxes
            const CodeplugImage before = w.image;
            // A radio row is moved to the item it does not show, and a check box is clicked;
            // either way the original bit returns and no other byte may differ.
            if (r.kind == ControlKind::Radio)
                m.selectItem(r.name, shown ? 0 : 1);
            else
                m.click(r.name);
            CodeplugImage expected = before;
            expected.setBit(r.offset, r.bit, bit);
            EXPECT_EQ(w.image, expected);
        } else {
            // Each item writes its code into bits hiBit..loBit, and the refresh maps that code
            // back to the same item.
            for (std::size_t item = 0; item < r.itemCodes.size(); ++item) {
                m.selectItem(r.name, int(item));
                EXPECT_EQ(w.image.bits(r.offset, r.hiBit, r.loBit), r.itemCodes[item]);
                m.refreshPage(r.page);
                EXPECT_EQ(m.item(r.name), int(item));
            }
        }
    }
    // The expected count adds up to 50 walked rows.
    EXPECT_EQ(walked, 6 + 6 * 5 + 2 + 3 + 8 + 1);
    EXPECT_TRUE(w.prompter.boxes.empty());
}

TEST(EditorModel, FrequencyWithLeadingZeros) {
    Window w(BandVhf, 1);
    // Leading zeros are dropped and the frequency is padded to four decimals: "00150.5" becomes
    // "150.5000" and "0149" becomes "149.0000", both without a box.
    EXPECT_TRUE(w.model.applyEntry("edtFrequency", "00150.5", w.prompter));
    EXPECT_TRUE(w.prompter.boxes.empty());
    EXPECT_EQ(w.model.text("edtFrequency"), "150.5000");
    EXPECT_TRUE(w.model.applyEntry("edtFrequency", "0149", w.prompter));
    EXPECT_EQ(w.model.text("edtFrequency"), "149.0000");
    EXPECT_TRUE(w.prompter.boxes.empty());
}
