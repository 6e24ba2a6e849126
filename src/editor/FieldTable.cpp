#include "FieldTable.h"

#include "codeplug/BatteryRule.h"

#include <unordered_map>

namespace tarnholm {

namespace {

std::string letter(int code) {
    return std::string(1, char('A' + code));
}
std::string digit(int code) {
    return std::to_string(code + 1);
}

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

FieldRow label(std::string name, int page, int code = -1) {
    FieldRow r;
    r.name = std::move(name);
    r.kind = ControlKind::Label;
    r.page = page;
    r.code = code;
    return r;
}

FieldRow hidden(FieldRow r) {
    r.hidden = true;
    return r;
}

// The controls of one code, A..F. Focus codes follow the window's numbering, which is not a plain
// stride: code B's check box (8) comes before its edit (9), the other codes follow edit, check
// box, five alert boxes, time, cadence, repeat and Set.
void addCodeFamily(std::vector<FieldRow>& t, int k) {
    static const int kEditFocus[kCodeCount] = {4, 9, 34, 45, 56, 67};
    static const int kCheckFocus[kCodeCount] = {15, 8, 35, 46, 57, 68};
    static const int kBoxFocus[kCodeCount] = {16, 25, 36, 47, 58, 69};
    static const int kTimeFocus[kCodeCount] = {21, 30, 41, 52, 63, 74};
    static const char* const kOrdinal[kCodeCount] = {"first",  "second", "third",
                                                     "fourth", "fifth",  "sixth"};
    const std::string L = letter(k);
    const std::string d = digit(k);
    t.push_back(edit(capcodeEditName(k), 0, kEditFocus[k],
                     "Enter the pager Code " + L + " (Numeric - see HELP for valid ranges)",
                     KeyFilter::Digits, 7, FieldRule::Capcode, Binding::Capcode, k));
    FieldRow enable = check(capcodeCheckName(k), 0, kCheckFocus[k],
                            std::string("Activate the ") + kOrdinal[k] + " code in the pager",
                            Binding::CodeEnable, k);
    enable.hintOnClick = true;
    t.push_back(enable);
    struct Box {
        const char* name;
        std::string hint;
        int bit;
    };
    const Box boxes[] = {
        {"chkDefaultAlert",
         "Disable Default Alert in the Set" + L + " on Extend ID function visible",
         alertbit::DefaultAlert},
        {"chkVIB", "Enable vibrate Alert for Code " + L, alertbit::Vibrate},
        {"chkBEEP", "Enable beep Alert for Code " + L, alertbit::Beep},
        {"chkVoice", "Enable Voice in the Set" + L + " on the Voice segment visible",
         alertbit::Voice},
        {"chkLED", "Enable LED for Code " + L, alertbit::Led},
    };
    for (int i = 0; i < 5; ++i)
        t.push_back(check(boxes[i].name + d, 0, kBoxFocus[k] + i, boxes[i].hint, Binding::CodeFlag,
                          k, boxes[i].bit));
    t.push_back(edit("edtTime" + d, 0, kTimeFocus[k],
                     "Enter the pager Time for Code " + L + " (Numeric, 1-99)", KeyFilter::Digits,
                     2, FieldRule::Time, Binding::CodeTime, k));
    t.push_back(edit("edtCadence" + d, 0, kTimeFocus[k] + 1,
                     "Enter the pager Cadence for Code " + L + " (Numeric, 00,000,000-11,111,111)",
                     KeyFilter::Bit, 8, FieldRule::Cadence, Binding::CodeCadence, k));
    t.push_back(edit("edtRepeatcount" + d, 0, kTimeFocus[k] + 2,
                     "Enter the pager Repeat count for Code " + L + " (Numeric, 0-99)",
                     KeyFilter::Digits, 2, FieldRule::Repeat, Binding::CodeRepeat, k));
    t.push_back(button("btnSet" + d, 0, kTimeFocus[k] + 3,
                       "Press Set in the Time, LED1 Cadence, LED2 Cadence, Repeat cnt and Extend "
                       "ID",
                       -1, k));
    t.push_back(edit(stepEditName(k), 0, 80 + k, "Enter the I-D for Code " + L + " (Numeric, 0~8)",
                     KeyFilter::Step, 1, FieldRule::Step, Binding::IncDecStep, k));
    t.push_back(label(alertTimeLabelName(k), 0, k));
}

std::vector<FieldRow> buildTable() {
    std::vector<FieldRow> t;
    // Page 0, "POCSAG Address Option".
    FieldRow serial = edit("edtSerialNumber", 0, 0, "Pager Serial Number (Read Only)",
                           KeyFilter::Serial, 10, FieldRule::SerialNumber, Binding::SerialNumber);
    serial.readOnly = true;
    t.push_back(serial);
    t.push_back(edit("edtFrequency", 0, 2, "", KeyFilter::Decimal, 8, FieldRule::Frequency,
                     Binding::Frequency));
    for (const char* name : {"edtR", "edtN"}) {
        FieldRow r = edit(name, 0, -1, "", KeyFilter::None, 6, FieldRule::None,
                          name[3] == 'R' ? Binding::SynthR : Binding::SynthN);
        r.readOnly = true;
        t.push_back(hidden(r));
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
    t.push_back(baud);
    t.push_back(hidden(radio("rgpType", 0, 13,
                             {"F1 Help | Set code type for Code B to individual",
                              "F1 Help | Set code type for Code B to group"},
                             2, Binding::None)));
    FieldRow band = radio("rgpBandOption", 0, -1, {}, 2, Binding::BandOption);
    band.alwaysActs = true;
    t.push_back(band);
    FieldRow pll = radio("rgpPLLICOption", 0, -1, {}, 4, Binding::PllOption);
    pll.alwaysActs = true;
    t.push_back(hidden(pll));
    t.push_back(
        check("chkLEDFlashforever", 0, 86, "Enable LED Flash stay on", Binding::LedFlashStayOn));
    for (int k = 0; k < kCodeCount; ++k)
        addCodeFamily(t, k);
    t.push_back(check("chkAutoIncrementorDecrement", 0, 78, "Activate the Auto Increment/Decrement",
                      Binding::AutoIncDec));
    FieldRow incDec = radio("rgpCapCodeAutoIncrementDecrement", 0, 79,
                            {"Set CapCode Auto Increment, the auto an increment of the address.",
                             "Set CapCode Auto Decrement, the auto an decrement of the address."},
                            2, Binding::IncDecItem);
    incDec.hintOnClick = true;
    t.push_back(incDec);

    // Page 1, "Standard Option".
    FieldRow oor = check("chkOutofRangeIndicator", 1, 1,
                         "The pager will beep, vibrate and/or LED flash when an out of range "
                         "condition exists per the Out of Range alert settings",
                         Binding::OorIndicator);
    oor.hintOnClick = true;
    t.push_back(oor);
    FieldRow invert = check("chkInvertData", 1, 3, "Enable inverting of incoming message data",
                            Binding::InvertData);
    invert.hintOnClick = true;
    t.push_back(invert);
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
    for (int i = 0; i < kBatteryCount; ++i)
        t.push_back(hidden(
            edit(kBatteryNames[i], 1, 14 + i,
                 std::string("Enter the pager ") + kBatteryCaptions[i] + " (Numeric, 1.00-1.50)",
                 KeyFilter::Decimal, 4, FieldRule::Battery, Binding::Battery, -1, i)));
    t.push_back(hidden(edit("edtBEEPFrequency", 1, 26,
                            "Enter the pager BEEP Frequency (Numeric, 1000-4000)",
                            KeyFilter::Digits, 4, FieldRule::Beep, Binding::BeepDivider)));
    t.push_back(check("chkResetkey", 1, 27, "Enable Reset key for the pager", Binding::ResetKey));
    t.push_back(edit("edtOutofRangeTimer", 1, 28,
                     "Enter the pager Out of Range Timer for Out of Range Indicator (Numeric, "
                     "10-600)",
                     KeyFilter::Digits, 3, FieldRule::OorTimer, Binding::OorTimer));
    struct Alert {
        const char* prefix; // control name stem
        const char* repeat; // repeat edit suffix
        const char* title;  // as the hints name the alert
        const char* voiceHint;
        int boxFocus;
        Binding flags, time, cadence, rep;
    };
    const Alert alerts[] = {
        {"OutofRange", "Repeatcnt", "Out of Range Indicator",
         "Enable Voice for Out of Range Indicator", 29, Binding::OorFlag, Binding::OorTime,
         Binding::OorCadence, Binding::OorRepeat},
        {"PowerAlert", "Repeatcnt", "Power On Alert", "Enable Voice", 36, Binding::PowerFlag,
         Binding::PowerTime, Binding::PowerCadence, Binding::PowerRepeat},
    };
    for (const Alert& a : alerts) {
        const std::string p = a.prefix;
        const std::string title = a.title;
        t.push_back(check("chk" + p + "VIB", 1, a.boxFocus, "Enable vibrate Alert for " + title,
                          a.flags, -1, alertbit::Vibrate));
        t.push_back(check("chk" + p + "BEEP", 1, a.boxFocus + 1, "Enable beep Alert for " + title,
                          a.flags, -1, alertbit::Beep));
        t.push_back(check("chk" + p + "Voice", 1, a.boxFocus + 2, a.voiceHint, a.flags, -1,
                          alertbit::Voice));
        t.push_back(check("chk" + p + "LED", 1, a.boxFocus + 3, "Enable LED for " + title, a.flags,
                          -1, alertbit::Led));
        t.push_back(edit("edt" + p + "Time", 1, a.boxFocus + 4,
                         "Enter the pager Time for " + title + " (Numeric, 1-99)",
                         KeyFilter::Digits, 2, FieldRule::Time, a.time));
        t.push_back(
            edit("edt" + p + "Cadence", 1, a.boxFocus + 5,
                 "Enter the pager Cadence for " + title + " (Numeric, 00,000,000-11,111,111)",
                 KeyFilter::Bit, 8, FieldRule::Cadence, a.cadence));
        t.push_back(edit("edt" + p + a.repeat, 1, a.boxFocus + 6,
                         "Enter the pager Repeat count for " + title + " (Numeric, 0-99)",
                         KeyFilter::Digits, 2, FieldRule::Repeat, a.rep));
    }
    t.push_back(edit("edtPowerLEDON", 1, 43, "Enter the pager Standby Power LED ON (Numeric, 1-30)",
                     KeyFilter::Digits, 2, FieldRule::LedOn, Binding::StandbyLedOn));
    t.push_back(edit("edtPowerLEDOFF", 1, 44,
                     "Enter the pager Standby Power LED OFF (Numeric, 1-100)", KeyFilter::Digits, 3,
                     FieldRule::LedOff, Binding::StandbyLedOff));
    t.push_back(label("lblOutofRangeAlerttime", 1));
    t.push_back(label("lblPowerAlertAlerttime", 1));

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

const std::vector<FieldRow>& fieldTable() {
    static const std::vector<FieldRow> table = buildTable();
    return table;
}

int fieldIndex(std::string_view name) {
    const auto& m = indexMap();
    const auto it = m.find(name);
    return it == m.end() ? -1 : it->second;
}

const FieldRow* findField(std::string_view name) {
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &fieldTable()[std::size_t(i)];
}

std::vector<std::string> controlNames() {
    std::vector<std::string> names;
    for (const auto& r : fieldTable())
        names.push_back(r.name);
    return names;
}

std::string capcodeEditName(int code) {
    return "edtCode" + letter(code);
}

std::string capcodeCheckName(int code) {
    return code == 1 ? "chkSecondAddress" : "chkCapCode" + digit(code);
}

std::string stepEditName(int code) {
    return "edtIncDec" + digit(code);
}

std::string alertTimeLabelName(int code) {
    return "lblAlerttime" + digit(code);
}

} // namespace tarnholm
