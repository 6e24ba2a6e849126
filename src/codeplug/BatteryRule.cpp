/*
 * Turns a typed battery threshold into hundredths of a volt, repairs a value that cannot be used,
 * and stores it in the image. applyBatteryRule refuses non-numeric text outright. It resets empty
 * text, text with several points and out-of-range values to 1.25 with a box. Otherwise it writes
 * the threshold code and, for indexes 8..11, the alternative voltage byte. batteryDisplayText
 * gives the text an edit shows for the stored bytes. completeImage chains the two: it reads every
 * text back from the image and runs the rule again on the last four, showing their boxes as it
 * goes.
 */
#include "BatteryRule.h"

#include "Encodings.h"

#include <algorithm>
#include <cctype>

namespace tarnholm {

namespace {

const char* const kResetText = "1.25";
const char* const kBadTextMessage =
    "*** Invalid value ***\nValue was out of range!\nIt will be reset to 1.25";
// The out-of-range wording differs from the one above ("willbe"); both are the pager tool's own.
const char* const kOutOfRangeMessage =
    "*** Invalid value ***\nValue was out of range!\nIt willbe reset to 1.25";

// Plain decimal accumulation with no range test; every caller passes at most six digits, so the
// result stays below 1000000.
int digitsValue(const std::string& s) {
    int v = 0;
    for (char c : s)
        v = v * 10 + (c - '0');
    return v;
}

// Parses by the position of the point; returns hundredths and may extend the text as the editor
// shows it ("1" -> "1.00", "1." -> "1.00", "1.5" -> "1.50").
int parseHundredths(std::string& text) {
    const auto point = text.find('.');
    if (point == std::string::npos) {
        // With no point the text is whole volts, capped at 99999 before scaling; for example "12"
        // gives 1200. Only a single digit has ".00" appended, so "12" keeps its text.
        const int v =
            std::min(digitsValue(text.substr(0, std::min<std::size_t>(text.size(), 6))), 99999) *
            100;
        if (text.size() == 1)
            text += ".00";
        return v;
    }
    const std::string before = text.substr(0, point);
    std::string after = text.substr(point + 1);
    // The point's index is the number of integer digits. Digits past two decimals, or past one
    // when there are two integer digits, are dropped: ".257" gives 25, "12.34" gives 1230 and
    // "123.4" gives 12300.
    switch (point) {
    case 0:
        // A lone point reads as zero and then fails the range test.
        if (after.empty())
            return 0;
        if (after.size() == 1)
            return digitsValue(after) * 10;
        return digitsValue(after.substr(0, 2));
    case 1:
        if (after.empty()) {
            text += "00";
            return digitsValue(before) * 100;
        }
        if (after.size() == 1) {
            text += "0";
            return digitsValue(before + after) * 10;
        }
        return digitsValue(before + after.substr(0, 2));
    case 2:
        if (after.empty())
            return digitsValue(before) * 100;
        return digitsValue(before + after.substr(0, 1)) * 10;
    default:
        return digitsValue(before.substr(0, 3)) * 100;
    }
}

} // namespace

std::string batteryDisplayText(const CodeplugImage& image, int index) {
    if (index >= kFirstAltBattery) {
        // An alternative byte of zero counts as unset, and the threshold code is shown instead.
        const u8 alt = image.altVoltage(index - kFirstAltBattery);
        if (alt != 0)
            return altVoltageText(alt);
    }
    return batteryText(image.battery(index));
}

RuleOutcome applyBatteryRule(const std::string& entered, int index, CodeplugImage& image) {
    RuleOutcome out;
    std::string text = entered;
    // Only digits and points pass; a sign, space or comma makes the text not a number.
    const bool notANumber = std::any_of(text.begin(), text.end(), [](char c) {
        return !std::isdigit(static_cast<unsigned char>(c)) && c != '.';
    });
    if (notANumber) {
        // Only a pasted text gets here; it is refused with the standard error box and the image
        // keeps its value.
        out.text = entered;
        out.boxes.push_back(MessageBox::captioned(
            kAppTitle, "'" + entered + "' is not a valid floating point value", BoxIcon::Error));
        out.focusBack = true;
        return out;
    }
    // Empty text or more than one point cannot be parsed. The text is reset to "1.25" before
    // parsing, which then lands in range, so this path shows a single box.
    if (text.empty() || std::count(text.begin(), text.end(), '.') >= 2) {
        out.boxes.push_back(MessageBox::plain(kBadTextMessage));
        text = kResetText;
    }
    int v = parseHundredths(text);
    // The valid range is 1.00..1.50 V. Example: "1.6" is extended to "1.60" and gives 160, which
    // is replaced by 125 and "1.25" with the out-of-range box.
    if (v < 100 || v > 150) {
        out.boxes.push_back(MessageBox::plain(kOutOfRangeMessage));
        v = 125;
        text = kResetText;
    }
    // The image is written on every path past the refusal, even when the value is unchanged, so
    // imageChanged is set on each of them.
    image.setByte(off::Battery + index, batteryCodeFromCentivolts(v));
    // Indexes 8..11 keep the same voltage in two encodings, and both are rewritten from the one
    // value.
    if (index >= kFirstAltBattery)
        image.setByte(off::AltVoltage + index - kFirstAltBattery, altVoltageFromCentivolts(v));
    out.text = text;
    out.focusBack = !out.boxes.empty();
    out.imageChanged = true;
    return out;
}

std::array<std::string, kBatteryCount> completeImage(CodeplugImage& image, bool useType2Table,
                                                     Prompter& prompter) {
    // Decoder constants go in first, so the battery texts are read from an image that already has
    // them.
    applyDecoderConstants(image, useType2Table);
    std::array<std::string, kBatteryCount> texts;
    // All twelve texts are read before any rule runs. Each rule run writes only its own threshold
    // and alternative bytes, so the texts still to be processed stay current.
    for (int i = 0; i < kBatteryCount; ++i)
        texts[std::size_t(i)] = batteryDisplayText(image, i);
    for (int i = kFirstAltBattery; i < kBatteryCount; ++i) {
        const RuleOutcome r = applyBatteryRule(texts[std::size_t(i)], i, image);
        // Boxes are shown per index, in order 8 to 11, as each rule run finishes.
        r.show(prompter);
        texts[std::size_t(i)] = r.text;
    }
    return texts;
}

} // namespace tarnholm
