/*
 * Checks the battery rule: entered text becomes a code at byte 431 plus the row index and is shown
 * back with two decimals. Bad or out-of-range text resets to 1.25 with a box. Row 8 also keeps an
 * alternative voltage at 488 and row 10 at 490, and completeImage rebuilds either value from the
 * other.
 */
#include "codeplug/BatteryRule.h"
#include "codeplug/DefaultCodeplug.h"

#include <gtest/gtest.h>

using namespace tarnholm;

namespace {
// Text with no usable number ("" and "1..2") gets kFirst, while parsed values out of range and a
// bare point get kSecond; both reset the code to 105.
const char* const kFirst =
    "*** Invalid value ***\nValue was out of range!\nIt will be reset to 1.25";
const char* const kSecond =
    "*** Invalid value ***\nValue was out of range!\nIt willbe reset to 1.25";
} // namespace

TEST(BatteryRule, ParsesByPointPositionAndRepairs) {
    struct Case {
        const char* entered;
        const char* shown;
        u8 code;
        std::vector<const char*> messages;
    };
    const Case cases[] = {
        {"1.5", "1.50", 127, {}},        {"1.50", "1.50", 127, {}},
        {"1", "1.00", 84, {}},           {"1.", "1.00", 84, {}},
        {"1.2", "1.20", 101, {}},        {"1.51", "1.25", 105, {kSecond}},
        {".", "1.25", 105, {kSecond}},   {"", "1.25", 105, {kFirst}},
        {"1..2", "1.25", 105, {kFirst}}, {"99.", "1.25", 105, {kSecond}},
        {".99", "1.25", 105, {kSecond}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        CodeplugImage image;
        // "1.5" and "1.50" both store code 127 and show "1.50", so the shown text is the input
        // normalised, not the code decoded (127 decodes as 1.51).
        const RuleOutcome r = applyBatteryRule(c.entered, 0, image);
        EXPECT_EQ(r.text, c.shown);
        EXPECT_EQ(image.byte(431), c.code);
        ASSERT_EQ(r.boxes.size(), c.messages.size());
        for (std::size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(r.boxes[i].text, c.messages[i]);
            EXPECT_EQ(r.boxes[i].caption, kAppTitle);
        }
        EXPECT_EQ(image.byte(488), 0); // only the last four keep an alternative voltage
    }
}

TEST(BatteryRule, LastFourAlsoStoreAlternativeVoltage) {
    CodeplugImage image;
    // Row 8 stores code 0x79 at 439 (431 + 8) and alternative voltage 94 (0x5E) at 488.
    applyBatteryRule("1.44", 8, image);
    EXPECT_EQ(image.byte(439), 0x79);
    EXPECT_EQ(image.byte(488), 94);
    EXPECT_EQ(batteryDisplayText(image, 8), "1.44");
}

TEST(BatteryRule, PastedTextLeavesImageAlone) {
    CodeplugImage image = defaultCodeplug();
    const CodeplugImage before = image;
    // A comma is not read as a decimal point: one error box, and no byte changes.
    const RuleOutcome r = applyBatteryRule("1,3", 2, image);
    EXPECT_EQ(image, before);
    EXPECT_EQ(r.boxes,
              std::vector<MessageBox>{MessageBox::captioned(
                  kAppTitle, "'1,3' is not a valid floating point value", BoxIcon::Error)});
}

TEST(CompleteImage, RewritesTheLastFourFromTheirTexts) {
    CodeplugImage image = defaultCodeplug();
    image.setByte(439, 0x00); // stale threshold, alternative voltage 1.44 wins
    image.setByte(441, 0x66); // shows 1.21
    image.setByte(490, 0x00); // no alternative voltage for recovery
    RecordingPrompter prompter;
    // These repairs raise no box; the decoder bytes checked below match the baud 2, class 0,
    // non-type-2 row of DecoderConstantsByBaudAndClass.
    const auto texts = completeImage(image, false, prompter);
    EXPECT_TRUE(prompter.boxes.empty());
    EXPECT_EQ(texts[8], "1.44");
    EXPECT_EQ(image.byte(439), 0x79);
    EXPECT_EQ(texts[10], "1.21");
    EXPECT_EQ(image.byte(490), 71);
    EXPECT_EQ(image.byte(36) & 0xC0, 0x40); // decoder constants for 1200 baud, 900 MHz
    EXPECT_EQ(image.byte(42) & 0xFC, 0x48);
}
