#pragma once
// The rule of every edit box of the editor: the keys it accepts, the valid range, the message for a
// bad entry, the value it is reset to and what goes into the image. Each rule takes the text as
// typed and the image, repairs a bad entry at once (so the image never holds an out-of-range value)
// and says what the edit shows afterwards. The capcode rules live in Capcodes.h, the battery rule
// in BatteryRule.h.

#include "CodeplugImage.h"
#include "RuleOutcome.h"
#include "Synth.h"

#include <optional>
#include <string>

namespace tarnholm {

// Key filters of the edit boxes. Backspace ('\b') passes every filter; Enter ('\r') never reaches
// the text (it runs the field's rule).
enum class KeyFilter {
    None,         // buttons, check boxes, read-only displays
    Digits,       // "0"-"9"
    Decimal,      // "0"-"9", "."
    Bit,          // "0", "1"
    Step,         // "0"-"8"
    Serial,       // "0"-"9", "A"-"Z", "a"-"z"
    Password,     // "0"-"9", "A"-"Z", "a"-"z", blank
    DisplayEntry, // "0"-"9", "-", blank
};
bool acceptsKey(KeyFilter filter, char key);

// A rule's outcome. rejected: the entry was refused, not repaired (a short cadence, a text that is
// no number, a frequency the pager cannot synthesize, a bad serial number).
struct FieldOutcome : RuleOutcome {
    bool rejected = false;
};

// Box for a pasted text that is no number at all (the standard error box: application title,
// error icon); the image keeps its value.
MessageBox notANumberBox(const std::string& text);

// A range rule as data: an entry below low becomes resetLow, one above high resetHigh, each time
// with the message (a plain box) and the focus back into the field.
struct RangeRule {
    long long low = 0;
    long long high = 0;
    const char* message = "";
    long long resetLow = 0;
    long long resetHigh = 0;
};
extern const RangeRule kTimeRange;     // alert times 1..99
extern const RangeRule kRepeatRange;   // repeat counts 0..99
extern const RangeRule kOorTimerRange; // out-of-range timer 10..600 s
extern const RangeRule kLedOnRange;    // standby LED on-time 1..30 tenths
extern const RangeRule kLedOffRange;   // standby LED off-time 1..100 tenths
extern const RangeRule kBeepRange;     // beep tone 1000..4000 Hz

// Runs a range rule on a digits text. Returns false (with the not-a-number outcome in out) for a
// text that is no number; otherwise value is the accepted or reset value and out holds the box.
bool rangedEntry(const std::string& text, const RangeRule& range, long long& value,
                 FieldOutcome& out);

// Integer of a digits-only text; an empty text is 0; false for any other character. Saturates far
// above every range a rule checks.
bool parseNumber(const std::string& text, long long& value);

// Times 1..99 stored as time - 1 at offset (a CodeRecord +1, 419 or 424). Empty counts as 0.
FieldOutcome timeRule(const std::string& text, CodeplugImage& image, int offset);
// Repeat counts 0..99 at offset (CodeRecord +3, 421 or 426). Empty becomes "0".
FieldOutcome repeatRule(const std::string& text, CodeplugImage& image, int offset);
// Eight-step cadence at offset (CodeRecord +2, 420 or 425). Fewer than eight characters (or any
// character other than "0"/"1") gives the "Wrong cadence pattern" error, "01010101" and 0x55, and
// stops a pending command.
FieldOutcome cadenceRule(const std::string& text, CodeplugImage& image, int offset);

// Out-of-range timer 10..600 s: stores value div 5 in bits 6-0 of byte 422 (bit 7 kept), shows
// (value div 5) x 5 and sets OorTimerFiveSecond. The caller records that the rule ran.
FieldOutcome oorTimerRule(const std::string& text, CodeplugImage& image);
// Whether byte 422 counts five-second units: OorTimerFiveSecond, the pager's patch version 3 or
// above 4, or the 10..600 rule ran since the last read or program.
bool oorTimerFiveSecondInForce(const CodeplugImage& image, int patchVersion, bool ruleRan);
// Seconds the timer edit shows for the image.
int oorTimerSeconds(const CodeplugImage& image, int patchVersion, bool ruleRan);

// Before programming: the timer edit is refilled from the image, then validated for the firmware.
// From 10204 on the 10..600 rule runs again; older firmware takes whole seconds up to 120 (a larger
// value is cut to 120 with its message) and OorTimerFiveSecond is cleared. text is what the edit
// shows afterwards; ranFiveSecondRule tells whether the 10..600 rule ran.
struct OorTimerCheck : FieldOutcome {
    bool ranFiveSecondRule = false;
};
OorTimerCheck oorTimerForFirmware(CodeplugImage& image, int firmwareVersion, int patchVersion,
                                  bool ruleRan);
extern const char* const kOorTimerFirmwareMessage;
// The caption of a refused cadence's box (the main pages' 8 steps and the Set dialog's 16).
extern const char* const kCadenceCaption;

// The Yes/No question before programming a pager without "LED Flash stay on" (firmware 10202 or
// lower) while LedFlashStayOn is set; nothing when no question is due.
std::optional<MessageBox> ledFlashStayOnQuestion(const CodeplugImage& image, int firmwareVersion);

// Standby LED on-time 1..30 and off-time 1..100 tenths, stored as tick words in the NewScale
// scale; the edit keeps the entered (or reset) number.
FieldOutcome ledOnRule(const std::string& text, CodeplugImage& image);
FieldOutcome ledOffRule(const std::string& text, CodeplugImage& image);
// Beep tone 1000..4000 Hz; the edit shows the tone the stored divider gives (4000 -> 3968).
FieldOutcome beepRule(const std::string& text, CodeplugImage& image);

// Serial number: upper-cased, ten characters, "0000000000" or "QK", customer letter, "P", year
// letter, month letter (not I or O), a letter and three digits. Accepted text goes to 493..502; a
// failure stops a pending command.
FieldOutcome serialNumberRule(const std::string& text, CodeplugImage& image);

// Increment step 0..8 of a code (not in the image). Empty becomes "0".
FieldOutcome stepRule(const std::string& text, int& step);

// Frequency band of the editor: accepted range and reset value in Hz.
struct BandRange {
    long long low = 0;
    long long high = 0;
    long long reset = 0;
};
BandRange bandRange(int bandClass, int subBand);
// The hint of edtFrequency for the band; empty when the hint line keeps its text.
std::string frequencyHint(int bandClass, int subBand);
// Hertz of a frequency text by the entry convention (whole megahertz before the point, at most
// four decimals after it, 1000 MHz for a whole part of 1000 or more; leading zeros count for
// nothing). Returns false for a text with a
// second point or a character other than digits and the point.
bool parseFrequencyText(const std::string& text, long long& hz);

// What the frequency rule works with: the editor band, the decoded synthesizer configuration and
// the last accepted text, which the rule restores on a failure and replaces on success.
struct FrequencyContext {
    int bandClass = 0;
    int subBand = 0;
    SynthParams synth;
    std::string lastAccepted;
};
// Empty -> reset value with its message; a second point -> error, last accepted text; out of the
// band -> reset value with its message; no divider pair -> "not support" error, last accepted
// text. On success SynthR, SynthN and bits 1-0 of byte 11 are stored and the edit shows the
// frequency decoded from the new words.
FieldOutcome frequencyRule(const std::string& text, CodeplugImage& image, FrequencyContext& ctx);

// Text of an alert-time label: time x steps x repeat x 5 div 10 hundredths of a second.
std::string alertTimeText(int time, int repeat, int steps);

} // namespace tarnholm
