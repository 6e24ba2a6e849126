/*
 * Validates the entries the editor takes for codeplug fields and writes their stored form into the
 * image. Each rule parses the text, shows a message and substitutes a bound or reset value when
 * the entry is out of range, and returns a FieldOutcome telling the caller which boxes to show,
 * what text to put back in the field, whether focus returns, whether a running command stops, and
 * whether the entry was rejected or the image changed. Numeric rules share parseNumber and
 * rangedEntry, and conversions come from Encodings. The out-of-range timer and standby LED rules
 * read flag bits in the image, so those bits decide the units a stored value is in.
 */
#include "FieldRules.h"

#include "Encodings.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace tarnholm {

const char* const kCadenceCaption = "Wrong cadence pattern";
const char* const kOorTimerFirmwareMessage =
    "This Out of Range Timer of FW version only supports 10-120 seconds, please contact service "
    "center for further information.";

namespace {

const char* const kTimeMessage =
    "*** Invalid Time ***\n\nTime is out of range!\nVaild range is 1 to 99.";
const char* const kRepeatMessage =
    "*** Invalid Repeat count ***\n\nRepeat count is out of range!\nVaild range is 0 to 99.";
const char* const kCadenceMessage =
    "Cadence must be a 8 digits binary NO.\nIt will be reset to 01010101";
const char* const kCadenceReset = "01010101";
const char* const kOorTimerMessage =
    "         *** Invalid Out of Range Timer ***\nOut of Range Timer  is out of range!\n"
    "       The vaild range is 10 to 600.";
const char* const kLedOnMessage =
    "         *** Invalid Standby Power LED ON ***\nStandby Power LED ON  is out of range!\n"
    "       The vaild range is 1 to 30.";
const char* const kLedOffMessage =
    "         *** Invalid Standby Power LED OFF ***\nStandby Power LED OFF  is out of range!\n"
    "       The vaild range is 1 to 100.";
const char* const kBeepMessage =
    "         *** Invalid BEEP Frequency ***\nBEEP Frequency  is out of range!\n"
    "       The vaild range is 1000 to 4000.";
const char* const kFrequencyResetPrefix =
    "*** Invalid Frequency ***\nFrequency was out of range!\nIt will be reset to ";

// Keeps the entered text on screen and leaves the image untouched; every rule that parses a number
// returns this when a character is not a digit.
FieldOutcome notANumber(const std::string& text) {
    FieldOutcome out;
    out.text = text;
    out.boxes.push_back(notANumberBox(text));
    out.focusBack = true;
    // The entry was not taken; a command must not go on as if it had been.
    out.stopsCommand = true;
    out.rejected = true;
    return out;
}

} // namespace

// Each rule holds the accepted low and high bound, the message shown outside them, and the values
// an entry below or above is replaced with; every rule here resets to its own bounds.
const RangeRule kTimeRange{1, 99, kTimeMessage, 1, 99};
const RangeRule kRepeatRange{0, 99, kRepeatMessage, 0, 99};
const RangeRule kOorTimerRange{10, 600, kOorTimerMessage, 10, 600};
const RangeRule kLedOnRange{1, 30, kLedOnMessage, 1, 30};
const RangeRule kLedOffRange{1, 100, kLedOffMessage, 1, 100};
const RangeRule kBeepRange{1000, 4000, kBeepMessage, 1000, 4000};

// Returns false only for text that is not a number; an out-of-range value is replaced by the
// nearer bound, shows the rule's message and still returns true, so the caller stores the bound. A
// time of 150 becomes 99 and 0 becomes 1. Empty text parses as 0, so an empty time becomes 1 while
// an empty repeat is taken as 0.
bool rangedEntry(const std::string& text, const RangeRule& range, long long& value,
                 FieldOutcome& out) {
    if (!parseNumber(text, value)) {
        out = notANumber(text);
        return false;
    }
    if (value < range.low || value > range.high) {
        out.boxes.push_back(MessageBox::plain(range.message));
        out.focusBack = true;
        value = value < range.low ? range.resetLow : range.resetHigh;
    }
    return true;
}

// Accepts digits only, so a sign, blank or decimal point fails; the empty string succeeds with 0.
bool parseNumber(const std::string& text, long long& value) {
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        // Saturate: a text this long is above every range a rule checks anyway.
        if (value < 1000000000LL)
            value = value * 10 + (c - '0');
    }
    return true;
}

// Backspace passes every filter except None; the Step filter admits the digits 0 to 8 only.
bool acceptsKey(KeyFilter filter, char key) {
    if (filter == KeyFilter::None)
        return false;
    if (key == '\b')
        return true;
    const bool digit = key >= '0' && key <= '9';
    const bool letter = (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z');
    switch (filter) {
    case KeyFilter::Digits:
        return digit;
    case KeyFilter::Decimal:
        return digit || key == '.';
    case KeyFilter::Bit:
        return key == '0' || key == '1';
    case KeyFilter::Step:
        return key >= '0' && key <= '8';
    case KeyFilter::Serial:
        return digit || letter;
    case KeyFilter::Password:
        return digit || letter || key == ' ';
    case KeyFilter::DisplayEntry:
        return digit || key == '-' || key == ' ';
    case KeyFilter::None:
        break;
    }
    return false;
}

MessageBox notANumberBox(const std::string& text) {
    // The conversion error reaches the message loop, which shows it in the standard error box:
    // the application title with the error icon.
    return MessageBox::captioned(kAppTitle, "'" + text + "' is not a valid integer value",
                                 BoxIcon::Error);
}

// Stores time - 1 and shows the parsed number, so "007" is stored as 6 and shown as "7".
FieldOutcome timeRule(const std::string& text, CodeplugImage& image, int offset) {
    long long v = 0;
    FieldOutcome out;
    if (!rangedEntry(text, kTimeRange, v, out))
        return out;
    image.setByte(offset, timeToByte(int(v)));
    out.text = std::to_string(v);
    out.imageChanged = true;
    return out;
}

FieldOutcome repeatRule(const std::string& text, CodeplugImage& image, int offset) {
    long long v = 0;
    FieldOutcome out;
    if (!rangedEntry(text, kRepeatRange, v, out))
        return out;
    image.setByte(offset, static_cast<u8>(v));
    out.text = std::to_string(v);
    out.imageChanged = true;
    return out;
}

// Only the first eight characters are checked and stored. A shorter or non-binary entry is
// rejected yet still writes 0x55, the pattern of the reset text, so the image and the field agree
// after the message.
FieldOutcome cadenceRule(const std::string& text, CodeplugImage& image, int offset) {
    FieldOutcome out;
    const std::string steps = text.substr(0, std::min<std::size_t>(text.size(), 8));
    const bool binary =
        std::all_of(steps.begin(), steps.end(), [](char c) { return c == '0' || c == '1'; });
    if (steps.size() < 8 || !binary) {
        out.boxes.push_back(
            MessageBox::captioned(kCadenceCaption, kCadenceMessage, BoxIcon::Error));
        image.setByte(offset, 0x55);
        out.text = kCadenceReset;
        out.focusBack = true;
        out.stopsCommand = true;
        out.rejected = true;
        out.imageChanged = true;
        return out;
    }
    image.setByte(offset, textToCadence(steps));
    out.text = text;
    out.imageChanged = true;
    return out;
}

// The timer holds five-second units in bits 6-0: 123 s stores 24, shows "120" and sets the
// five-second flag; 600 s stores 120, which fits the seven bits.
FieldOutcome oorTimerRule(const std::string& text, CodeplugImage& image) {
    long long v = 0;
    FieldOutcome out;
    if (!rangedEntry(text, kOorTimerRange, v, out))
        return out;
    image.setOorTimer(static_cast<u8>(v / 5));
    image.setOorTimerFiveSecond(true);
    out.text = std::to_string((v / 5) * 5);
    out.imageChanged = true;
    return out;
}

// The stored timer is in five-second units when the flag is set, when the patch version is 3 or
// above 4, or once oorTimerRule has run.
bool oorTimerFiveSecondInForce(const CodeplugImage& image, int patchVersion, bool ruleRan) {
    return image.oorTimerFiveSecond() || patchVersion == 3 || patchVersion > 4 || ruleRan;
}

// A stored 24 reads as 120 seconds in five-second units and as 24 otherwise.
int oorTimerSeconds(const CodeplugImage& image, int patchVersion, bool ruleRan) {
    const int t = image.oorTimer();
    return oorTimerFiveSecondInForce(image, patchVersion, ruleRan) ? t * 5 : t;
}

// From firmware 10204 the shown seconds pass through oorTimerRule again and are stored in
// five-second units; earlier firmware takes plain seconds with the flag cleared, capped at 120
// with a message, so 300 s becomes 120.
OorTimerCheck oorTimerForFirmware(CodeplugImage& image, int firmwareVersion, int patchVersion,
                                  bool ruleRan) {
    OorTimerCheck out;
    const int shown = oorTimerSeconds(image, patchVersion, ruleRan);
    if (firmwareVersion >= 10204) {
        // Overwrites only the FieldOutcome part, then records that the five-second rule ran so
        // later reads use its units.
        static_cast<FieldOutcome&>(out) = oorTimerRule(std::to_string(shown), image);
        out.ranFiveSecondRule = true;
        return out;
    }
    int v = shown;
    if (v > 120) {
        out.boxes.push_back(MessageBox::plain(kOorTimerFirmwareMessage));
        v = 120;
    }
    image.setOorTimer(static_cast<u8>(v));
    image.setOorTimerFiveSecond(false);
    out.text = std::to_string(v);
    out.imageChanged = true;
    return out;
}

// Returns a Yes/No warning only when the LED flash stay-on bit is set and the firmware version is
// 10202 or lower, and nothing otherwise.
std::optional<MessageBox> ledFlashStayOnQuestion(const CodeplugImage& image, int firmwareVersion) {
    if (!image.ledFlashStayOn() || firmwareVersion > 10202)
        return std::nullopt;
    return MessageBox::captioned("Warning",
                                 "This pager has not \"LED Flash stay on\" function. Does it "
                                 "continue programming?",
                                 BoxIcon::Warning, BoxButtons::YesNo);
}

// Converts with the scale bit currently in the image: 5 tenths store 64 ticks when NewScale is set
// and 2046 when it is clear.
FieldOutcome ledOnRule(const std::string& text, CodeplugImage& image) {
    long long v = 0;
    FieldOutcome out;
    if (!rangedEntry(text, kLedOnRange, v, out))
        return out;
    image.setStandbyLedOn(ledTicksFromTenths(int(v), image.newScale()));
    out.text = std::to_string(v);
    out.imageChanged = true;
    return out;
}

FieldOutcome ledOffRule(const std::string& text, CodeplugImage& image) {
    long long v = 0;
    FieldOutcome out;
    if (!rangedEntry(text, kLedOffRange, v, out))
        return out;
    image.setStandbyLedOff(ledTicksFromTenths(int(v), image.newScale()));
    out.text = std::to_string(v);
    out.imageChanged = true;
    return out;
}

// Shows the frequency the stored divider really gives rather than the entry: 2000 is stored as
// divider 64 and shown as 2014.
FieldOutcome beepRule(const std::string& text, CodeplugImage& image) {
    long long v = 0;
    FieldOutcome out;
    if (!rangedEntry(text, kBeepRange, v, out))
        return out;
    image.setByte(off::BeepDivider, beepDividerFromHertz(int(v)));
    out.text = std::to_string(beepHertz(image.beepDivider()));
    out.imageChanged = true;
    return out;
}

// Upper-cases the entry before checking and stops at the first failing check, so only one message
// appears; "0000000000" passes without the pattern checks, and "QKAPBCD123" passes every check.
FieldOutcome serialNumberRule(const std::string& entered, CodeplugImage& image) {
    std::string text = entered;
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    auto letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* fault = nullptr;
    if (text.size() != 10)
        fault = "Length error! Please input again";
    else if (text == "0000000000")
        fault = nullptr;
    else if (text.compare(0, 2, "QK") != 0)
        fault = "Not QK! Please input again";
    else if (!letter(text[2]))
        fault = "Input customer is not correct ! Please input again";
    else if (text[3] != 'P')
        fault = "Not Pocsag! Please input again";
    else if (!letter(text[4]))
        fault = "Year is not! Please input again";
    else if (!letter(text[5]) || text[5] == 'I' || text[5] == 'O')
        fault = "Month is not! Please input again";
    else if (!letter(text[6]))
        fault = "Letter is not! Please input again";
    else if (!digit(text[7]) || !digit(text[8]) || !digit(text[9]))
        fault = "Number is not! Please input again";
    FieldOutcome out;
    out.text = text;
    // A rejected entry leaves the stored serial number as it was while the field shows the
    // upper-cased text.
    if (fault) {
        out.boxes.push_back(MessageBox::plain(std::string("*** Serial Number ***\n") + fault));
        out.focusBack = true;
        out.stopsCommand = true;
        out.rejected = true;
        return out;
    }
    image.setSerialNumber(text);
    out.imageChanged = true;
    return out;
}

// Sets only the caller's step and never the image, so imageChanged stays false; "12" becomes 8.
FieldOutcome stepRule(const std::string& text, int& step) {
    long long v = 0;
    if (!parseNumber(text, v))
        return notANumber(text);
    FieldOutcome out;
    // The filter admits 0..8 only; a pasted larger digit is taken as the largest step.
    step = int(std::min<long long>(v, 8));
    out.text = std::to_string(step);
    return out;
}

BandRange bandRange(int bandClass, int subBand) {
    if (bandClass == Band900)
        return {929000000, 932000000, 930512500};
    if (bandClass == BandVhf) {
        switch (subBand) {
        case 1:
            return {143000000, 152987500, 148512500};
        case 2:
            return {153000000, 162987500, 158512500};
        case 3:
            return {163000000, 174000000, 168512500};
        case 6:
        case 7:
            return {137000000, 142987500, 140512500};
        default:
            // No sub-band known yet: the whole class, reset as sub-band 1.
            return {137000000, 174000000, 148512500};
        }
    }
    switch (subBand) {
    case 4:
        return {450000000, 459987500, 455512500};
    case 5:
        return {460000000, 470000000, 465512500};
    default:
        return {450000000, 470000000, 455512500};
    }
}

// Returns an empty hint when the sub-band is not one of those listed, whereas bandRange then falls
// back to the whole class.
std::string frequencyHint(int bandClass, int subBand) {
    const std::string prefix = "Enter the Frequency of the pager receiver (Numeric - ";
    const char* range = nullptr;
    if (bandClass == Band900)
        range = "929.0000 ~ 932.0000";
    else if (bandClass == BandVhf) {
        switch (subBand) {
        case 1:
            range = "143.0000 ~ 152.9999";
            break;
        case 2:
            range = "153.0000 ~ 162.9999";
            break;
        case 3:
            range = "163.0000 ~ 174.0000";
            break;
        case 6:
        case 7:
            range = "137.0000 ~ 142.9999";
            break;
        default:
            break;
        }
    } else if (bandClass == BandUhf) {
        if (subBand == 4)
            range = "450.0000 ~ 459.9999";
        else if (subBand == 5)
            range = "460.0000 ~ 470.0000";
    }
    return range ? prefix + range + ")" : std::string();
}

// Fails on two or more points or on any character other than a digit or point. The fraction is
// scaled to millionths of a megahertz: "148.5" gives 148 MHz plus 5 x 10^5, so 148500000 Hz. A
// fraction of more than four digits is dropped, so "148.51234" reads as 148 MHz.
bool parseFrequencyText(const std::string& text, long long& hz) {
    hz = 0;
    if (std::count(text.begin(), text.end(), '.') >= 2)
        return false;
    if (!std::all_of(text.begin(), text.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return false;
    // Whole megahertz by value, so "00148.5" is 148.5 MHz; 1000 or more reads as 1000 MHz, which
    // every band refuses. Saturates, so a pasted run of digits cannot overflow.
    auto megahertz = [](const std::string& s) {
        long long v = 0;
        for (char c : s)
            v = std::min(v * 10 + (c - '0'), 1000LL);
        return v;
    };
    const auto point = text.find('.');
    if (point == std::string::npos) {
        hz = megahertz(text) * 1000000LL;
        return true;
    }
    const std::string before = text.substr(0, point);
    const std::string after = text.substr(point + 1);
    const long long mhz = megahertz(before);
    long long fraction = 0;
    if (!after.empty() && after.size() <= 4) {
        for (char c : after)
            fraction = fraction * 10 + (c - '0');
        for (std::size_t i = after.size(); i < 6; ++i)
            fraction *= 10;
    }
    hz = mhz * 1000000LL + fraction;
    return true;
}

// An empty entry and an out-of-range one are both replaced by the band's reset frequency with a
// message; a parse or encoding failure restores ctx.lastAccepted and leaves the image alone. On
// success the field shows the frequency decoded back from the stored synthesizer words, which can
// differ from the entry, and that text becomes the new lastAccepted.
FieldOutcome frequencyRule(const std::string& entered, CodeplugImage& image,
                           FrequencyContext& ctx) {
    FieldOutcome out;
    const BandRange range = bandRange(ctx.bandClass, ctx.subBand);
    const std::string resetMessage = kFrequencyResetPrefix + frequencyText(range.reset);
    std::string text = entered;
    bool reset = false;
    if (text.empty()) {
        out.boxes.push_back(MessageBox::plain(resetMessage));
        text = frequencyText(range.reset);
        reset = true;
    }
    long long hz = 0;
    if (!parseFrequencyText(text, hz)) {
        out.boxes.push_back(MessageBox::plain("                    ** ERROR **\n(" + text +
                                              ") is not a valid floating point value."));
        out.text = ctx.lastAccepted;
        out.focusBack = true;
        out.rejected = true;
        return out;
    }
    if (hz < range.low || hz > range.high) {
        out.boxes.push_back(MessageBox::plain(resetMessage));
        hz = range.reset;
        reset = true;
    }
    const EncodeResult r = encodeFrequency(hz, ctx.synth.pllType, ctx.bandClass, ctx.subBand == 6,
                                           ctx.synth.refHz, ctx.synth.ifHz);
    if (!r.ok) {
        out.boxes.push_back(MessageBox::plain("                            ** ERROR **\n(" + text +
                                              ") Frequency is not support by this pager."));
        out.text = ctx.lastAccepted;
        out.focusBack = true;
        out.rejected = true;
        return out;
    }
    storeEncoding(image, r);
    out.text = frequencyText(decodeFrequency(image, ctx.synth, ctx.bandClass, ctx.subBand));
    ctx.lastAccepted = out.text;
    // Focus returns to the field only when a reset replaced the entry.
    out.focusBack = reset;
    out.imageChanged = true;
    return out;
}

// Gives hundredths of a second: time 10, 8 steps and repeat 2 make 80, shown as "0.80 Sec."; two
// blanks are prefixed below 1000 and two more below 10000 to right-align the text.
std::string alertTimeText(int time, int repeat, int steps) {
    const long long total = static_cast<long long>(time) * steps * repeat * 5 / 10;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%3.2f", double(total) / 100.0);
    std::string s = std::string(buf) + " Sec.";
    if (total < 1000)
        s = "  " + s;
    if (total < 10000)
        s = "  " + s;
    return s;
}

} // namespace tarnholm
