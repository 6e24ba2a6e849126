#include "EditorModel.h"

#include "codeplug/BatteryRule.h"
#include "codeplug/Capcodes.h"
#include "codeplug/Encodings.h"
#include "codeplug/FieldRules.h"
#include "codeplug/Synth.h"

#include <cstdio>
#include <stdexcept>

namespace tarnholm {

namespace {

const char* const kOorHint = "The pager will beep, vibrate and/or LED flash when an out of range "
                             "condition exists per the Out of Range alert settings";

std::string digit(int code) {
    return std::to_string(code + 1);
}

std::string hex24(u32 w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", w & 0xFFFFFF);
    return buf;
}

// Integer of an edit text for the alert-time labels; a text that is no number counts as 0.
int intOf(const std::string& text) {
    if (text.empty() || text.size() > 6)
        return 0;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return 0;
        v = v * 10 + (c - '0');
    }
    return v;
}

// Image offset of the byte a time, cadence or repeat edit stores.
int alertOffset(const FieldRow& r) {
    switch (r.binding) {
    case Binding::CodeTime:
        return CodeplugImage::codeRecord(r.code) + rec::AlertTime;
    case Binding::CodeCadence:
        return CodeplugImage::codeRecord(r.code) + rec::AlertCadence;
    case Binding::CodeRepeat:
        return CodeplugImage::codeRecord(r.code) + rec::AlertRepeat;
    case Binding::OorTime:
        return off::OorTime;
    case Binding::OorCadence:
        return off::OorCadence;
    case Binding::OorRepeat:
        return off::OorRepeat;
    case Binding::PowerTime:
        return off::PowerOnTime;
    case Binding::PowerCadence:
        return off::PowerOnCadence;
    case Binding::PowerRepeat:
        return off::PowerOnRepeat;
    default:
        throw std::logic_error("no alert byte for " + r.name);
    }
}

// Alert-time label 0..5 (codes), 6 (out of range), 7 (power on) and the edits it is made of.
struct LabelSource {
    std::string label, time, repeat;
};
LabelSource labelSource(int index) {
    if (index < kCodeCount)
        return {alertTimeLabelName(index), "edtTime" + digit(index),
                "edtRepeatcount" + digit(index)};
    if (index == kCodeCount)
        return {"lblOutofRangeAlerttime", "edtOutofRangeTime", "edtOutofRangeRepeatcnt"};
    return {"lblPowerAlertAlerttime", "edtPowerAlertTime", "edtPowerAlertRepeatcnt"};
}
int labelIndexOf(const FieldRow& r) {
    switch (r.binding) {
    case Binding::CodeTime:
    case Binding::CodeRepeat:
        return r.code;
    case Binding::OorTime:
    case Binding::OorRepeat:
        return kCodeCount;
    case Binding::PowerTime:
    case Binding::PowerRepeat:
        return kCodeCount + 1;
    default:
        return -1;
    }
}

const char* const kOorDependents[] = {"edtOutofRangeTimer",     "chkOutofRangeVIB",
                                      "chkOutofRangeBEEP",      "chkOutofRangeLED",
                                      "edtOutofRangeTime",      "edtOutofRangeCadence",
                                      "edtOutofRangeRepeatcnt", "lblOutofRangeAlerttime"};

} // namespace

EditorModel::EditorModel(CodeplugImage& image, EditorState& state, Prompter& prompter)
    : m_image(image), m_state(state), m_prompter(&prompter), m_views(fieldTable().size()) {
    for (int k = 0; k < kCodeCount; ++k) {
        mut(capcodeEditName(k)).text = "0000000";
        mut("chkVoice" + digit(k)).enabled = false;
        ControlView& step = mut(stepEditName(k));
        step.text = std::to_string(m_state.incDecSteps[std::size_t(k)]);
        step.enabled = false;
    }
    mut("chkOutofRangeVoice").enabled = false;
    mut("chkPowerAlertVoice").enabled = false;
    mut("rgpBandOption").enabled = false;
    mut("rgpPLLICOption").enabled = false;
    mut("rgpPLLICOption").item = m_state.pllItem;
    mut("chkAutoIncrementorDecrement").checked = m_state.autoIncDec;
    ControlView& incDec = mut("rgpCapCodeAutoIncrementDecrement");
    incDec.item = m_state.incDecItem;
    incDec.enabled = m_state.autoIncDec;
}

const FieldRow& EditorModel::row(std::string_view control) const {
    const FieldRow* r = findField(control);
    if (!r)
        throw std::out_of_range("unknown control " + std::string(control));
    return *r;
}

const ControlView& EditorModel::view(std::string_view control) const {
    const int i = fieldIndex(control);
    if (i < 0)
        throw std::out_of_range("unknown control " + std::string(control));
    return m_views[std::size_t(i)];
}

ControlView& EditorModel::mut(std::string_view control) {
    const int i = fieldIndex(control);
    if (i < 0)
        throw std::out_of_range("unknown control " + std::string(control));
    return m_views[std::size_t(i)];
}

std::vector<std::string> EditorModel::controlNames() {
    return tarnholm::controlNames();
}

SetDialogRequest EditorModel::takeSetDialogRequest() {
    SetDialogRequest r = m_setRequest;
    m_setRequest = {};
    return r;
}

void EditorModel::setHint(const std::string& hint) {
    m_hint = hint;
}

std::string EditorModel::hintFor(const FieldRow& r) const {
    if (r.rule == FieldRule::Frequency)
        return frequencyHint(m_state.bandClass, m_state.subBand);
    if (r.kind == ControlKind::Radio) {
        const int item = view(r.name).item;
        if (item < 0 || item >= int(r.hints.size()))
            return {};
        return r.hints[std::size_t(item)];
    }
    return r.hints.empty() ? std::string() : r.hints.front();
}

void EditorModel::focusCodesFor(const FieldRow& r) {
    if (r.kind == ControlKind::Button && r.command >= 0) {
        m_state.currentCommand = r.command;
        m_state.currentField1 = -1;
        m_state.currentField2 = -1;
    } else if (r.focusCode >= 0) {
        if (r.page == 0)
            m_state.currentField1 = r.focusCode;
        else
            m_state.currentField2 = r.focusCode;
        m_state.currentCommand = -1;
    }
    const std::string hint = hintFor(r);
    if (!hint.empty())
        setHint(hint);
    if (r.rule == FieldRule::Frequency)
        m_state.lastFrequencyText = view(r.name).text;
}

void EditorModel::enter(std::string_view control) {
    const FieldRow& r = row(control);
    if (r.kind == ControlKind::Label)
        return;
    if (r.page != kNoPage && r.page != m_state.activePage)
        setPage(r.page);
    m_focus = r.name;
    m_selectAll = r.kind == ControlKind::Edit;
    focusCodesFor(r);
}

void EditorModel::enterPageControl() {
    m_focus.clear();
    m_hint.clear();
    m_state.currentField1 = -1;
    m_state.currentField2 = -1;
    m_state.currentCommand = -1;
}

bool EditorModel::typeKey(std::string_view control, char key) {
    const FieldRow& r = row(control);
    if (r.kind != ControlKind::Edit || !view(control).enabled)
        return false;
    if (m_focus != r.name && !moveFocus(control))
        return false;
    if (key == '\r') {
        pressEnter(control);
        return true;
    }
    if (r.readOnly || !acceptsKey(r.filter, key))
        return false;
    std::string& text = mut(control).text;
    if (key == '\b') {
        if (m_selectAll)
            text.clear();
        else if (!text.empty())
            text.pop_back();
        m_selectAll = false;
        return true;
    }
    if (m_selectAll) {
        text.clear();
        m_selectAll = false;
    }
    if (r.maxLength > 0 && int(text.size()) >= r.maxLength)
        return false;
    text += key;
    return true;
}

void EditorModel::typeText(std::string_view control, std::string_view keys) {
    for (char c : keys)
        typeKey(control, c);
}

void EditorModel::setText(std::string_view control, std::string text) {
    mut(control).text = std::move(text);
    if (m_focus == control)
        m_selectAll = false;
}

void EditorModel::show(const RuleOutcome& outcome) {
    outcome.show(*m_prompter);
}

CapcodeEdits EditorModel::capcodeEdits() const {
    CapcodeEdits e;
    for (int k = 0; k < kCodeCount; ++k) {
        e.texts[std::size_t(k)] = view(capcodeEditName(k)).text;
        e.enabled[std::size_t(k)] = view(capcodeCheckName(k)).checked;
    }
    return e;
}

void EditorModel::takeCapcodeTexts(const CapcodeEdits& edits) {
    for (int k = 0; k < kCodeCount; ++k)
        mut(capcodeEditName(k)).text = edits.texts[std::size_t(k)];
}

FieldOutcome EditorModel::runCapcode(int code) {
    CapcodeEdits edits = capcodeEdits();
    const CapcodeOutcome c = commitCapcode(code, edits, m_image);
    takeCapcodeTexts(edits);
    FieldOutcome out;
    static_cast<RuleOutcome&>(out) = c;
    out.rejected = c.rejected;
    return out;
}

FieldOutcome EditorModel::runRule(const FieldRow& r) {
    const std::string text = view(r.name).text;
    FieldOutcome out;
    switch (r.rule) {
    case FieldRule::None:
        out.text = text;
        return out;
    case FieldRule::Frequency: {
        FrequencyContext ctx{m_state.bandClass, m_state.subBand, m_state.synth,
                             m_state.lastFrequencyText};
        out = frequencyRule(text, m_image, ctx);
        m_state.lastFrequencyText = ctx.lastAccepted;
        if (out.imageChanged) {
            mut("edtR").text = hex24(m_image.synthR());
            mut("edtN").text = hex24(m_image.synthN());
        }
        break;
    }
    case FieldRule::Capcode:
        out = runCapcode(r.code);
        break;
    case FieldRule::Time:
        out = timeRule(text, m_image, alertOffset(r));
        break;
    case FieldRule::Cadence:
        out = cadenceRule(text, m_image, alertOffset(r));
        break;
    case FieldRule::Repeat:
        out = repeatRule(text, m_image, alertOffset(r));
        break;
    case FieldRule::OorTimer:
        out = oorTimerRule(text, m_image);
        if (out.imageChanged)
            m_state.oorTimerRuleRan = true;
        break;
    case FieldRule::LedOn:
        out = ledOnRule(text, m_image);
        break;
    case FieldRule::LedOff:
        out = ledOffRule(text, m_image);
        break;
    case FieldRule::Beep:
        out = beepRule(text, m_image);
        break;
    case FieldRule::Battery: {
        const RuleOutcome b = applyBatteryRule(text, r.index, m_image);
        static_cast<RuleOutcome&>(out) = b;
        // Only a text that is no number at all leaves the image alone.
        out.rejected = !b.imageChanged;
        out.stopsCommand = out.stopsCommand || out.rejected;
        break;
    }
    case FieldRule::SerialNumber:
        out = serialNumberRule(text, m_image);
        break;
    case FieldRule::Step:
        out = stepRule(text, m_state.incDecSteps[std::size_t(r.code)]);
        break;
    }
    mut(r.name).text = out.text;
    const int label = labelIndexOf(r);
    if (label >= 0)
        updateAlertLabel(label);
    show(out);
    return out;
}

FieldOutcome EditorModel::pressEnter(std::string_view control) {
    const FieldRow& r = row(control);
    if (r.kind != ControlKind::Edit)
        return {};
    return runRule(r);
}

FieldOutcome EditorModel::leave(std::string_view control) {
    const FieldRow& r = row(control);
    FieldOutcome out;
    const bool filling =
        (r.page == 0 && m_state.fillingPage1) || (r.page == 1 && m_state.fillingPage2);
    // The serial number is checked on Enter and as the pending field only.
    if (r.kind == ControlKind::Edit && !filling && !r.readOnly && view(control).enabled)
        out = runRule(r);
    if (out.focusBack) {
        m_focus = r.name;
        m_selectAll = true;
        focusCodesFor(r);
    } else if (m_focus == r.name) {
        m_focus.clear();
    }
    return out;
}

bool EditorModel::moveFocus(std::string_view control) {
    if (!m_focus.empty() && m_focus != control) {
        const std::string from = m_focus;
        if (leave(from).focusBack)
            return false;
    }
    enter(control);
    return true;
}

void EditorModel::setCodeControlsEnabled(int code, bool on) {
    const std::string d = digit(code);
    // The voice boxes stay disabled: this pager family has no voice option in the window.
    for (const std::string& name : {capcodeEditName(code), "chkDefaultAlert" + d, "chkVIB" + d,
                                    "chkBEEP" + d, "chkLED" + d, "edtTime" + d, "edtCadence" + d,
                                    "edtRepeatcount" + d, "btnSet" + d, alertTimeLabelName(code)})
        mut(name).enabled = on;
    mut(stepEditName(code)).enabled = on && view("chkAutoIncrementorDecrement").checked;
}

void EditorModel::updateAlertLabel(int index) {
    const LabelSource s = labelSource(index);
    mut(s.label).text = alertTimeText(intOf(view(s.time).text), intOf(view(s.repeat).text), 8);
}

void EditorModel::clickCheck(const FieldRow& r) {
    const bool on = view(r.name).checked;
    switch (r.binding) {
    case Binding::CodeFlag:
        m_image.setCodeFlag(r.code, r.index, on);
        break;
    case Binding::CodeEnable:
        setCodeControlsEnabled(r.code, on);
        if (!on) {
            m_image.setCodeOff(r.code, true);
        } else if (isDuplicate(capcodeEdits(), r.code)) {
            // The disable bit stays set; the user has to change the address first.
            m_prompter->show(MessageBox::plain(kDuplicateMessage));
            m_focus = capcodeEditName(r.code);
            m_selectAll = true;
            focusCodesFor(row(m_focus));
        } else {
            m_image.setCodeOff(r.code, false);
        }
        break;
    case Binding::InvertData:
        m_image.setInvertData(on);
        break;
    case Binding::OorIndicator:
        m_image.setBit(off::OorTimer, 7, on);
        for (const char* name : kOorDependents)
            mut(name).enabled = on;
        break;
    case Binding::OorFlag:
        m_image.setBit(off::OorFlags, r.index, on);
        break;
    case Binding::PowerFlag:
        m_image.setBit(off::PowerOnFlags, r.index, on);
        break;
    case Binding::ResetKey:
        m_image.setBit(off::PowerOnFlags, 4, on);
        break;
    case Binding::LedFlashStayOn:
        m_image.setBit(off::ScaleFlags, 2, on);
        break;
    case Binding::AutoIncDec:
        m_state.autoIncDec = on;
        mut("rgpCapCodeAutoIncrementDecrement").enabled = on;
        for (int k = 0; k < kCodeCount; ++k)
            mut(stepEditName(k)).enabled = on && view(capcodeCheckName(k)).checked;
        break;
    default:
        break;
    }
}

void EditorModel::click(std::string_view control) {
    const FieldRow& r = row(control);
    ControlView& v = mut(control);
    if (!v.enabled && !r.alwaysActs)
        return;
    const bool filling =
        (r.page == 0 && m_state.fillingPage1) || (r.page == 1 && m_state.fillingPage2);
    switch (r.kind) {
    case ControlKind::Check:
        v.checked = !v.checked;
        if (filling && !r.alwaysActs)
            return;
        // These boxes record themselves as the page's current field on a click too, so that the
        // help topic and the hint follow the click even when the box kept the focus.
        if (r.hintOnClick)
            focusCodesFor(r);
        clickCheck(r);
        break;
    case ControlKind::Radio:
        if (v.item >= 0)
            selectItem(control, v.item);
        break;
    case ControlKind::Button:
        if (r.command >= 0) {
            m_focus = r.name;
            focusCodesFor(r);
        } else if (r.code >= 0) {
            const std::string d = digit(r.code);
            m_setRequest = {r.code, !view("chkDefaultAlert" + d).checked,
                            view("chkVoice" + d).checked};
        }
        break;
    default:
        break;
    }
}

void EditorModel::applyItem(const FieldRow& r, int item) {
    switch (r.binding) {
    case Binding::BaudRate: {
        static const u8 kCodes[3] = {1, 2, 7};
        m_image.setBaudCode(kCodes[item]);
        applyDecoderConstants(m_image, false);
        break;
    }
    case Binding::BandOption:
        m_image.setBit(off::Band, 6, item == 1);
        break;
    case Binding::PllOption:
        applyPllPreset(m_image, item, m_state.bandClass, m_state.subBand);
        decodeSynthConfig(m_image, m_state.bandClass, m_state.synth);
        m_state.pllItem = item;
        break;
    case Binding::IncDecItem:
        m_state.incDecItem = item;
        break;
    default:
        break;
    }
}

void EditorModel::selectItem(std::string_view control, int item) {
    const FieldRow& r = row(control);
    ControlView& v = mut(control);
    if (r.kind != ControlKind::Radio || item < 0 || item >= r.items)
        return;
    if (!v.enabled && !r.alwaysActs)
        return;
    v.item = item;
    const bool filling =
        (r.page == 0 && m_state.fillingPage1) || (r.page == 1 && m_state.fillingPage2);
    if (filling && !r.alwaysActs)
        return;
    if (r.hintOnClick)
        setHint(hintFor(r));
    applyItem(r, item);
}

bool EditorModel::commitPending() {
    const int page = m_state.activePage;
    const int code = page == 0 ? m_state.currentField1 : m_state.currentField2;
    if (code < 0)
        return true;
    for (const FieldRow& r : fieldTable()) {
        if (r.page != page || r.focusCode != code || r.kind != ControlKind::Edit ||
            r.rule == FieldRule::None)
            continue;
        const FieldOutcome out = runRule(r);
        if (out.focusBack) {
            m_focus = r.name;
            m_selectAll = true;
        }
        return !out.stopsCommand;
    }
    return true;
}

void EditorModel::programFinished() {
    if (m_state.activePage == 0)
        m_state.currentField1 = -1;
    else
        m_state.currentField2 = -1;
    m_state.currentCommand = 2;
}

void EditorModel::setPage(int page) {
    refreshPage(page);
}

void EditorModel::refreshPage(int page) {
    m_state.activePage = page;
    m_hint.clear();
    applyDecoderConstants(m_image, m_image.pllType() == 2);
    m_state.currentField1 = -1;
    m_state.currentField2 = -1;
    m_state.currentCommand = -1;
    if (page == 1) {
        m_state.currentField2 = 1;
        setHint(kOorHint);
        m_state.fillingPage2 = true;
        fillPage1();
        m_state.fillingPage2 = false;
        m_focus = "chkOutofRangeIndicator";
        m_selectAll = false;
    } else {
        m_state.fillingPage1 = true;
        fillPage0();
        m_state.fillingPage1 = false;
        const std::string hint = frequencyHint(m_state.bandClass, m_state.subBand);
        if (!hint.empty())
            setHint(hint);
        m_state.currentField1 = 2;
        m_focus = "edtFrequency";
        m_selectAll = true;
        m_state.lastFrequencyText = view("edtFrequency").text;
    }
}

void EditorModel::showCapcode(int code) {
    mut(capcodeEditName(code)).text = displayCapcode(m_image, code);
}

void EditorModel::fillPage0() {
    m_state.pllItem = normalizeSynth(m_image, m_state.bandClass, m_state.subBand, m_state.synth);
    mut("rgpPLLICOption").item = m_state.pllItem;

    std::string serial;
    for (int i = 0; i < off::SerialNumberSize; ++i) {
        const u8 b = m_image.byte(off::SerialNumber + i);
        if (b == 0)
            break;
        serial += char(b);
    }
    mut("edtSerialNumber").text = serial;
    mut("edtR").text = hex24(m_image.synthR());
    mut("edtN").text = hex24(m_image.synthN());

    const long long hz =
        decodeFrequency(m_image, m_state.synth, m_state.bandClass, m_state.subBand);
    if (m_state.subBand == 0) {
        const int detected = detectSubBand(hz, m_state.bandClass);
        if (detected != 0) {
            m_image.setSubBand(detected);
            m_state.subBand = detected;
        }
    }
    if (synthExactRule(m_image, m_state.synth, m_state.bandClass))
        m_image.setSynthExact(true);
    mut("edtFrequency").text = frequencyText(hz);

    switch (m_image.baudCode()) {
    case 1:
        mut("rgpCodingFormatBaudRate").item = 0;
        break;
    case 2:
        mut("rgpCodingFormatBaudRate").item = 1;
        break;
    case 7:
        mut("rgpCodingFormatBaudRate").item = 2;
        break;
    default:
        break;
    }
    mut("rgpBandOption").item = m_image.narrowBand() ? 1 : 0;
    mut("chkLEDFlashforever").checked = m_image.ledFlashStayOn();

    for (int k = 0; k < kCodeCount; ++k) {
        const std::string d = digit(k);
        const bool on = !m_image.codeOff(k);
        mut(capcodeCheckName(k)).checked = on;
        setCodeControlsEnabled(k, on);
        showCapcode(k);
        static const char* const kBoxes[5] = {"chkDefaultAlert", "chkVIB", "chkBEEP", "chkVoice",
                                              "chkLED"};
        static const int kBits[5] = {alertbit::DefaultAlert, alertbit::Vibrate, alertbit::Beep,
                                     alertbit::Voice, alertbit::Led};
        for (int i = 0; i < 5; ++i)
            mut(kBoxes[i] + d).checked = m_image.codeFlag(k, kBits[i]);
        mut("edtTime" + d).text = std::to_string(timeFromByte(m_image.alertTimeByte(k)));
        mut("edtCadence" + d).text = cadenceToText(m_image.alertCadence(k));
        mut("edtRepeatcount" + d).text = std::to_string(m_image.alertRepeat(k));
        updateAlertLabel(k);
    }
}

void EditorModel::fillPage1() {
    mut("chkInvertData").checked = m_image.invertData();
    for (const FieldRow& r : fieldTable())
        if (r.binding == Binding::Battery)
            mut(r.name).text = batteryDisplayText(m_image, r.index);

    const bool indicator = m_image.oorIndicator();
    mut("chkOutofRangeIndicator").checked = indicator;
    mut("edtOutofRangeTimer").text =
        std::to_string(oorTimerSeconds(m_image, m_state.patchVersion, m_state.oorTimerRuleRan));
    for (const char* name : kOorDependents)
        mut(name).enabled = indicator;
    struct Group {
        const char* prefix;
        int flags, time, cadence, repeat, label;
    };
    const Group groups[] = {
        {"OutofRange", off::OorFlags, off::OorTime, off::OorCadence, off::OorRepeat, kCodeCount},
        {"PowerAlert", off::PowerOnFlags, off::PowerOnTime, off::PowerOnCadence, off::PowerOnRepeat,
         kCodeCount + 1},
    };
    for (const Group& g : groups) {
        const std::string p = g.prefix;
        mut("chk" + p + "VIB").checked = m_image.bit(g.flags, alertbit::Vibrate);
        mut("chk" + p + "BEEP").checked = m_image.bit(g.flags, alertbit::Beep);
        mut("chk" + p + "Voice").checked = m_image.bit(g.flags, alertbit::Voice);
        mut("chk" + p + "LED").checked = m_image.bit(g.flags, alertbit::Led);
        mut("edt" + p + "Time").text = std::to_string(timeFromByte(m_image.byte(g.time)));
        mut("edt" + p + "Cadence").text = cadenceToText(m_image.byte(g.cadence));
        mut("edt" + p + "Repeatcnt").text = std::to_string(m_image.byte(g.repeat));
        updateAlertLabel(g.label);
    }

    const bool scale = m_image.newScale();
    int on = ledTenthsFromTicks(m_image.standbyLedOn(), scale);
    if (on < 1 || on > 30) {
        on = kLedOnDefaultTenths;
        m_image.setStandbyLedOn(ledTicksFromTenths(on, scale));
    }
    int offTime = ledTenthsFromTicks(m_image.standbyLedOff(), scale);
    if (offTime < 1 || offTime > 100) {
        offTime = kLedOffDefaultTenths;
        m_image.setStandbyLedOff(ledTicksFromTenths(offTime, scale));
    }
    mut("edtPowerLEDON").text = std::to_string(on);
    mut("edtPowerLEDOFF").text = std::to_string(offTime);
    mut("edtBEEPFrequency").text = std::to_string(beepHertz(m_image.beepDivider()));
    mut("chkResetkey").checked = m_image.resetKey();
}

void EditorModel::completeImage(bool useType2Table) {
    const auto texts = tarnholm::completeImage(m_image, useType2Table, *m_prompter);
    for (const FieldRow& r : fieldTable())
        if (r.binding == Binding::Battery)
            mut(r.name).text = texts[std::size_t(r.index)];
}

void EditorModel::showStandbyLed() {
    const bool scale = m_image.newScale();
    mut("edtPowerLEDON").text = std::to_string(ledTenthsFromTicks(m_image.standbyLedOn(), scale));
    mut("edtPowerLEDOFF").text = std::to_string(ledTenthsFromTicks(m_image.standbyLedOff(), scale));
}

std::string EditorModel::checkOorTimerForFirmware(int firmwareVersion, int patchVersion) {
    const OorTimerCheck c =
        oorTimerForFirmware(m_image, firmwareVersion, patchVersion, m_state.oorTimerRuleRan);
    show(c);
    // From here on the image's own unit bit tells how the timer counts: the five-second rule set
    // it, the older firmware's whole seconds cleared it.
    m_state.oorTimerRuleRan = false;
    mut("edtOutofRangeTimer").text = c.text;
    return c.text;
}

bool EditorModel::confirmLedFlashStayOn(int firmwareVersion) {
    const auto question = ledFlashStayOnQuestion(m_image, firmwareVersion);
    if (!question)
        return true;
    return m_prompter->show(*question) == Answer::Yes;
}

bool EditorModel::advanceCapcodes() {
    if (!m_state.autoIncDec)
        return false;
    // Start from what was just programmed, not from the edits: after a load or a read shown on
    // the second page the address edits still hold the previous codeplug's values.
    CapcodeEdits edits = capcodeEditsOf(m_image);
    const AdvanceOutcome out =
        tarnholm::advanceCapcodes(edits, m_state.incDecSteps, m_state.incDecItem == 1, m_image);
    for (const MessageBox& box : out.boxes)
        m_prompter->show(box);
    takeCapcodeTexts(edits);
    return out.applied;
}

bool EditorModel::applyEntry(std::string_view control, std::string_view value, Prompter& prompter,
                             std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    const FieldRow* r = findField(control);
    if (!r)
        return refuse("unknown control");
    struct Swap {
        Prompter*& slot;
        Prompter* saved;
        ~Swap() { slot = saved; }
    } swap{m_prompter, m_prompter};
    m_prompter = &prompter;

    if (r->page != kNoPage && r->page != m_state.activePage)
        setPage(r->page);
    const ControlView& v = view(control);
    if (!v.enabled && !r->alwaysActs)
        return refuse("control is disabled");
    switch (r->kind) {
    case ControlKind::Edit: {
        if (r->readOnly && r->rule != FieldRule::SerialNumber)
            return refuse("control is read-only");
        if (r->maxLength > 0 && int(value.size()) > r->maxLength)
            return refuse("longer than " + std::to_string(r->maxLength) + " characters");
        for (char c : value)
            if (!acceptsKey(r->filter, c) || c == '\b')
                return refuse(std::string("character '") + c + "' not accepted");
        enter(control);
        setText(control, std::string(value));
        const FieldOutcome out = pressEnter(control);
        return !out.rejected && !out.stopsCommand;
    }
    case ControlKind::Check: {
        if (value != "0" && value != "1")
            return refuse("expected 0 or 1");
        const bool want = value == "1";
        if (v.checked != want)
            click(control);
        if (r->binding == Binding::CodeEnable && want && m_image.codeOff(r->code))
            return false; // the duplicate test kept the code switched off
        return true;
    }
    case ControlKind::Radio: {
        if (value.empty() || value.size() > 2)
            return refuse("expected an item number");
        int item = 0;
        for (char c : value) {
            if (c < '0' || c > '9')
                return refuse("expected an item number");
            item = item * 10 + (c - '0');
        }
        if (item >= r->items)
            return refuse("item out of range 0.." + std::to_string(r->items - 1));
        selectItem(control, item);
        return true;
    }
    default:
        return refuse("not an entry field");
    }
}

} // namespace tarnholm
