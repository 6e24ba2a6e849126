/*
 * Drives SetEditorModel through the dialog it models for one code's set area, checking both the
 * control state it reports and the bytes it writes into a CodeplugImage. Each test builds a
 * SetDialog, whose constructor seeds code C's 23-byte area and whose open() hands the model code C
 * and the group flags; writes reach the image only between open and close or finish. Fields are
 * edited by typed keys, pasted text (setText), Enter, focus moves and clicks. Each edit either
 * stores the value, repairs it or refuses it, and any message is queued as a MessageBox read back
 * through takeBoxes. applyEntry applies the same rules to named entries, with boxes going to a
 * prompter.
 */
#include "editor/SetEditorModel.h"

#include <gtest/gtest.h>

using namespace tarnholm;

namespace {

// The three texts are compared whole against what the model queues, so they must match its wording
// character for character.
const MessageBox kTimeBox =
    MessageBox::plain("*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.");
const MessageBox kRepeatBox = MessageBox::plain(
    "*** Invalid Repeat count ***\n\nRepeat count is out of range!\nVaild range is 0 to 99.");
const MessageBox kCadenceBox = MessageBox::captioned(
    "Wrong cadence pattern",
    "Cadence must be a 16 digits binary NO.\nIt will be reset to 0101010101010101", BoxIcon::Error);

// Builds the error box expected for pasted text that does not parse, with the text quoted and
// kAppTitle as the caption.
MessageBox notANumber(const std::string& text) {
    return MessageBox::captioned(kAppTitle, "'" + text + "' is not a valid integer value",
                                 BoxIcon::Error);
}

// SetArea offsets of code 2 (C): 314 onwards.
constexpr int kCodeC = 2;
// Each code owns 27 bytes from offset 256, its flag byte first (see the flags written at 256 + 27
// * kCodeC), and its set area begins 4 bytes in: 256 + 54 + 4 = 314.
constexpr int kAreaC = 256 + 27 * 2 + 4;

// Fixture pairing an image with a model bound to it; model is declared after image so that image
// is already constructed when model{image} runs.
struct SetDialog {
    CodeplugImage image;
    SetEditorModel model{image};

    SetDialog() {
        // Voice 3, time 5, LED1 F0 0F, LED2 AA 55, repeat 2, ID3 = 0x05, ID A = 0x89.
        const u8 area[23] = {3, 4, 0xF0, 0x0F, 0xAA, 0x55, 2, 0, 0, 0, 0x05, 0,
                             0, 0, 0,    0,    0,    0x89, 0, 0, 0, 0, 0};
        // Layout as the assertions read it: byte 0 voice code, 1 time stored one lower, 2–3 LED1
        // cadence, 4–5 LED2 cadence, 6 repeat, 7–22 Extend IDs 0 to F with bit 7 as the tick.
        for (int i = 0; i < 23; ++i)
            image.setByte(kAreaC + i, area[i]);
    }
    // The group flags are passed to the model rather than read from the image as openFromImage
    // does; the defaults show both groups and flash by repeat count.
    void open(bool extendId = true, bool voice = true, bool stayOn = false) {
        model.open(kCodeC, extendId, voice, stayOn);
    }
    // Reads byte rel of the set area, so tests use the same offsets as the layout above.
    u8 at(int rel) const { return image.byte(kAreaC + rel); }
};

// Checks that nothing is written before open, that opening writes nothing, and how each stored
// byte shows: time 4 shows 5, F0 0F becomes 1111000000001111 most significant bit first, and the
// flash label is 5 × 2 × 0.08 s.
TEST(SetEditor, OpeningShowsTheSetAreaAndWritesNothing) {
    SetDialog d;
    const CodeplugImage before = d.image;
    // Before the first opening (and after closing) nothing reaches the image.
    d.model.click("chkExtendID0");
    d.model.selectItem("cboSetVoiceSegment", 4);
    d.model.setText("edtSetTime", "7");
    d.model.pressEnter("edtSetTime");
    EXPECT_EQ(d.image, before);
    d.open();
    EXPECT_EQ(d.image, before);
    EXPECT_EQ(d.model.caption(), "Set C");
    EXPECT_EQ(d.model.text("edtSetTime"), "5");
    EXPECT_EQ(d.model.text("edtSetLED1Cadence"), "1111000000001111");
    EXPECT_EQ(d.model.text("edtSetLED2Cadence"), "1010101001010101");
    EXPECT_EQ(d.model.text("edtSetRepeat"), "2");
    EXPECT_EQ(d.model.text("lblSetAlerttime"), "    0.80 Sec.");
    EXPECT_EQ(d.model.item("cboSetVoiceSegment"), 2);
    EXPECT_FALSE(d.model.checked("chkExtendID3"));
    EXPECT_FALSE(d.model.enabled("cboExtendIDfunction3"));
    EXPECT_EQ(d.model.item("cboExtendIDfunction3"), 4); // code 5, "Alert X16"
    EXPECT_TRUE(d.model.checked("chkExtendIDA"));
    EXPECT_TRUE(d.model.enabled("cboExtendIDfunctionA"));
    EXPECT_EQ(d.model.item("cboExtendIDfunctionA"), 8); // "Search Alert"
    EXPECT_EQ(d.model.text("lblExtendIDF"), "?F");
    EXPECT_EQ(d.model.text("chkExtendID0"), "ON");
    // The focus starts in the time box.
    EXPECT_EQ(d.model.focus(), "edtSetTime");
    // lastSetField numbers the four edits 1 time, 2 LED1, 3 LED2, 4 repeat; it starts at 1 because
    // the focus starts in the time box.
    EXPECT_EQ(d.model.lastSetField(), 1);
    EXPECT_EQ(d.model.hint(), "Enter the pager Time for Set C (Numeric, 1-99)");
    EXPECT_TRUE(d.model.takeBoxes().empty());
}

// Voice codes 1–10 show items 0–9 while 0, 11 and 255 give -1; Extend ID codes show the code less
// one except that code 0 also shows item 0, codes 13 and 127 give -1, and bit 7 alone decides the
// tick and whether the list is enabled.
TEST(SetEditor, StoredCodesShowTheirListEntries) {
    struct Case {
        u8 voice;
        int voiceItem;
        u8 id;
        int idItem;
        bool ticked;
    };
    for (const Case& c : {Case{0, -1, 0x00, 0, false}, Case{1, 0, 0x81, 0, true},
                          Case{10, 9, 0x0C, 11, false}, Case{11, -1, 0x8D, -1, true},
                          Case{255, -1, 0x7F, -1, false}, Case{5, 4, 0x82, 1, true}}) {
        SetDialog d;
        d.image.setByte(kAreaC, c.voice);
        d.image.setByte(kAreaC + 7, c.id);
        d.open();
        EXPECT_EQ(d.model.item("cboSetVoiceSegment"), c.voiceItem) << int(c.voice);
        EXPECT_EQ(d.model.item("cboExtendIDfunction0"), c.idItem) << int(c.id);
        EXPECT_EQ(d.model.checked("chkExtendID0"), c.ticked) << int(c.id);
        EXPECT_EQ(d.model.enabled("cboExtendIDfunction0"), c.ticked) << int(c.id);
    }
}

// The expected texts equal time × repeat × 0.08 s to two decimals, e.g. 13 × 10 × 0.08 = 10.40,
// and Stay on replaces the figure whatever the counts.
TEST(SetEditor, FlashTimeText) {
    struct Case {
        int time, repeat;
        bool stayOn;
        const char* text;
    };
    for (const Case& c : {Case{1, 1, false, "    0.08 Sec."}, Case{5, 2, false, "    0.80 Sec."},
                          Case{99, 99, false, "784.08 Sec."}, Case{25, 2, false, "    4.00 Sec."},
                          Case{13, 10, false, "  10.40 Sec."}, Case{1, 0, false, "    0.00 Sec."},
                          Case{5, 2, true, "   Stay on"}})
        EXPECT_EQ(flashTimeText(c.time, c.repeat, c.stayOn), c.text) << c.time << "/" << c.repeat;
    // The two steps of leading blanks: below 10.00 s and below 100.00 s.
    EXPECT_EQ(flashTimeText(1, 12, false), "    0.96 Sec.");
    // 0.96 has four leading blanks, 10.00 two and 100.00 none, so the widths change exactly at 10
    // and at 100.
    EXPECT_EQ(flashTimeText(5, 25, false), "  10.00 Sec.");
    EXPECT_EQ(flashTimeText(50, 25, false), "100.00 Sec.");
}

// Time is 1–99 and stored one lower: 7 stores 6. Out-of-range input (0 or empty) shows 1 and
// stores 0 but still reports invalid with a box and sends the focus back; typing 100 never gets
// past 10 because the key filter refuses the third digit.
TEST(SetEditor, TimeRule) {
    struct Case {
        const char* typed;
        const char* shown;
        u8 stored;
        bool box;
    };
    for (const Case& c : {Case{"0", "1", 0, true}, Case{"", "1", 0, true}, Case{"7", "7", 6, false},
                          Case{"99", "99", 98, false}, Case{"100", "10", 9, false}}) {
        SetDialog d;
        d.open();
        d.model.typeText("edtSetTime", c.typed);
        // Typing nothing leaves the seeded 5; a backspace as the first key replaces the whole
        // text, leaving it empty.
        if (std::string(c.typed).empty())
            d.model.typeKey("edtSetTime", '\b');
        const SetFieldOutcome out = d.model.pressEnter("edtSetTime");
        EXPECT_EQ(d.model.text("edtSetTime"), c.shown) << c.typed;
        EXPECT_EQ(d.at(1), c.stored) << c.typed;
        EXPECT_EQ(out.valid, !c.box) << c.typed;
        EXPECT_EQ(out.focusBack, c.box) << c.typed;
        EXPECT_EQ(d.model.takeBoxes(), c.box ? std::vector{kTimeBox} : std::vector<MessageBox>{});
    }
    // The flash time follows a validated time.
    SetDialog d;
    d.open();
    // The trailing carriage return acts as Enter, so the label becomes 25 × 2 × 0.08 = 4.00.
    d.model.typeText("edtSetTime", "25\r");
    EXPECT_EQ(d.model.text("lblSetAlerttime"), "    4.00 Sec.");
}

// Unlike time, an empty repeat is valid and becomes 0, and with repeat 0 the flash label reads
// 0.00 s.
TEST(SetEditor, RepeatRule) {
    SetDialog d;
    d.open();
    d.model.moveFocus("edtSetRepeat");
    d.model.typeKey("edtSetRepeat", '\b');
    EXPECT_EQ(d.model.text("edtSetRepeat"), "");
    const SetFieldOutcome out = d.model.pressEnter("edtSetRepeat");
    EXPECT_TRUE(out.valid);
    EXPECT_EQ(d.model.text("edtSetRepeat"), "0");
    EXPECT_EQ(d.at(6), 0);
    EXPECT_EQ(d.model.text("lblSetAlerttime"), "    0.00 Sec.");
    d.model.setText("edtSetRepeat", "");
    d.model.typeText("edtSetRepeat", "99\r");
    EXPECT_EQ(d.at(6), 99);
    EXPECT_TRUE(d.model.takeBoxes().empty());

    // A pasted minus sign: the message, and the nearest valid count.
    d.model.setText("edtSetRepeat", "-5");
    // A minus sign cannot be typed, so setText pastes it; -5 is below 0, so 0 is shown and stored,
    // with the repeat box and valid false.
    EXPECT_FALSE(d.model.pressEnter("edtSetRepeat").valid);
    EXPECT_EQ(d.model.text("edtSetRepeat"), "0");
    EXPECT_EQ(d.at(6), 0);
    EXPECT_EQ(d.model.takeBoxes(), std::vector{kRepeatBox});
}

TEST(SetEditor, CadenceRule) {
    SetDialog d;
    d.open();
    d.model.moveFocus("edtSetLED2Cadence");
    EXPECT_EQ(d.model.lastSetField(), 3);
    // Moving the focus makes LED2 field 3; the 17th digit is refused, and the 16 kept digits
    // 1100110011001100 are stored as 0xCC 0xCC.
    d.model.typeText("edtSetLED2Cadence", "11001100110011001\r"); // the 17th key is refused
    EXPECT_EQ(d.model.text("edtSetLED2Cadence"), "1100110011001100");
    EXPECT_EQ(d.at(4), 0xCC);
    EXPECT_EQ(d.at(5), 0xCC);
    EXPECT_TRUE(d.model.takeBoxes().empty());

    // Fifteen digits, a non-binary digit and an empty text each reset the field to
    // 0101010101010101 and write 0x55 0x55, rejected with the focus sent back.
    for (const char* bad : {"111111111111111", "1111111111111112", ""}) {
        d.model.setText("edtSetLED1Cadence", bad);
        const SetFieldOutcome out = d.model.pressEnter("edtSetLED1Cadence");
        EXPECT_TRUE(out.rejected) << bad;
        EXPECT_TRUE(out.focusBack) << bad;
        EXPECT_EQ(d.model.text("edtSetLED1Cadence"), "0101010101010101") << bad;
        EXPECT_EQ(d.at(2), 0x55) << bad;
        EXPECT_EQ(d.at(3), 0x55) << bad;
        EXPECT_EQ(d.model.takeBoxes(), std::vector{kCadenceBox}) << bad;
        // Clearing byte 2 before the next pass makes each pass prove that the reset writes the
        // byte again rather than finding it already 0x55.
        d.image.setByte(kAreaC + 2, 0);
    }
}

// acceptsText is static and judges a whole text for a control: time and repeat take up to two
// decimal digits with no sign (empty allowed), cadences up to 16 binary digits, and the voice list
// or an unknown control accept no text.
TEST(SetEditor, KeyFiltersAndWholeTextCheck) {
    struct Case {
        const char* control;
        const char* text;
        bool ok;
    };
    for (const Case& c : {Case{"edtSetTime", "", true}, Case{"edtSetTime", "99", true},
                          Case{"edtSetTime", "100", false}, Case{"edtSetTime", "1a", false},
                          Case{"edtSetTime", "-1", false}, Case{"edtSetRepeat", "07", true},
                          Case{"edtSetLED1Cadence", "0101010101010101", true},
                          Case{"edtSetLED1Cadence", "01010101010101010", false},
                          Case{"edtSetLED2Cadence", "0120", false},
                          Case{"cboSetVoiceSegment", "1", false}, Case{"nosuch", "1", false}})
        EXPECT_EQ(SetEditorModel::acceptsText(c.control, c.text), c.ok)
            << c.control << " '" << c.text << "'";
    SetDialog d;
    d.open();
    // A refused key leaves the text untouched, so the first accepted key is the one that replaces
    // the seeded cadence.
    EXPECT_FALSE(d.model.typeKey("edtSetLED1Cadence", '2'));
    EXPECT_TRUE(d.model.typeKey("edtSetLED1Cadence", '1'));
    EXPECT_EQ(d.model.text("edtSetLED1Cadence"), "1"); // the first key replaced the text
    EXPECT_FALSE(d.model.typeKey("edtSetTime", '.'));
}

// A pasted non-number is refused outright in both number edits: nothing is stored or repaired, the
// text and flash label stay, and the focus is held in the box until the text is valid.
TEST(SetEditor, PastedTextThatIsNoNumber) {
    SetDialog d;
    d.open();
    for (const char* control : {"edtSetTime", "edtSetRepeat"}) {
        const std::string label = d.model.text("lblSetAlerttime");
        const CodeplugImage before = d.image;
        d.model.moveFocus(control);
        d.model.setText(control, "1x");
        const SetFieldOutcome out = d.model.pressEnter(control);
        EXPECT_TRUE(out.rejected) << control;
        EXPECT_TRUE(out.focusBack) << control;
        EXPECT_EQ(d.image, before) << control;
        EXPECT_EQ(d.model.text(control), "1x") << control;
        EXPECT_EQ(d.model.text("lblSetAlerttime"), label) << control;
        EXPECT_EQ(d.model.takeBoxes(), std::vector{notANumber("1x")}) << control;
        // The focus cannot leave the box.
        EXPECT_FALSE(d.model.moveFocus("btnExit")) << control;
        EXPECT_EQ(d.model.focus(), control);
        // Discards whatever the refused move queued so that the next iteration starts with no
        // boxes.
        d.model.takeBoxes();
        d.model.setText(control, "3");
        EXPECT_TRUE(d.model.moveFocus("btnExit")) << control;
    }
}

TEST(SetEditor, ExtendIdCheckBoxesAndLists) {
    // Ticking sets bit 7 only; the list shows the stored function (code 4 "Alert X4", code 5
    // "Alert X16": the list index is the code less one).
    for (auto [byte, shown] : {std::pair{u8(0x04), "Alert X4"}, std::pair{u8(0x05), "Alert X16"}}) {
        SetDialog d;
        d.image.setByte(kAreaC + 7 + 3, byte);
        d.open();
        d.model.click("chkExtendID3");
        EXPECT_EQ(d.at(7 + 3), byte | 0x80);
        EXPECT_TRUE(d.model.enabled("cboExtendIDfunction3"));
        EXPECT_EQ(SetEditorModel::items(
                      "cboExtendIDfunction3")[std::size_t(d.model.item("cboExtendIDfunction3"))],
                  shown);
        d.model.click("chkExtendID3");
        EXPECT_EQ(d.at(7 + 3), byte);
        EXPECT_FALSE(d.model.enabled("cboExtendIDfunction3"));
        // A disabled list takes no selection.
        d.model.selectItem("cboExtendIDfunction3", 1);
        EXPECT_EQ(d.at(7 + 3), byte);
    }

    SetDialog d;
    d.open();
    d.model.click("chkExtendID3");
    d.model.selectItem("cboExtendIDfunction3", 1);
    // Item 1 stores code 2 under the tick (0x82), while item 0 stores code 0 (0x80).
    EXPECT_EQ(d.at(7 + 3), 0x82);
    EXPECT_EQ(d.model.hint(), "Set the pager Extend ID3 function for Set C to Alert X2");
    d.model.selectItem("cboExtendIDfunction3", 0);
    EXPECT_EQ(d.at(7 + 3), 0x80);
    d.model.selectItem("cboExtendIDfunctionA", 8);
    EXPECT_EQ(d.model.hint(), "Set the pager Extend IDA function for Set C to Search Alert");
    d.model.selectItem("cboExtendIDfunctionA", 11);
    // Item 11 stores code 12 under the tick, 0x8C, at byte 7 + 10 for ID A.
    EXPECT_EQ(d.at(7 + 10), 0x8C);
    d.model.selectItem("cboExtendIDfunctionA", 12); // no such entry
    EXPECT_EQ(d.at(7 + 10), 0x8C);

    d.model.selectItem("cboSetVoiceSegment", 9);
    EXPECT_EQ(d.at(0), 10);
    EXPECT_EQ(d.model.hint(), "Set the pager Voice Segment for Set C to Voice Segment#10");
    // Nothing else in the image moved.
    SetDialog fresh;
    // Compares every byte with a fresh fixture, skipping the voice byte and the two Extend ID
    // bytes changed above.
    for (int i = 0; i < kImageSize; ++i) {
        if (i != kAreaC && i != kAreaC + 7 + 3 && i != kAreaC + 7 + 10) {
            EXPECT_EQ(d.image.byte(i), fresh.image.byte(i)) << i;
        }
    }
}

// Each focus move sets the hint; lastSetField changes only when one of the four edits takes the
// focus, so later non-edit controls keep 4 from the repeat box before them.
TEST(SetEditor, Hints) {
    SetDialog d;
    d.open();
    const std::string cadenceRange = " (Numeric, 0,000,000,000,000,000-1,111,111,111,111,111)";
    struct Case {
        const char* control;
        std::string hint;
        int lastSetField;
    };
    for (const Case& c :
         {Case{"edtSetLED1Cadence", "Enter the pager LED1 Cadence for Set C" + cadenceRange, 2},
          Case{"edtSetLED2Cadence", "Enter the pager LED2 Cadence for Set C" + cadenceRange, 3},
          Case{"edtSetRepeat", "Enter the pager Repeat count for Set C (Numeric, 0-99)", 4},
          Case{"chkExtendID7", "Enable the Extend ID function on the pager", 4},
          Case{"cboSetVoiceSegment", "Set the pager Voice Segment for Set C to Voice Segment#3", 4},
          Case{"cboExtendIDfunction0",
               "Set the pager Extend ID0 function for Set C to Default Alert", 4},
          Case{"btnExit", "Exit the Set C", 4}, Case{"btnHelp", "", 4},
          Case{"edtSetTime", "Enter the pager Time for Set C (Numeric, 1-99)", 1}}) {
        d.model.moveFocus(c.control);
        EXPECT_EQ(d.model.hint(), c.hint) << c.control;
        EXPECT_EQ(d.model.lastSetField(), c.lastSetField) << c.control;
    }
}

// The open flags and the image's flag byte decide visibility, and a hidden checkbox ignores
// clicks.
TEST(SetEditor, GroupsFollowTheMainWindowBoxes) {
    SetDialog d;
    d.open(false, false);
    EXPECT_FALSE(d.model.visible("gpbExtendID"));
    EXPECT_FALSE(d.model.visible("chkExtendID0"));
    EXPECT_FALSE(d.model.visible("gpbSetVoiceSegment"));
    d.model.click("chkExtendID0");
    EXPECT_EQ(d.at(7), 0); // a hidden box takes no click
    d.open(true, true);
    EXPECT_TRUE(d.model.visible("cboExtendIDfunctionF"));
    EXPECT_TRUE(d.model.visible("cboSetVoiceSegment"));

    // From the image: D-Alert hides the Extend IDs, Voice shows the voice segment.
    for (int flags : {0x00, 0x10, 0x02, 0x12}) {
        // Writes code C's flag byte directly; openFromImage reopens the same model from it, with
        // 0x10 hiding the Extend IDs and 0x02 showing the voice group.
        d.image.setByte(256 + 27 * kCodeC, u8(flags));
        d.model.openFromImage(kCodeC);
        EXPECT_EQ(d.model.visible("gpbExtendID"), !(flags & 0x10)) << flags;
        EXPECT_EQ(d.model.visible("gpbSetVoiceSegment"), (flags & 0x02) != 0) << flags;
    }
}

// With Stay on the repeat box is disabled and takes no keys, and the label ignores time changes
// until setLedFlashStayOn(false) recomputes it as 25 × 2 × 0.08 = 4.00.
TEST(SetEditor, LedFlashStayOn) {
    SetDialog d;
    d.open(true, true, true);
    EXPECT_FALSE(d.model.enabled("edtSetRepeat"));
    EXPECT_EQ(d.model.text("lblSetAlerttime"), "   Stay on");
    EXPECT_FALSE(d.model.typeKey("edtSetRepeat", '7'));
    d.model.typeText("edtSetTime", "25\r");
    EXPECT_EQ(d.model.text("lblSetAlerttime"), "   Stay on");
    d.model.setLedFlashStayOn(false);
    EXPECT_TRUE(d.model.enabled("edtSetRepeat"));
    EXPECT_EQ(d.model.text("lblSetAlerttime"), "    4.00 Sec.");
}

// close runs the same validation as Enter on the last edit field, even when the focus never left
// it.
TEST(SetEditor, ClosingValidatesTheLastField) {
    {
        SetDialog d;
        d.open();
        d.model.typeText("edtSetTime", "7"); // not left, no Enter
        // Typed but not entered: the image still holds the seeded 4.
        EXPECT_EQ(d.at(1), 4);
        const SetFieldOutcome out = d.model.close();
        EXPECT_EQ(d.at(1), 6);
        EXPECT_TRUE(out.valid);
        EXPECT_FALSE(d.model.isOpen());
    }
    {
        SetDialog d;
        d.open();
        d.model.moveFocus("edtSetLED1Cadence");
        d.model.typeText("edtSetLED1Cadence", "111");
        d.model.moveFocus("chkExtendID0"); // refused: the cadence is reset and keeps the focus
        EXPECT_EQ(d.model.takeBoxes(), std::vector{kCadenceBox});
        d.model.typeText("edtSetLED1Cadence", "10");
        d.model.close();
        // The second cadence attempt is still invalid, so close queues the box again and resets to
        // 0x55, yet the dialog closes.
        EXPECT_EQ(d.model.takeBoxes(), std::vector{kCadenceBox});
        EXPECT_EQ(d.at(2), 0x55);
        EXPECT_FALSE(d.model.isOpen());
    }
    {
        // The last field is the last of the four edits entered, not the control with the focus.
        SetDialog d;
        d.open();
        d.model.moveFocus("edtSetRepeat");
        d.model.typeText("edtSetRepeat", "12");
        d.model.setText("edtSetRepeat", "12");
        // enter() moves into a non-edit control, which leaves repeat as the last field; close
        // validates it and returns its text.
        d.model.enter("cboSetVoiceSegment");
        const SetFieldOutcome out = d.model.close();
        EXPECT_EQ(d.at(6), 12);
        EXPECT_EQ(out.text, "12");
    }
    {
        // A pasted non-number: the box, the image unchanged, the dialog closed anyway.
        SetDialog d;
        d.open();
        d.model.setText("edtSetTime", "x");
        const SetFieldOutcome out = d.model.close();
        // Unlike Enter, the close path does not ask for the focus back.
        EXPECT_FALSE(out.focusBack);
        EXPECT_EQ(d.at(1), 4);
        EXPECT_EQ(d.model.takeBoxes(), std::vector{notANumber("x")});
        EXPECT_FALSE(d.model.isOpen());
    }
}

// applyEntry takes Letter.control names and works without a prior open; it returns false with a
// reason in why for refused entries, and sends boxes to the prompter instead of takeBoxes.
TEST(SetEditor, EntriesByName) {
    SetDialog d;
    // Voice is set in the image so the voice group is visible; entries on hidden controls are
    // refused.
    d.image.setCodeFlag(kCodeC, alertbit::Voice, true);
    RecordingPrompter prompter;
    std::string why;
    EXPECT_TRUE(d.model.applyEntry("C.edtSetTime", "5", prompter, &why)) << why;
    EXPECT_EQ(d.at(1), 4);
    // The code letter is not case-sensitive; the tick value 1 keeps the stored code 5 and adds
    // 0x80.
    EXPECT_TRUE(d.model.applyEntry("c.chkExtendID3", "1", prompter));
    EXPECT_EQ(d.at(7 + 3), 0x85);
    EXPECT_TRUE(d.model.applyEntry("C.cboExtendIDfunction3", "1", prompter));
    EXPECT_EQ(d.at(7 + 3), 0x82);
    EXPECT_TRUE(d.model.applyEntry("C.cboSetVoiceSegment", "9", prompter));
    EXPECT_EQ(d.at(0), 10);
    EXPECT_TRUE(d.model.applyEntry("C.edtSetLED1Cadence", "0000000011111111", prompter));
    EXPECT_EQ(d.at(2), 0x00);
    EXPECT_EQ(d.at(3), 0xFF);
    EXPECT_TRUE(prompter.boxes.empty());

    // Neither a repaired time nor a reset cadence is taken as given; both show their message.
    EXPECT_FALSE(d.model.applyEntry("C.edtSetTime", "0", prompter));
    EXPECT_EQ(d.at(1), 0);
    EXPECT_FALSE(d.model.applyEntry("C.edtSetLED2Cadence", "0101", prompter));
    EXPECT_EQ(d.at(4), 0x55);
    EXPECT_EQ(prompter.boxes, (std::vector{kTimeBox, kCadenceBox}));

    struct Refused {
        const char* control;
        const char* value;
    };
    // Out-of-range or unparseable values, a label, an unknown control, code G and a name with no
    // code letter are each refused with a reason and no box, as the count of 2 afterwards shows.
    for (const Refused& r :
         {Refused{"C.edtSetTime", "100"}, Refused{"C.edtSetTime", "a"},
          Refused{"C.chkExtendID3", "2"}, Refused{"C.cboSetVoiceSegment", "10"},
          Refused{"C.cboSetVoiceSegment", "-1"}, Refused{"C.lblSetHelp", "x"},
          Refused{"C.nosuch", "1"}, Refused{"G.edtSetTime", "5"}, Refused{"edtSetTime", "5"}}) {
        why.clear();
        EXPECT_FALSE(d.model.applyEntry(r.control, r.value, prompter, &why)) << r.control;
        EXPECT_FALSE(why.empty()) << r.control;
    }
    EXPECT_EQ(prompter.boxes.size(), 2u);

    // The groups follow the image's flags: D-Alert of code A hides its Extend IDs.
    d.image.setCodeFlag(0, alertbit::DefaultAlert, true);
    // Flags are read from the image at each entry, so setting D-Alert on code A (index 0) hides
    // its Extend IDs.
    EXPECT_FALSE(d.model.applyEntry("A.chkExtendID0", "1", prompter, &why));
    EXPECT_NE(why.find("hidden"), std::string::npos);
    EXPECT_EQ(d.image.extendId(0, 0), 0);

    // Switching codes and finishing run the last-field validation.
    EXPECT_TRUE(d.model.applyEntry("B.edtSetRepeat", "7", prompter));
    // The emptied repeat is left for finish, which validates it as 0 for code B (index 1) and
    // closes.
    d.model.setText("edtSetRepeat", "");
    d.model.finish(prompter);
    EXPECT_EQ(d.image.setRepeat(1), 0);
    EXPECT_FALSE(d.model.isOpen());

    for (auto [name, is] :
         {std::pair{"A.edtSetTime", true}, std::pair{"f.chkExtendIDF", true},
          std::pair{"C.cboSetVoiceSegment", true}, std::pair{"G.edtSetTime", false},
          std::pair{"A.lblSetHelp", false}, std::pair{"edtSetTime", false},
          std::pair{"edtCodeA", false}, std::pair{"A.", false}})
        EXPECT_EQ(SetEditorModel::isEntryName(name), is) << name;
    const auto names = SetEditorModel::entryControlNames();
    // Four edits, the voice list, then 16 checkboxes and 16 function lists.
    EXPECT_EQ(names.size(), 4u + 1u + 32u);
    EXPECT_EQ(names.front(), "edtSetTime");
    EXPECT_EQ(names.back(), "cboExtendIDfunctionF");
}

} // namespace
