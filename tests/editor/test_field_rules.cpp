/*
 * Tests the editor's field rules, which take the text a control holds and the image. Each rule
 * stores a value, repairs an out-of-range entry to a limit, or rejects text that is not a number.
 * A rule returns the text to show, any message boxes, and the flags focusBack, rejected and
 * stopsCommand. Further tests cover key filters, frequency text parsing, out-of-range timer units
 * by patch version and firmware, band hints, and the alert time label.
 */
#include "codeplug/Capcodes.h"
#include "codeplug/DefaultCodeplug.h"
#include "codeplug/Encodings.h"
#include "codeplug/FieldRules.h"

#include <gtest/gtest.h>

using namespace tarnholm;

namespace {

// The expected texts are compared character for character, so spacing, line breaks and spelling
// must match what the rules produce.
const char* const kTimeMsg =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.";
const char* const kRepeatMsg =
    "*** Invalid Repeat count ***\n\nRepeat count is out of range!\nVaild range is 0 to 99.";
const char* const kTimerMsg =
    "         *** Invalid Out of Range Timer ***\nOut of Range Timer  is out of range!\n"
    "       The vaild range is 10 to 600.";
const char* const kLedOnMsg =
    "         *** Invalid Standby Power LED ON ***\nStandby Power LED ON  is out of range!\n"
    "       The vaild range is 1 to 30.";
const char* const kLedOffMsg =
    "         *** Invalid Standby Power LED OFF ***\nStandby Power LED OFF  is out of range!\n"
    "       The vaild range is 1 to 100.";
const char* const kBeepMsg = "         *** Invalid BEEP Frequency ***\nBEEP Frequency  is out of "
                             "range!\n       The vaild range is 1000 to 4000.";

// Checks that every box carries the application title as its caption and returns the box texts in
// order.
std::vector<std::string> texts(const RuleOutcome& r) {
    std::vector<std::string> out;
    for (const auto& b : r.boxes) {
        EXPECT_EQ(b.caption, kAppTitle) << b.text;
        out.push_back(b.text);
    }
    return out;
}

using Rule = FieldOutcome (*)(const std::string&, CodeplugImage&);

struct RangeCase {
    const char* entered;
    const char* shown;
    bool message;
};

// Frequency fixture: the default image moved to a VHF or UHF sub-band with the FS8107 preset.
FrequencyContext bandContext(CodeplugImage& image, int bandClass, int subBand) {
    image.setByte(off::Band, static_cast<u8>((subBand << 3) | (bandClass << 1)));
    applyPllPreset(image, 0, bandClass, subBand);
    FrequencyContext ctx;
    ctx.bandClass = bandClass;
    ctx.subBand = subBand;
    decodeSynthConfig(image, bandClass, ctx.synth);
    const BandRange range = bandRange(bandClass, subBand);
    storeEncoding(image, encodeFrequency(range.reset, ctx.synth.pllType, bandClass, subBand == 6,
                                         ctx.synth.refHz, ctx.synth.ifHz));
    ctx.lastAccepted = frequencyText(range.reset);
    return ctx;
}

} // namespace

// Time is stored as the entry minus one: "42" shows 42 and stores 41. Entries of 0 or empty show 1
// and store 0, and 100 shows 99; each of these comes with a message and focus back.
TEST(FieldRules, TimeAndRepeatRepairToTheirLimits) {
    struct Case {
        const char* entered;
        const char* shown;
        u8 stored;
        bool message;
    };
    const Case times[] = {{"0", "1", 0, true},     {"", "1", 0, true},
                          {"1", "1", 0, false},    {"42", "42", 41, false},
                          {"99", "99", 98, false}, {"100", "99", 98, true}};
    for (const Case& c : times) {
        SCOPED_TRACE(c.entered);
        CodeplugImage image;
        const FieldOutcome r = timeRule(c.entered, image, 300);
        EXPECT_EQ(r.text, c.shown);
        EXPECT_EQ(image.byte(300), c.stored);
        EXPECT_EQ(texts(r),
                  c.message ? std::vector<std::string>{kTimeMsg} : std::vector<std::string>{});
        EXPECT_EQ(r.focusBack, c.message);
        EXPECT_FALSE(r.stopsCommand); // a repair never stops a command
    }
    const Case repeats[] = {{"", "0", 0, false},
                            {"0", "0", 0, false},
                            {"99", "99", 99, false},
                            {"100", "99", 99, true}};
    // Byte 421 starts at 0x33 to prove the rule overwrites it. An empty repeat means 0 with no
    // message, and the repeat count is stored as entered.
    for (const Case& c : repeats) {
        SCOPED_TRACE(c.entered);
        CodeplugImage image;
        image.setByte(421, 0x33);
        const FieldOutcome r = repeatRule(c.entered, image, 421);
        EXPECT_EQ(r.text, c.shown);
        EXPECT_EQ(image.byte(421), c.stored);
        EXPECT_EQ(texts(r),
                  c.message ? std::vector<std::string>{kRepeatMsg} : std::vector<std::string>{});
    }
}

// Text that is not an integer is rejected before anything is stored. It stops the pending command
// and shows the one conversion error box. The capcode commit follows the same rule.
TEST(FieldRules, PastedTextThatIsNoNumberLeavesTheImageAlone) {
    // The conversion error is shown in the standard error box: application title, error icon.
    const MessageBox error =
        MessageBox::captioned(kAppTitle, "'1x' is not a valid integer value", BoxIcon::Error);
    const std::pair<const char*, Rule> rules[] = {
        {"time", [](const std::string& t, CodeplugImage& i) { return timeRule(t, i, 300); }},
        {"repeat", [](const std::string& t, CodeplugImage& i) { return repeatRule(t, i, 300); }},
        {"timer", oorTimerRule},
        {"led on", ledOnRule},
        {"led off", ledOffRule},
        {"beep", beepRule},
    };
    for (const auto& [name, rule] : rules) {
        SCOPED_TRACE(name);
        CodeplugImage image = defaultCodeplug();
        const CodeplugImage before = image;
        const FieldOutcome r = rule("1x", image);
        EXPECT_EQ(image, before);
        EXPECT_TRUE(r.rejected);
        EXPECT_TRUE(r.stopsCommand);
        EXPECT_EQ(r.boxes, std::vector<MessageBox>{error});
    }
    CodeplugImage image = defaultCodeplug();
    const CodeplugImage before = image;
    CapcodeEdits edits;
    edits.enabled[0] = true;
    edits.texts[0] = "1x";
    const CapcodeOutcome r = commitCapcode(0, edits, image);
    EXPECT_EQ(image, before);
    EXPECT_TRUE(r.stopsCommand);
    EXPECT_EQ(r.boxes, std::vector<MessageBox>{error});
}

// Exactly eight characters of 0 and 1 are stored as one byte, first character in the top bit:
// "10110011" is 0xB3. Anything else shows and stores 01010101 (0x55), with the box, focus back and
// the command stopped.
TEST(FieldRules, CadenceNeedsEightBinaryDigits) {
    const MessageBox error = MessageBox::captioned(
        "Wrong cadence pattern",
        "Cadence must be a 8 digits binary NO.\nIt will be reset to 01010101", BoxIcon::Error);
    struct Case {
        const char* entered;
        const char* shown;
        u8 stored;
        bool rejected;
    };
    const Case cases[] = {
        {"10110011", "10110011", 0xB3, false}, {"00000000", "00000000", 0x00, false},
        {"1010", "01010101", 0x55, true},      {"", "01010101", 0x55, true},
        {"1111111", "01010101", 0x55, true},   {"12121212", "01010101", 0x55, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        CodeplugImage image;
        const FieldOutcome r = cadenceRule(c.entered, image, 258);
        EXPECT_EQ(r.text, c.shown);
        EXPECT_EQ(image.byte(258), c.stored);
        EXPECT_EQ(r.rejected, c.rejected);
        EXPECT_EQ(r.stopsCommand, c.rejected);
        EXPECT_EQ(r.focusBack, c.rejected);
        if (c.rejected)
            EXPECT_EQ(r.boxes, std::vector<MessageBox>{error});
        else
            EXPECT_TRUE(r.boxes.empty());
    }
}

// The timer keeps bit 7 of byte 422 and stores the whole five-second units below it, rounded down.
// For example, "123" gives 24 units and shows 120, and "14" gives 2 units and shows 10 with no
// message. "9" or empty is repaired to 10 with the message. The rule also sets the five-second
// flag.
TEST(FieldRules, OutOfRangeTimerCountsFiveSecondUnits) {
    struct Case {
        const char* entered;
        const char* shown;
        u8 stored;
        bool message;
    };
    const Case cases[] = {{"123", "120", 24, false},  {"9", "10", 2, true},
                          {"", "10", 2, true},        {"10", "10", 2, false},
                          {"600", "600", 120, false}, {"601", "600", 120, true},
                          {"14", "10", 2, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        CodeplugImage image;
        image.setByte(422, 0x80); // indicator on: bit 7 must survive
        const FieldOutcome r = oorTimerRule(c.entered, image);
        EXPECT_EQ(r.text, c.shown);
        EXPECT_EQ(image.byte(422), 0x80 | c.stored);
        EXPECT_TRUE(image.oorTimerFiveSecond());
        EXPECT_EQ(texts(r),
                  c.message ? std::vector<std::string>{kTimerMsg} : std::vector<std::string>{});
    }
}

// The same stored 24 reads as 24 or as 120 seconds. It reads 120 for versions 3 and 5, when the
// third argument is true, or when the image's five-second flag is set.
TEST(FieldRules, OutOfRangeTimerDisplayUnit) {
    CodeplugImage image;
    image.setOorTimer(24);
    EXPECT_EQ(oorTimerSeconds(image, 0, false), 24);
    EXPECT_EQ(oorTimerSeconds(image, 4, false), 24);
    EXPECT_EQ(oorTimerSeconds(image, 3, false), 120);
    EXPECT_EQ(oorTimerSeconds(image, 5, false), 120);
    EXPECT_EQ(oorTimerSeconds(image, 0, true), 120);
    image.setOorTimerFiveSecond(true);
    EXPECT_EQ(oorTimerSeconds(image, 0, false), 120);
}

// For firmware 10203, five-second units become whole seconds, capped at 120 with fwMsg, and the
// flag is cleared: 60 units is 300 s, which becomes 120. For 10204 the 10 to 600 rule applies in
// five-second units. For 10205, 90 whole seconds become 18 units. The indicator bit always
// survives.
TEST(FieldRules, OutOfRangeTimerBeforeProgrammingByFirmware) {
    const char* const fwMsg = "This Out of Range Timer of FW version only supports 10-120 seconds, "
                              "please contact service center for further information.";
    struct Case {
        int firmware;
        int stored;      // byte 422 bits 6-0 before
        bool fiveSecond; // OorTimerFiveSecond before
        const char* shown;
        int storedAfter;
        bool fiveSecondAfter;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {10203, 60, true, "120", 120, false, {fwMsg}}, // 300 s on old firmware
        {10203, 20, true, "100", 100, false, {}},      // 100 s fits in whole seconds
        {10203, 90, false, "90", 90, false, {}},       // already whole seconds
        {10204, 60, true, "300", 60, true, {}},        // the 10..600 rule again
        {10204, 1, false, "10", 2, true, {kTimerMsg}}, // 1 s -> 10 s
        {10205, 90, false, "90", 18, true, {}},        // seconds become five-second units
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.firmware << " " << c.stored);
        CodeplugImage image;
        image.setByte(422, static_cast<u8>(0x80 | c.stored));
        image.setOorTimerFiveSecond(c.fiveSecond);
        const OorTimerCheck r = oorTimerForFirmware(image, c.firmware, 0, false);
        EXPECT_EQ(r.text, c.shown);
        EXPECT_EQ(image.oorTimer(), c.storedAfter);
        EXPECT_TRUE(image.oorIndicator());
        EXPECT_EQ(image.oorTimerFiveSecond(), c.fiveSecondAfter);
        EXPECT_EQ(texts(r), c.messages);
    }
}

// The yes/no question comes only when bit 2 of the scale flags is set and the firmware is 10202;
// 10203 gets none.
TEST(FieldRules, LedFlashStayOnQuestionOnlyForOldFirmware) {
    CodeplugImage image;
    EXPECT_FALSE(ledFlashStayOnQuestion(image, 10202));
    image.setBit(off::ScaleFlags, 2, true);
    const auto q = ledFlashStayOnQuestion(image, 10202);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->caption, "Warning");
    EXPECT_EQ(q->text, "This pager has not \"LED Flash stay on\" function. Does it continue "
                       "programming?");
    EXPECT_EQ(q->buttons, BoxButtons::YesNo);
    EXPECT_FALSE(ledFlashStayOnQuestion(image, 10203));
}

// The beep rule shows 3968, not 4000, for an entry of 4000 and gives no message; 5000 also ends at
// 3968, with the message.
TEST(FieldRules, StandbyLedAndBeep) {
    struct Case {
        Rule rule;
        const char* entered;
        const char* shown;
        const char* message; // nullptr: none
    };
    const Case cases[] = {
        {ledOnRule, "5", "5", nullptr},       {ledOnRule, "0", "1", kLedOnMsg},
        {ledOnRule, "31", "30", kLedOnMsg},   {ledOffRule, "100", "100", nullptr},
        {ledOffRule, "", "1", kLedOffMsg},    {ledOffRule, "101", "100", kLedOffMsg},
        {beepRule, "1000", "1000", nullptr},  {beepRule, "4000", "3968", nullptr},
        {beepRule, "999", "1000", kBeepMsg},  {beepRule, "", "1000", kBeepMsg},
        {beepRule, "5000", "3968", kBeepMsg},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        CodeplugImage image;
        image.setNewScale(true);
        const FieldOutcome r = c.rule(c.entered, image);
        EXPECT_EQ(r.text, c.shown);
        EXPECT_EQ(texts(r),
                  c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    }
    // With the new scale, 5 stores 0x0040 (64) and 35 stores 0x01C0 (448), both 12.8 times the
    // entry. 35 is only valid as an off-time. With the old scale, 5 stores 0x07FE.
    CodeplugImage image;
    image.setNewScale(true);
    ledOnRule("5", image);
    ledOffRule("35", image);
    EXPECT_EQ(image.standbyLedOn(), 0x0040);
    EXPECT_EQ(image.standbyLedOff(), 0x01C0);
    image.setNewScale(false);
    ledOnRule("5", image);
    EXPECT_EQ(image.standbyLedOn(), 0x07FE);
    beepRule("4000", image);
    EXPECT_EQ(image.beepDivider(), beepDividerFromHertz(4000));
}

// The serial number is upper-cased and then checked character by character. The first failing
// position is reported with the common prefix, the command is stopped and the image is left alone.
// An all-zero number is accepted. On success the upper-cased text is both shown and stored.
TEST(FieldRules, SerialNumber) {
    const std::string p = "*** Serial Number ***\n";
    struct Case {
        const char* entered;
        const char* message; // nullptr: accepted
    };
    const Case cases[] = {
        {"QKAPABC123", nullptr},
        {"qkapabc123", nullptr}, // upper-cased first
        {"0000000000", nullptr},
        {"QKAPABC12", "Length error! Please input again"},
        {"", "Length error! Please input again"},
        {"QXAPABC123", "Not QK! Please input again"},
        {"QK1PABC123", "Input customer is not correct ! Please input again"},
        {"QKAXABC123", "Not Pocsag! Please input again"},
        {"QKAP1BC123", "Year is not! Please input again"},
        {"QKAPAIC123", "Month is not! Please input again"},
        {"QKAPAOC123", "Month is not! Please input again"},
        {"QKAPAB1123", "Letter is not! Please input again"},
        {"QKAPABC12X", "Number is not! Please input again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        CodeplugImage image = defaultCodeplug();
        const CodeplugImage before = image;
        const FieldOutcome r = serialNumberRule(c.entered, image);
        if (c.message) {
            EXPECT_EQ(texts(r), std::vector<std::string>{p + c.message});
            EXPECT_TRUE(r.stopsCommand);
            EXPECT_EQ(image, before);
        } else {
            EXPECT_TRUE(r.boxes.empty());
            EXPECT_FALSE(r.stopsCommand);
            std::string upper = c.entered;
            for (char& ch : upper)
                ch = char(std::toupper(ch));
            EXPECT_EQ(r.text, upper);
            EXPECT_EQ(image.serialNumber(), upper);
        }
    }
}

TEST(FieldRules, KeyFilters) {
    struct Case {
        KeyFilter filter;
        const char* accepted;
        const char* refused;
    };
    // Backspace is accepted by every filter but None, and carriage return by none. Step allows
    // only 0 to 8, and DisplayEntry allows digits, minus and space.
    const Case cases[] = {
        {KeyFilter::Digits, "0123456789\b", "a.- A\r"},
        {KeyFilter::Decimal, "0123456789.\b", "a,- \r"},
        {KeyFilter::Bit, "01\b", "29a. "},
        {KeyFilter::Step, "012345678\b", "9a. "},
        {KeyFilter::Serial, "09AZaz\b", " -.\r"},
        {KeyFilter::Password, "09AZaz \b", "-.\r"},
        {KeyFilter::DisplayEntry, "09- \b", "aZ.\r"},
        {KeyFilter::None, "", "0a\b"},
    };
    for (const Case& c : cases) {
        for (const char* k = c.accepted; *k; ++k)
            EXPECT_TRUE(acceptsKey(c.filter, *k)) << int(c.filter) << " '" << *k << "'";
        for (const char* k = c.refused; *k; ++k)
            EXPECT_FALSE(acceptsKey(c.filter, *k)) << int(c.filter) << " '" << *k << "'";
    }
}

TEST(FieldRules, FrequencyTextConversion) {
    struct Case {
        const char* text;
        long long hz;
    };
    // Text is MHz. More than four decimals drop the fraction: "148.51256" gives 148 MHz. An
    // integer part of 1000 or more becomes 1000 while the fraction is kept, so "12345.1" gives
    // 1000.1 MHz. Empty and "." give 0.
    const Case cases[] = {
        {"148", 148000000},
        {"148.5125", 148512500},
        {"148.5", 148500000},
        {"148.51256", 148000000},
        {"1485125", 1000000000},
        {".5", 500000},
        {".", 0},
        {"148.", 148000000},
        {"12345.1", 1000100000},
        {"1500.0", 1000000000},
        {"", 0},
        // Leading zeros count for nothing; 1000 MHz stands for a value of 1000 or more.
        {"00148.5", 148500000},
        {"0148", 148000000},
        {"00000148", 148000000},
        {"0999.9999", 999999900},
        {"1000", 1000000000},
        {"99999999", 1000000000},
        {"000.5", 500000},
    };
    for (const Case& c : cases) {
        long long hz = -1;
        EXPECT_TRUE(parseFrequencyText(c.text, hz)) << c.text;
        EXPECT_EQ(hz, c.hz) << c.text;
    }
    // A second dot or a comma fails the parse.
    long long hz = 0;
    EXPECT_FALSE(parseFrequencyText("148.51.2", hz));
    EXPECT_FALSE(parseFrequencyText("148,5", hz));
}

// An entry the pager cannot tune, or text that is not a number, shows an error naming the entry.
// Nothing is stored, and the last accepted text is shown. An entry outside the sub-band's range is
// reset to that sub-band's reset frequency, which is stored and reported. "1485125" parses to 1000
// MHz and is reset. No case stops the command.
TEST(FieldRules, FrequencyRule) {
    const std::string reset =
        "*** Invalid Frequency ***\nFrequency was out of range!\nIt will be reset to ";
    struct Case {
        int bandClass, subBand;
        const char* entered;
        const char* shown;
        std::vector<std::string> messages;
        bool stored; // the words changed
        bool focusBack;
    };
    const Case cases[] = {
        {1,
         1,
         "148.5120",
         "148.5125",
         {"                            ** ERROR **\n(148.5120) Frequency is not support by this "
          "pager."},
         false,
         true},
        {1, 1, "1485125", "148.5125", {reset + "148.5125"}, true, true},
        {1, 1, "152.9875", "152.9875", {}, true, false},
        {1, 1, "153", "148.5125", {reset + "148.5125"}, true, true},
        {1,
         1,
         "148.51.25",
         "148.5125",
         {"                    ** ERROR **\n(148.51.25) is not a valid floating point value."},
         false,
         true},
        {2, 5, "", "465.5125", {reset + "465.5125"}, true, true},
        {2, 5, "470", "470.0000", {}, true, false},
        {2, 4, "460", "455.5125", {reset + "455.5125"}, true, true},
        {1, 6, "140", "140.0000", {}, true, false},
        {0, 0, "933", "930.5125", {reset + "930.5125"}, true, true},
        {0, 0, "", "930.5125", {reset + "930.5125"}, true, true},
        {0, 0, "929", "929.0000", {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bandClass << "/" << c.subBand << " " << c.entered);
        CodeplugImage image = defaultCodeplug();
        FrequencyContext ctx;
        // Band class 0 keeps the default image, normalizes its synth, and starts from 930.5125.
        if (c.bandClass == 0) {
            ctx.bandClass = 0;
            normalizeSynth(image, 0, 0, ctx.synth);
            ctx.lastAccepted = "930.5125";
        } else {
            ctx = bandContext(image, c.bandClass, c.subBand);
        }
        // Start from words that differ from every case's result.
        const CodeplugImage before = image;
        const FieldOutcome r = frequencyRule(c.entered, image, ctx);
        EXPECT_EQ(r.text, c.shown);
        EXPECT_EQ(texts(r), c.messages);
        EXPECT_EQ(r.focusBack, c.focusBack);
        EXPECT_FALSE(r.stopsCommand);
        // A stored result must also become lastAccepted and must decode from the image to the same
        // text.
        if (c.stored) {
            EXPECT_EQ(ctx.lastAccepted, c.shown);
            EXPECT_EQ(frequencyText(decodeFrequency(image, ctx.synth, c.bandClass, c.subBand)),
                      c.shown);
        } else {
            EXPECT_EQ(image, before);
            EXPECT_TRUE(r.rejected);
        }
    }
}

TEST(FieldRules, FrequencyHintsByBand) {
    const std::string p = "Enter the Frequency of the pager receiver (Numeric - ";
    struct Case {
        int bandClass, subBand;
        std::string hint;
    };
    // Sub-bands 6 and 7 share one range, and band and sub-band pairs with no range give an empty
    // hint.
    const Case cases[] = {
        {0, 0, p + "929.0000 ~ 932.0000)"},
        {1, 1, p + "143.0000 ~ 152.9999)"},
        {1, 2, p + "153.0000 ~ 162.9999)"},
        {1, 3, p + "163.0000 ~ 174.0000)"},
        {1, 6, p + "137.0000 ~ 142.9999)"},
        {1, 7, p + "137.0000 ~ 142.9999)"},
        {2, 4, p + "450.0000 ~ 459.9999)"},
        {2, 5, p + "460.0000 ~ 470.0000)"},
        {1, 0, ""},
        {2, 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frequencyHint(c.bandClass, c.subBand), c.hint) << c.bandClass << "/" << c.subBand;
}

TEST(FieldRules, AlertTimeLabelLinesUp) {
    // The cases fit a time of the three arguments' product divided by 200: 10 × 3 × 8 = 240 gives
    // 1.20. There are four leading spaces before one-digit seconds, two before two digits and none
    // before three.
    EXPECT_EQ(alertTimeText(10, 3, 8), "    1.20 Sec.");
    EXPECT_EQ(alertTimeText(50, 5, 8), "  10.00 Sec.");
    EXPECT_EQ(alertTimeText(99, 99, 8), "392.04 Sec.");
    EXPECT_EQ(alertTimeText(0, 5, 8), "    0.00 Sec.");
    EXPECT_EQ(alertTimeText(99, 99, 16), "784.08 Sec.");
}

// The range rows: a value below the range becomes resetLow, one above resetHigh, each with the
// row's message; a value inside passes without a box.
TEST(FieldRules, RangeRowsRepairToTheirResets) {
    // Both range ends pass with no box. high + 1 and 99999999 become resetHigh with one box and
    // focus back.
    const RangeRule* const rows[] = {&kTimeRange,  &kRepeatRange, &kOorTimerRange,
                                     &kLedOnRange, &kLedOffRange, &kBeepRange};
    for (const RangeRule* row : rows) {
        SCOPED_TRACE(row->message);
        struct Case {
            long long entered, value;
            bool box;
        };
        const Case cases[] = {{row->low, row->low, false},
                              {row->high, row->high, false},
                              {row->high + 1, row->resetHigh, true},
                              {99999999, row->resetHigh, true}};
        for (const Case& c : cases) {
            FieldOutcome out;
            long long v = -1;
            ASSERT_TRUE(rangedEntry(std::to_string(c.entered), *row, v, out));
            EXPECT_EQ(v, c.value) << c.entered;
            EXPECT_EQ(out.boxes.size(), c.box ? 1u : 0u) << c.entered;
            EXPECT_EQ(out.focusBack, c.box);
        }
        // The below-range case runs only for rows whose low is above 0. Its box is the plain
        // message with no caption.
        if (row->low > 0) {
            FieldOutcome out;
            long long v = -1;
            ASSERT_TRUE(rangedEntry(std::to_string(row->low - 1), *row, v, out));
            EXPECT_EQ(v, row->resetLow);
            ASSERT_EQ(out.boxes.size(), 1u);
            EXPECT_EQ(out.boxes[0], MessageBox::plain(row->message));
        }
        FieldOutcome out;
        long long v = 0;
        // A decimal entry makes rangedEntry return false, rejected and with the command stopped.
        EXPECT_FALSE(rangedEntry("1.5", *row, v, out));
        EXPECT_TRUE(out.rejected);
        EXPECT_TRUE(out.stopsCommand);
    }
}
