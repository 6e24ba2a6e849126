/*
 * Builds, once, the static table of every window control: page 0's address options and six code
 * families, page 1's standard options, battery levels and alert settings, then the function-key
 * buttons. Factory helpers create a row with its kind, page, focus code and hints. Chained helpers
 * then set the image codec and offset or bit, how dump lists the row, and which check boxes enable
 * it. A row's position in the table is its index: a name map built from the finished table gives
 * lookups by name. The name helpers at the end give the per-code control names that the table
 * itself uses.
 */
#include "FieldTable.h"

#include "codeplug/BatteryRule.h"
#include "codeplug/Encodings.h"

#include <algorithm>
#include <unordered_map>

namespace tarnholm {

namespace {

// Code 0 gives "A", code 5 gives "F".
std::string letter(int code) {
    return std::string(1, char('A' + code));
}
// One-based: code 0 gives "1", used as the suffix of most per-code control names.
std::string digit(int code) {
    return std::to_string(code + 1);
}

// An empty hint adds no hint line. `code` and `index` stay -1 unless the row belongs to one code
// or one slot, such as a battery level.
FieldRow edit(std::string name, int page, int focus, std::string hint, KeyFilter filter,
              int maxLength, FieldRule rule, Binding binding, int code = -1, int index = -1) {
    FieldRow r;
    r.name = std::move(name);
    r.kind = ControlKind::Edit;
    r.page = page;
    r.focusCode = focus;
    if (!hint.empty())
        r.hints.push_back(std::move(hint));
    r.filter = filter;
    r.maxLength = maxLength;
    r.rule = rule;
    r.binding = binding;
    r.code = code;
    r.index = index;
    return r;
}

// A check box with no key filter, length or rule; the same -1 defaults as `edit`.
FieldRow check(std::string name, int page, int focus, std::string hint, Binding binding,
               int code = -1, int index = -1) {
    FieldRow r;
    r.name = std::move(name);
    r.kind = ControlKind::Check;
    r.page = page;
    r.focusCode = focus;
    if (!hint.empty())
        r.hints.push_back(std::move(hint));
    r.binding = binding;
    r.code = code;
    r.index = index;
    return r;
}

// One hint per radio item; `items` is the number of choices.
FieldRow radio(std::string name, int page, int focus, std::vector<std::string> hints, int items,
               Binding binding) {
    FieldRow r;
    r.name = std::move(name);
    r.kind = ControlKind::Radio;
    r.page = page;
    r.focusCode = focus;
    r.hints = std::move(hints);
    r.items = items;
    r.binding = binding;
    return r;
}

// The hint is pushed even when empty, so a button always has exactly one hint line; `command` -1
// means no command.
FieldRow button(std::string name, int page, int focus, std::string hint, int command = -1,
                int code = -1) {
    FieldRow r;
    r.name = std::move(name);
    r.kind = ControlKind::Button;
    r.page = page;
    r.focusCode = focus;
    r.hints.push_back(std::move(hint));
    r.command = command;
    r.code = code;
    return r;
}

// A label gets no focus code and no hints.
FieldRow label(std::string name, int page, int code = -1) {
    FieldRow r;
    r.name = std::move(name);
    r.kind = ControlKind::Label;
    r.page = page;
    r.code = code;
    return r;
}

// Takes the row by value and returns a marked copy, so it wraps a row as it is pushed.
FieldRow hidden(FieldRow r) {
    r.hidden = true;
    return r;
}

// Binding helpers: where a row's value lives and how dump lists it.
FieldRow& at(FieldRow& r, Codec codec, int offset = -1) {
    // The offset defaults to -1 for codecs that have no place in the image, such as State.
    r.codec = codec;
    r.offset = offset;
    return r;
}
// A single-bit field; with `invert` the box reads ticked when the bit is clear.
FieldRow& bitAt(FieldRow& r, int offset, int bit, bool invert = false) {
    at(r, Codec::Bit, offset);
    r.bit = bit;
    r.invert = invert;
    return r;
}
// Returns the same row so these helpers nest inside a `push_back`.
FieldRow& dumped(FieldRow& r, DumpKind kind, std::string group, std::string name,
                 std::string unit = {}) {
    r.dump.kind = kind;
    r.dump.group = std::move(group);
    r.dump.name = std::move(name);
    r.dump.unit = std::move(unit);
    return r;
}
// Replaces any earlier list rather than adding to it.
FieldRow& enabledBy(FieldRow& r, std::vector<std::string> boxes) {
    r.enabledBy = std::move(boxes);
    return r;
}

// The bit of a code's disable flag: code A in byte 38 bit 0, codes B..F in byte 37 bits 4..0.
int codeOffOffset(int code) {
    return code == 0 ? off::Decoder38 : off::Options37;
}
// Code B uses bit 4 and code F bit 0, e.g. code D (3) gives 5 - 3 = 2.
int codeOffBit(int code) {
    return code == 0 ? 0 : 5 - code;
}

// The controls of one code, A..F. Focus codes follow the window's numbering, which is not a plain
// stride: code B's check box (8) comes before its edit (9), the other codes follow edit, check
// box, five alert boxes, time, cadence, repeat and Set.
void addCodeFamily(std::vector<FieldRow>& t, int k) {
    // Each table is indexed by code. Code C, for example, gets edit 34, check box 35, alert boxes
    // 36..40, time 41, cadence 42, repeat 43 and Set 44; code D then starts at 45.
    static const int kEditFocus[kCodeCount] = {4, 9, 34, 45, 56, 67};
    static const int kCheckFocus[kCodeCount] = {15, 8, 35, 46, 57, 68};
    static const int kBoxFocus[kCodeCount] = {16, 25, 36, 47, 58, 69};
    static const int kTimeFocus[kCodeCount] = {21, 30, 41, 52, 63, 74};
    static const char* const kOrdinal[kCodeCount] = {"first",  "second", "third",
                                                     "fourth", "fifth",  "sixth"};
    const std::string L = letter(k);
    const std::string d = digit(k);
    const std::string group = "Code" + L;
    const std::string box = capcodeCheckName(k);
    // Base offset of this code's record; the alert fields below add their record offsets to it.
    const int record = CodeplugImage::codeRecord(k);
    // Up to seven digits; each code's capcode takes three bytes, so code C sits at CapcodeA + 6.
    // It is listed pager-wide as "CapcodeC", not inside the code's group.
    FieldRow address = edit(capcodeEditName(k), 0, kEditFocus[k],
                            "Enter the pager Code " + L + " (Numeric - see HELP for valid ranges)",
                            KeyFilter::Digits, 7, FieldRule::Capcode, Binding::Capcode, k);
    at(address, Codec::Capcode, off::CapcodeA + 3 * k);
    dumped(address, DumpKind::Text, "", "Capcode" + L);
    enabledBy(address, {box});
    t.push_back(address);
    // The image holds a disable bit, hence the inverted binding and the inverse dump as
    // "CodeXOff": a cleared bit shows a ticked box and lists Off as off.
    FieldRow enable = check(box, 0, kCheckFocus[k],
                            std::string("Activate the ") + kOrdinal[k] + " code in the pager",
                            Binding::CodeEnable, k);
    enable.hintOnClick = true;
    bitAt(enable, codeOffOffset(k), codeOffBit(k), true);
    dumped(enable, DumpKind::InverseFlag, "", group + "Off");
    t.push_back(enable);
    struct Box {
        const char* name;
        std::string hint;
        int bit;
        const char* dumpName;
    };
    const Box boxes[] = {
        {"chkDefaultAlert",
         "Disable Default Alert in the Set" + L + " on Extend ID function visible",
         alertbit::DefaultAlert, "DefaultAlert"},
        {"chkVIB", "Enable vibrate Alert for Code " + L, alertbit::Vibrate, "Vibrate"},
        {"chkBEEP", "Enable beep Alert for Code " + L, alertbit::Beep, "Beep"},
        {"chkVoice", "Enable Voice in the Set" + L + " on the Voice segment visible",
         alertbit::Voice, "Voice"},
        {"chkLED", "Enable LED for Code " + L, alertbit::Led, "Led"},
    };
    for (const Box& b : boxes) {
        // The focus code is the table's base plus the box's position in `boxes`, and the name
        // takes the code digit, e.g. "chkVIB3" for code C at focus 37.
        FieldRow r = check(b.name + d, 0, kBoxFocus[k] + int(&b - boxes), b.hint, Binding::CodeFlag,
                           k, b.bit);
        bitAt(r, record + rec::Flags, b.bit);
        dumped(r, DumpKind::Flag, group, b.dumpName);
        // The voice boxes stay disabled: this pager family has no voice option in the window.
        if (b.bit == alertbit::Voice)
            r.startsDisabled = true;
        else
            enabledBy(r, {box});
        t.push_back(r);
    }
    FieldRow time = edit("edtTime" + d, 0, kTimeFocus[k],
                         "Enter the pager Time for Code " + L + " (Numeric, 1-99)",
                         KeyFilter::Digits, 2, FieldRule::Time, Binding::CodeTime, k);
    // `at` returns the row, so the range is set on the same row in one line.
    at(time, Codec::Time, record + rec::AlertTime).range = &kTimeRange;
    // Nesting runs `dumped`, then `enabledBy`, then the push, so the stored row carries both.
    t.push_back(enabledBy(dumped(time, DumpKind::Number, group, "AlertTime"), {box}));
    FieldRow cadence =
        edit("edtCadence" + d, 0, kTimeFocus[k] + 1,
             "Enter the pager Cadence for Code " + L + " (Numeric, 00,000,000-11,111,111)",
             KeyFilter::Bit, 8, FieldRule::Cadence, Binding::CodeCadence, k);
    at(cadence, Codec::Cadence, record + rec::AlertCadence);
    t.push_back(enabledBy(dumped(cadence, DumpKind::Text, group, "AlertCadence"), {box}));
    FieldRow repeat = edit("edtRepeatcount" + d, 0, kTimeFocus[k] + 2,
                           "Enter the pager Repeat count for Code " + L + " (Numeric, 0-99)",
                           KeyFilter::Digits, 2, FieldRule::Repeat, Binding::CodeRepeat, k);
    at(repeat, Codec::Number, record + rec::AlertRepeat).range = &kRepeatRange;
    t.push_back(enabledBy(dumped(repeat, DumpKind::Number, group, "AlertRepeat"), {box}));
    FieldRow set = button("btnSet" + d, 0, kTimeFocus[k] + 3,
                          "Press Set in the Time, LED1 Cadence, LED2 Cadence, Repeat cnt and "
                          "Extend ID",
                          -1, k);
    t.push_back(enabledBy(set, {box}));
    // Focus codes 80..85 for codes A..F. The State codec with no offset ties the value to no image
    // byte, and the row needs both the code box and the auto increment/decrement box.
    FieldRow step =
        edit(stepEditName(k), 0, 80 + k, "Enter the I-D for Code " + L + " (Numeric, 0~8)",
             KeyFilter::Step, 1, FieldRule::Step, Binding::IncDecStep, k);
    at(step, Codec::State);
    t.push_back(enabledBy(step, {box, "chkAutoIncrementorDecrement"}));
    FieldRow timeLabel = label(alertTimeLabelName(k), 0, k);
    // The label is worked out from the time and repeat edits named here, so those names must match
    // the edits built above.
    at(timeLabel, Codec::AlertLabel).sources = {"edtTime" + d, "edtRepeatcount" + d};
    t.push_back(enabledBy(timeLabel, {box}));
}

// The push order fixes each row's index, which `fieldIndex` returns and `listFields` follows.
std::vector<FieldRow> buildTable() {
    std::vector<FieldRow> t;
    // Page 0, "POCSAG Address Option".
    FieldRow serial = edit("edtSerialNumber", 0, 0, "Pager Serial Number (Read Only)",
                           KeyFilter::Serial, 10, FieldRule::SerialNumber, Binding::SerialNumber);
    serial.readOnly = true;
    // The serial text spans `SerialNumberSize` bytes from its offset.
    at(serial, Codec::Text, off::SerialNumber).size = off::SerialNumberSize;
    t.push_back(dumped(serial, DumpKind::Text, "", "SerialNumber"));
    // No hint, up to eight characters. The value is bound through the synthesizer words at SynthR,
    // not a byte of its own.
    FieldRow frequency = edit("edtFrequency", 0, 2, "", KeyFilter::Decimal, 8, FieldRule::Frequency,
                              Binding::Frequency);
    at(frequency, Codec::Frequency, off::SynthR);
    t.push_back(dumped(frequency, DumpKind::Text, "", "Frequency", "MHz"));
    for (const char* name : {"edtR", "edtN"}) {
        // The fourth character tells the two apart; both are hidden, read-only six-digit hex views
        // listed as SynthR and SynthN.
        const bool isR = name[3] == 'R';
        FieldRow r = edit(name, 0, -1, "", KeyFilter::None, 6, FieldRule::None,
                          isR ? Binding::SynthR : Binding::SynthN);
        r.readOnly = true;
        at(r, Codec::Hex24, isR ? off::SynthR : off::SynthN);
        t.push_back(hidden(dumped(r, DumpKind::Text, "", isR ? "SynthR" : "SynthN")));
    }
    FieldRow baud = radio("rgpCodingFormatBaudRate", 0, 14,
                          {"Set 512 baud rate, the baud rate of the pocsag transmitting system "
                           "should also be 512.",
                           "Set 1200 baud rate, the baud rate of the pocsag transmitting system "
                           "should also be 1200.",
                           "Set 2400 baud rate, the baud rate of the pocsag transmitting system "
                           "should also be 2400."},
                          3, Binding::BaudRate);
    baud.hintOnClick = true;
    // Items map to the 3-bit codes in bits 7..5 of byte 37 in order: item 0 to code 1, item 1 to
    // code 2, item 2 to code 7. The dump names follow the same order so `dumpValue` can turn a
    // code into its rate.
    at(baud, Codec::ItemCode, off::Options37);
    baud.hiBit = 7;
    baud.loBit = 5;
    baud.itemCodes = {1, 2, 7};
    baud.setsDecoderConstants = true;
    dumped(baud, DumpKind::ItemCode, "", "BaudCode").dump.items = {"512 bit/s", "1200 bit/s",
                                                                   "2400 bit/s"};
    t.push_back(baud);
    // Hidden with no binding; it holds focus 13 and its hints.
    t.push_back(hidden(radio("rgpType", 0, 13,
                             {"F1 Help | Set code type for Code B to individual",
                              "F1 Help | Set code type for Code B to group"},
                             2, Binding::None)));
    // No focus code and disabled from the start; its item is bit 6 of the band byte, listed by
    // item name as Wide or Narrow Band.
    FieldRow band = radio("rgpBandOption", 0, -1, {}, 2, Binding::BandOption);
    band.alwaysActs = true;
    band.startsDisabled = true;
    bitAt(band, off::Band, 6);
    dumped(band, DumpKind::ItemText, "", "NarrowBand").dump.items = {"Wide Band", "Narrow Band"};
    t.push_back(band);
    // Hidden, disabled and bound to a preset at SynthConfig10; `dumped` is never called for it.
    FieldRow pll = radio("rgpPLLICOption", 0, -1, {}, 4, Binding::PllOption);
    pll.alwaysActs = true;
    pll.startsDisabled = true;
    at(pll, Codec::PllPreset, off::SynthConfig10);
    t.push_back(hidden(pll));
    FieldRow stayOn =
        check("chkLEDFlashforever", 0, 86, "Enable LED Flash stay on", Binding::LedFlashStayOn);
    bitAt(stayOn, off::ScaleFlags, 2);
    t.push_back(dumped(stayOn, DumpKind::Flag, "", "LedFlashStayOn"));
    // The six code families go between the LED box and the auto increment/decrement rows, A to F
    // in order.
    for (int k = 0; k < kCodeCount; ++k)
        addCodeFamily(t, k);
    FieldRow autoIncDec = check("chkAutoIncrementorDecrement", 0, 78,
                                "Activate the Auto Increment/Decrement", Binding::AutoIncDec);
    // No image offset and no dump name, so this box is left out of the field list.
    t.push_back(at(autoIncDec, Codec::State));
    // Enabled only while the auto increment/decrement box is ticked.
    FieldRow incDec = radio("rgpCapCodeAutoIncrementDecrement", 0, 79,
                            {"Set CapCode Auto Increment, the auto an increment of the address.",
                             "Set CapCode Auto Decrement, the auto an decrement of the address."},
                            2, Binding::IncDecItem);
    incDec.hintOnClick = true;
    at(incDec, Codec::State);
    t.push_back(enabledBy(incDec, {"chkAutoIncrementorDecrement"}));

    // Page 1, "Standard Option".
    FieldRow oor = check("chkOutofRangeIndicator", 1, 1,
                         "The pager will beep, vibrate and/or LED flash when an out of range "
                         "condition exists per the Out of Range alert settings",
                         Binding::OorIndicator);
    oor.hintOnClick = true;
    // Bit 7 of the same byte the out-of-range timer edit below is bound to.
    bitAt(oor, off::OorTimer, 7);
    t.push_back(dumped(oor, DumpKind::Flag, "", "OorIndicator"));
    FieldRow invert = check("chkInvertData", 1, 3, "Enable inverting of incoming message data",
                            Binding::InvertData);
    invert.hintOnClick = true;
    bitAt(invert, off::Decoder36, 4);
    t.push_back(dumped(invert, DumpKind::Flag, "", "InvertData"));
    // Hidden rows with no binding kept for their focus codes 8, 9 and 10; a maximum length of 0
    // sets no limit in `acceptsText`.
    t.push_back(
        hidden(edit("edtPagerPassword", 1, 8, "F1 Help | Enter the pager password (Alphanumeric)",
                    KeyFilter::Password, 0, FieldRule::None, Binding::None)));
    t.push_back(hidden(radio("rgpOutofRangeTimer", 1, 9,
                             {"F1 Help | Sets Out Of Range Timer to 6 minutes",
                              "F1 Help | Sets Out Of Range Timer to 10 minutes",
                              "F1 Help | Sets Out Of Range Timer to 15 minutes"},
                             3, Binding::None)));
    t.push_back(hidden(edit("edtDisplayEntry", 1, 10,
                            "F1 Help | Enter the pager custom display entry prompt (Numeric, Dash "
                            "and Space)",
                            KeyFilter::DisplayEntry, 0, FieldRule::None, Binding::None)));
    // Power-on time and cadence of an older layout: hidden, kept for their focus codes.
    t.push_back(hidden(
        edit("edtPowerTime", 1, 12, "", KeyFilter::Digits, 3, FieldRule::None, Binding::None)));
    t.push_back(hidden(
        edit("edtPowerCadence", 1, 13, "", KeyFilter::Bit, 8, FieldRule::None, Binding::None)));
    // Three parallel arrays indexed by slot: slot i gets focus 14 + i and image byte Battery + i,
    // so the twelve slots take focus 14..25 and the beep edit follows at 26.
    static const char* const kBatteryNames[kBatteryCount] = {"edtUp1",
                                                             "edtDown1",
                                                             "edtUp2",
                                                             "edtDown2",
                                                             "edtUp3",
                                                             "edtDown3",
                                                             "edtUp4",
                                                             "edtDown4",
                                                             "edtChargeroff",
                                                             "edtRecharg",
                                                             "edtLowBatteryRecovery",
                                                             "edtLowBatteryWarning"};
    static const char* const kBatteryCaptions[kBatteryCount] = {"DisCharging Green",
                                                                "DisCharging Orange up",
                                                                "DisCharging Orange down",
                                                                "DisCharging Red",
                                                                "Charging Green",
                                                                "Charging Orange up",
                                                                "Charging Orange down",
                                                                "Charging Red",
                                                                "Charger off",
                                                                "ReCharg",
                                                                "Low Battery Recovery",
                                                                "Low Battery Warging"};
    static const char* const kBatteryDumpNames[kBatteryCount] = {"DisChargingGreen",
                                                                 "DisChargingOrangeUp",
                                                                 "DisChargingOrangeDown",
                                                                 "DisChargingRed",
                                                                 "ChargingGreen",
                                                                 "ChargingOrangeUp",
                                                                 "ChargingOrangeDown",
                                                                 "ChargingRed",
                                                                 "ChargerOff",
                                                                 "ReCharg",
                                                                 "LowBatteryRecovery",
                                                                 "LowBatteryWarning"};
    for (int i = 0; i < kBatteryCount; ++i) {
        FieldRow r =
            edit(kBatteryNames[i], 1, 14 + i,
                 std::string("Enter the pager ") + kBatteryCaptions[i] + " (Numeric, 1.00-1.50)",
                 KeyFilter::Decimal, 4, FieldRule::Battery, Binding::Battery, -1, i);
        at(r, Codec::Battery, off::Battery + i);
        t.push_back(hidden(dumped(r, DumpKind::Text, "", kBatteryDumpNames[i], "V")));
    }
    FieldRow beep =
        edit("edtBEEPFrequency", 1, 26, "Enter the pager BEEP Frequency (Numeric, 1000-4000)",
             KeyFilter::Digits, 4, FieldRule::Beep, Binding::BeepDivider);
    // The image holds a divider that the BeepHertz codec shows in hertz, checked against the beep
    // range.
    at(beep, Codec::BeepHertz, off::BeepDivider).range = &kBeepRange;
    t.push_back(hidden(dumped(beep, DumpKind::Number, "", "BeepDivider", "Hz")));
    FieldRow reset =
        check("chkResetkey", 1, 27, "Enable Reset key for the pager", Binding::ResetKey);
    // Bit 4 of the byte that also holds the power-on alert's flag bits.
    bitAt(reset, off::PowerOnFlags, 4);
    t.push_back(dumped(reset, DumpKind::Flag, "", "ResetKey"));
    const std::vector<std::string> byIndicator = {"chkOutofRangeIndicator"};
    FieldRow timer = edit("edtOutofRangeTimer", 1, 28,
                          "Enter the pager Out of Range Timer for Out of Range Indicator (Numeric, "
                          "10-600)",
                          KeyFilter::Digits, 3, FieldRule::OorTimer, Binding::OorTimer);
    at(timer, Codec::OorTimer, off::OorTimer).range = &kOorTimerRange;
    t.push_back(enabledBy(dumped(timer, DumpKind::Number, "", "OorTimer", "s"), byIndicator));
    struct Alert {
        const char* prefix; // control name stem
        const char* repeat; // repeat edit suffix
        const char* title;  // as the hints name the alert
        const char* voiceHint;
        const char* dumpPrefix;
        int boxFocus;
        int flags, time, cadence, rep; // image offsets
        Binding flagBinding, timeBinding, cadenceBinding, repBinding;
        bool byIndicator; // enabled by chkOutofRangeIndicator
    };
    // Out of range takes focus 29..35 (four boxes, time, cadence, repeat) and power-on 36..42, so
    // the standby LED edits carry on at 43 and 44.
    const Alert alerts[] = {
        {"OutofRange", "Repeatcnt", "Out of Range Indicator",
         "Enable Voice for Out of Range Indicator", "Oor", 29, off::OorFlags, off::OorTime,
         off::OorCadence, off::OorRepeat, Binding::OorFlag, Binding::OorTime, Binding::OorCadence,
         Binding::OorRepeat, true},
        {"PowerAlert", "Repeatcnt", "Power On Alert", "Enable Voice", "PowerOn", 36,
         off::PowerOnFlags, off::PowerOnTime, off::PowerOnCadence, off::PowerOnRepeat,
         Binding::PowerFlag, Binding::PowerTime, Binding::PowerCadence, Binding::PowerRepeat,
         false},
    };
    for (const Alert& a : alerts) {
        const std::string p = a.prefix;
        const std::string title = a.title;
        const std::string dp = a.dumpPrefix;
        // Out-of-range rows depend on the indicator box; power-on rows get an empty list.
        const std::vector<std::string> by =
            a.byIndicator ? byIndicator : std::vector<std::string>{};
        struct Box {
            std::string suffix, hint, dumpName;
            int bit;
        };
        const Box boxes[] = {
            {"VIB", "Enable vibrate Alert for " + title, "Vibrate", alertbit::Vibrate},
            {"BEEP", "Enable beep Alert for " + title, "Beep", alertbit::Beep},
            {"Voice", a.voiceHint, "Voice", alertbit::Voice},
            {"LED", "Enable LED for " + title, "Led", alertbit::Led},
        };
        for (const Box& b : boxes) {
            // Names such as "chkOutofRangeVIB" or "chkPowerAlertLED", listed as e.g. "OorVibrate"
            // or "PowerOnLed".
            FieldRow r = check("chk" + p + b.suffix, 1, a.boxFocus + int(&b - boxes), b.hint,
                               a.flagBinding, -1, b.bit);
            bitAt(r, a.flags, b.bit);
            dumped(r, DumpKind::Flag, "", dp + b.dumpName);
            // The voice boxes stay disabled (no voice option in this pager family); the
            // indicator leaves them alone.
            if (b.bit == alertbit::Voice)
                r.startsDisabled = true;
            else
                enabledBy(r, by);
            t.push_back(r);
        }
        FieldRow time = edit("edt" + p + "Time", 1, a.boxFocus + 4,
                             "Enter the pager Time for " + title + " (Numeric, 1-99)",
                             KeyFilter::Digits, 2, FieldRule::Time, a.timeBinding);
        at(time, Codec::Time, a.time).range = &kTimeRange;
        t.push_back(enabledBy(dumped(time, DumpKind::Number, "", dp + "Time"), by));
        FieldRow cadence =
            edit("edt" + p + "Cadence", 1, a.boxFocus + 5,
                 "Enter the pager Cadence for " + title + " (Numeric, 00,000,000-11,111,111)",
                 KeyFilter::Bit, 8, FieldRule::Cadence, a.cadenceBinding);
        at(cadence, Codec::Cadence, a.cadence);
        t.push_back(enabledBy(dumped(cadence, DumpKind::Text, "", dp + "Cadence"), by));
        // The "Repeatcnt" suffix gives "edtOutofRangeRepeatcnt" and "edtPowerAlertRepeatcnt", the
        // names the two labels below read from.
        FieldRow repeat = edit("edt" + p + a.repeat, 1, a.boxFocus + 6,
                               "Enter the pager Repeat count for " + title + " (Numeric, 0-99)",
                               KeyFilter::Digits, 2, FieldRule::Repeat, a.repBinding);
        at(repeat, Codec::Number, a.rep).range = &kRepeatRange;
        t.push_back(enabledBy(dumped(repeat, DumpKind::Number, "", dp + "Repeat"), by));
    }
    FieldRow ledOn =
        edit("edtPowerLEDON", 1, 43, "Enter the pager Standby Power LED ON (Numeric, 1-30)",
             KeyFilter::Digits, 2, FieldRule::LedOn, Binding::StandbyLedOn);
    // Shown in tenths of a second; `repairTenths` holds the default value the row keeps.
    at(ledOn, Codec::LedTenths, off::StandbyLedOn).range = &kLedOnRange;
    ledOn.repairTenths = kLedOnDefaultTenths;
    t.push_back(dumped(ledOn, DumpKind::Number, "", "StandbyLedOn", "x 0.1 s"));
    FieldRow ledOff =
        edit("edtPowerLEDOFF", 1, 44, "Enter the pager Standby Power LED OFF (Numeric, 1-100)",
             KeyFilter::Digits, 3, FieldRule::LedOff, Binding::StandbyLedOff);
    at(ledOff, Codec::LedTenths, off::StandbyLedOff).range = &kLedOffRange;
    ledOff.repairTenths = kLedOffDefaultTenths;
    t.push_back(dumped(ledOff, DumpKind::Number, "", "StandbyLedOff", "x 0.1 s"));
    FieldRow oorLabel = label("lblOutofRangeAlerttime", 1);
    at(oorLabel, Codec::AlertLabel).sources = {"edtOutofRangeTime", "edtOutofRangeRepeatcnt"};
    t.push_back(enabledBy(oorLabel, byIndicator));
    FieldRow powerLabel = label("lblPowerAlertAlerttime", 1);
    at(powerLabel, Codec::AlertLabel).sources = {"edtPowerAlertTime", "edtPowerAlertRepeatcnt"};
    t.push_back(powerLabel);

    // Function-key buttons below the pages.
    t.push_back(button("btnF3Read", kNoPage, -1, "Read a pager via the hard-contact interface", 1));
    t.push_back(
        button("btnF4Program", kNoPage, -1, "Program a pager via the hard-contact interface", 2));
    t.push_back(
        button("btnF7SaveAs", kNoPage, -1, "Save the current pager personality to disk", 3));
    t.push_back(button("btnF8Load", kNoPage, -1, "Load a pager personality from disk", 4));
    t.push_back(button("btnF10Exit", kNoPage, -1, "Exit the programmer", 5));
    return t;
}

// Keys are views of the static table's names, so they stay valid for the whole run. On a duplicate
// name `emplace` keeps the first row.
const std::unordered_map<std::string_view, int>& indexMap() {
    static const std::unordered_map<std::string_view, int> map = [] {
        std::unordered_map<std::string_view, int> m;
        const auto& t = fieldTable();
        for (std::size_t i = 0; i < t.size(); ++i)
            m.emplace(t[i].name, int(i));
        return m;
    }();
    return map;
}

} // namespace

// Built on first use and never changed afterwards, which the name map's views depend on.
const std::vector<FieldRow>& fieldTable() {
    static const std::vector<FieldRow> table = buildTable();
    return table;
}

// Returns -1 for a name not in the table.
int fieldIndex(std::string_view name) {
    const auto& m = indexMap();
    const auto it = m.find(name);
    return it == m.end() ? -1 : it->second;
}

// Returns null for an unknown name, otherwise a pointer into the static table.
const FieldRow* findField(std::string_view name) {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &fieldTable()[std::size_t(i)];
}

// Names in table order, so a name's position equals its `fieldIndex`.
std::vector<std::string> controlNames() {
    std::vector<std::string> names;
    for (const auto& r : fieldTable())
        names.push_back(r.name);
    return names;
}

// Only edits take text. A maximum length of 0 sets no limit, and every character must pass the
// row's key filter.
bool acceptsText(const FieldRow& row, std::string_view text) {
    if (row.kind != ControlKind::Edit)
        return false;
    if (row.maxLength > 0 && int(text.size()) > row.maxLength)
        return false;
    // Backspace and Enter are keys, never characters of a text.
    return std::all_of(text.begin(), text.end(),
                       [&](char c) { return c != '\b' && c != '\r' && acceptsKey(row.filter, c); });
}

// Code 2 gives "edtCodeC".
std::string capcodeEditName(int code) {
    return "edtCode" + letter(code);
}

std::string capcodeCheckName(int code) {
    // Code B's box has its own name, so the numbered names skip 2: code A gives "chkCapCode1",
    // code C "chkCapCode3".
    return code == 1 ? "chkSecondAddress" : "chkCapCode" + digit(code);
}

std::string stepEditName(int code) {
    // "edtIncDec1".."edtIncDec6" for codes A..F.
    return "edtIncDec" + digit(code);
}

std::string alertTimeLabelName(int code) {
    // "lblAlerttime1".."lblAlerttime6" for codes A..F.
    return "lblAlerttime" + digit(code);
}

} // namespace tarnholm
