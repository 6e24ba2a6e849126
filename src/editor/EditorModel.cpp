/*
 * Holds the view of every control on the editor's two pages and moves values between those views
 * and the codeplug image. display decodes an image field into its view; store and the field rules
 * write a view back. enterRow, leave and moveFocus run the rules the way focus changes in the
 * window do. Boxes raised by rules are queued in m_pending; with immediate delivery they are shown
 * when the outermost Action ends, while entry sends its own boxes to the caller's prompter. Views
 * share fieldTable's indexes, and changes are found by comparing each view with its last seen
 * copy, so callers poll takeChangedControls.
 */
#include "EditorModel.h"

#include "codeplug/BatteryRule.h"
#include "codeplug/Capcodes.h"
#include "codeplug/Encodings.h"
#include "codeplug/FieldRules.h"
#include "codeplug/Synth.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace tarnholm {

namespace {

const char* const kOorHint = "The pager will beep, vibrate and/or LED flash when an out of range "
                             "condition exists per the Out of Range alert settings";

// Control names number the codes from 1, so code 0 gives "1".
std::string digit(int code) {
    return std::to_string(code + 1);
}

// Six uppercase hex digits of the low 24 bits, zero-padded: 0xAB gives "0000AB".
std::string hex24(u32 w) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06X", w & 0xFFFFFF);
    return buf;
}

// Integer of an edit text for the alert-time labels; a text that is no number counts as 0.
int intOf(const std::string& text) {
    // More than six characters also reads as 0, which keeps v * 10 far from int overflow.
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

} // namespace

// Scope guard around each public action. Nested actions only count depth, so queued boxes are
// shown once, when the outermost ends, and not while an exception unwinds; then they stay queued.
class EditorModel::Action {
public:
    explicit Action(EditorModel& model) : m_model(model) { ++m_model.m_actionDepth; }
    ~Action() {
        if (--m_model.m_actionDepth == 0 && m_model.m_delivery == BoxDelivery::Immediate &&
            std::uncaught_exceptions() == 0)
            m_model.deliverPending(*m_model.m_prompter);
    }
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;

private:
    EditorModel& m_model;
};

// Capcode edits start as seven zeros, and state-bound and preset controls are shown from the
// state. Other image-backed controls stay empty until fillPage runs for their page.
EditorModel::EditorModel(CodeplugImage& image, EditorState& state, Prompter& prompter)
    : m_image(image), m_state(state), m_prompter(&prompter), m_views(fieldTable().size()) {
    for (const FieldRow& r : fieldTable()) {
        ControlView& v = mut(r);
        if (r.startsDisabled)
            v.enabled = false;
        if (r.codec == Codec::Capcode)
            v.text = "0000000";
        else if (r.codec == Codec::State || r.codec == Codec::PllPreset)
            display(r);
    }
    // The auto increment controls follow their box from the start; the code controls wait for the
    // first refresh.
    followEnabling(row("chkAutoIncrementorDecrement"));
}

// An unknown name throws out_of_range; pressButton and applyEntry instead report it through why.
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

// Rows are elements of the one table, so their position is their view's index.
ControlView& EditorModel::mut(const FieldRow& r) {
    return m_views[std::size_t(&r - fieldTable().data())];
}

const ControlView& EditorModel::view(const FieldRow& r) const {
    return m_views[std::size_t(&r - fieldTable().data())];
}

std::vector<std::string> EditorModel::controlNames() {
    return tarnholm::controlNames();
}

// Read once: the request is reset to its default, so a second take returns an empty request until
// another Set button click.
SetDialogRequest EditorModel::takeSetDialogRequest() {
    SetDialogRequest r = m_setRequest;
    m_setRequest = {};
    return r;
}

// Revisions are worked out on demand. Each view that differs from its last seen copy gets the next
// number from one counter, which the hint line shares. On the first call the copies start as
// default views, so every control already changed from its default gets a revision then.
void EditorModel::syncRevisions() const {
    if (m_seenViews.size() != m_views.size()) {
        m_seenViews.assign(m_views.size(), ControlView{});
        m_revisions.assign(m_views.size(), 0);
    }
    for (std::size_t i = 0; i < m_views.size(); ++i)
        if (!(m_views[i] == m_seenViews[i])) {
            m_seenViews[i] = m_views[i];
            m_revisions[i] = ++m_revision;
        }
    if (m_hint != m_seenHint) {
        m_seenHint = m_hint;
        m_hintRevision = ++m_revision;
    }
}

// Returns each control whose revision is newer than the last take, plus the hint line's name. With
// revisions 3 and 5 and a last take at 4, only the control at 5 is returned; the take mark then
// moves to the newest revision.
std::vector<std::string> EditorModel::takeChangedControls() {
    syncRevisions();
    std::vector<std::string> names;
    const auto& table = fieldTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (m_revisions[i] > m_takenRevision)
            names.push_back(table[i].name);
    if (m_hintRevision > m_takenRevision)
        names.push_back(kHintLineName);
    m_takenRevision = m_revision;
    return names;
}

unsigned long EditorModel::revision() const {
    syncRevisions();
    return m_revision;
}

// The hint line's name is not in fieldTable; it is answered from m_hintRevision.
unsigned long EditorModel::revision(std::string_view control) const {
    syncRevisions();
    if (control == kHintLineName)
        return m_hintRevision;
    const int i = fieldIndex(control);
    if (i < 0)
        throw std::out_of_range("unknown control " + std::string(control));
    return m_revisions[std::size_t(i)];
}

bool EditorModel::acceptsText(std::string_view control, std::string_view text) const {
    return tarnholm::acceptsText(row(control), text);
}

std::vector<MessageBox> EditorModel::takePendingBoxes() {
    std::vector<MessageBox> boxes;
    boxes.swap(m_pending);
    return boxes;
}

std::string EditorModel::takeFocusRequest() {
    std::string f;
    f.swap(m_focusRequest);
    return f;
}

void EditorModel::requestFocus(const std::string& control) {
    m_focus = control;
    m_focusRequest = control;
}

void EditorModel::raise(const MessageBox& box) {
    m_pending.push_back(box);
}

void EditorModel::raise(const RuleOutcome& outcome) {
    for (const MessageBox& box : outcome.boxes)
        raise(box);
}

void EditorModel::deliverPending(Prompter& prompter, std::size_t from) {
    // Taken out first: a box's answer may lead the caller to act on the model again.
    std::vector<MessageBox> boxes(m_pending.begin() + std::ptrdiff_t(from), m_pending.end());
    m_pending.resize(from);
    for (const MessageBox& box : boxes)
        prompter.show(box);
}

void EditorModel::setHint(const std::string& hint) {
    m_hint = hint;
}

// The frequency hint follows the band. A radio's hint is that of its selected item, empty when
// nothing is selected or the item has none; any other control uses its first hint.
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

// A command button sets the command and clears both field codes. A field with a focus code sets
// the code of its own page (page 0 into currentField1) and clears the command. A control with
// neither keeps the codes. Entering the frequency edit also records its text as the last
// frequency.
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

bool EditorModel::enter(std::string_view control) {
    Action action(*this);
    return enterRow(row(control));
}

// While a rule holds the focus on one control, entering any other is refused. A control on the
// other page switches the page first, which refreshes it. An edit selects all its text on entry,
// so the first key typed replaces it.
bool EditorModel::enterRow(const FieldRow& r) {
    if (r.kind == ControlKind::Label)
        return false;
    if (m_focusHeld && m_focus != r.name)
        return false;
    m_focusHeld = false;
    if (r.page != kNoPage && r.page != m_state.activePage)
        setPage(r.page);
    m_focus = r.name;
    m_selectAll = r.kind == ControlKind::Edit;
    focusCodesFor(r);
    return true;
}

void EditorModel::enterPageControl() {
    m_focus.clear();
    m_hint.clear();
    m_state.currentField1 = -1;
    m_state.currentField2 = -1;
    m_state.currentCommand = -1;
}

// Keys reach an enabled edit only. The focus moves there first, which runs the rule of the control
// being left and may refuse. Enter runs this edit's rule before the read-only and filter checks.
bool EditorModel::typeKey(std::string_view control, char key) {
    Action action(*this);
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
    // Backspace clears selected text entirely, otherwise it removes one character. It must pass
    // acceptsKey first.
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
    // The length limit is checked after a selection was cleared, so typing into a full, selected
    // edit replaces its text.
    if (r.maxLength > 0 && int(text.size()) >= r.maxLength)
        return false;
    text += key;
    return true;
}

void EditorModel::typeText(std::string_view control, std::string_view keys) {
    Action action(*this);
    for (char c : keys)
        typeKey(control, c);
}

// Sets the text without running a rule. On the focused control it drops the selection, so later
// keys append.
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

// All address texts are copied back, because commitCapcode receives the whole set by reference.
FieldOutcome EditorModel::runCapcode(int code) {
    CapcodeEdits edits = capcodeEdits();
    const CapcodeOutcome c = commitCapcode(code, edits, m_image);
    takeCapcodeTexts(edits);
    FieldOutcome out;
    static_cast<RuleOutcome&>(out) = c;
    out.rejected = c.rejected;
    return out;
}

// Whatever the rule returns becomes the view's text, labels built from this control are redrawn,
// and the rule's boxes are queued rather than shown.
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
        // When the rule changed the image, every Hex24 control is redrawn from it.
        if (out.imageChanged)
            for (const FieldRow& word : fieldTable())
                if (word.codec == Codec::Hex24)
                    display(word);
        break;
    }
    case FieldRule::Capcode:
        out = runCapcode(r.code);
        break;
    case FieldRule::Time:
        out = timeRule(text, m_image, r.offset);
        break;
    case FieldRule::Cadence:
        out = cadenceRule(text, m_image, r.offset);
        break;
    case FieldRule::Repeat:
        out = repeatRule(text, m_image, r.offset);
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
    mut(r).text = out.text;
    displayLabelsOf(r);
    raise(out);
    return out;
}

FieldOutcome EditorModel::pressEnter(std::string_view control) {
    Action action(*this);
    const FieldRow& r = row(control);
    if (r.kind != ControlKind::Edit)
        return {};
    return runRule(r);
}

// A rule that sends the focus back holds it there. Entering other controls is refused until this
// one is left without focusBack or a page is refreshed.
FieldOutcome EditorModel::leave(std::string_view control) {
    Action action(*this);
    const FieldRow& r = row(control);
    FieldOutcome out;
    // A control the focus only passed through while a rule held it elsewhere has nothing to check.
    if (m_focusHeld && m_focus != r.name)
        return out;
    // The serial number is checked on Enter and as the pending field only.
    if (r.kind == ControlKind::Edit && !fillingPageOf(r) && !r.readOnly && view(r).enabled)
        out = runRule(r);
    if (out.focusBack) {
        requestFocus(r.name);
        m_focusHeld = true;
        m_selectAll = true;
        focusCodesFor(r);
    } else {
        m_focusHeld = false;
        if (m_focus == r.name)
            m_focus.clear();
    }
    return out;
}

// Leaving the focused control runs its rule first. If that rule sends the focus back, the move
// fails and the new control is not entered.
bool EditorModel::moveFocus(std::string_view control) {
    Action action(*this);
    if (!m_focus.empty() && m_focus != control) {
        const std::string from = m_focus;
        if (leave(from).focusBack)
            return false;
    }
    return enter(control);
}

bool EditorModel::fillingPageOf(const FieldRow& r) const {
    return (r.page == 0 && m_state.fillingPage1) || (r.page == 1 && m_state.fillingPage2);
}

// A control is enabled only when every box in enabledBy is checked; an empty list leaves it
// enabled.
void EditorModel::updateEnabled(const FieldRow& r) {
    bool on = true;
    for (const std::string& box : r.enabledBy)
        on = on && view(box).checked;
    mut(r).enabled = on;
}

void EditorModel::followEnabling(const FieldRow& source) {
    for (const FieldRow& r : fieldTable())
        if (std::find(r.enabledBy.begin(), r.enabledBy.end(), source.name) != r.enabledBy.end())
            updateEnabled(r);
}

void EditorModel::displayLabelsOf(const FieldRow& source) {
    for (const FieldRow& r : fieldTable())
        if (r.codec == Codec::AlertLabel &&
            std::find(r.sources.begin(), r.sources.end(), source.name) != r.sources.end())
            display(r);
}

// Some codecs write back while displaying. The frequency sets a detected sub-band and the
// exact-synth flag, and an LED time out of its range is replaced by the repair value.
void EditorModel::display(const FieldRow& r) {
    ControlView& v = mut(r);
    switch (r.codec) {
    case Codec::None:
        break;
    case Codec::Bit: {
        const bool on = m_image.bit(r.offset, r.bit) != r.invert;
        if (r.kind == ControlKind::Radio)
            v.item = on ? 1 : 0;
        else
            v.checked = on;
        break;
    }
    case Codec::ItemCode: {
        // A code no item stands for leaves the selection as it is.
        const int code = m_image.bits(r.offset, r.hiBit, r.loBit);
        for (std::size_t i = 0; i < r.itemCodes.size(); ++i)
            if (r.itemCodes[i] == code)
                v.item = int(i);
        break;
    }
    case Codec::Number:
        v.text = std::to_string(m_image.byte(r.offset));
        break;
    case Codec::Time:
        v.text = std::to_string(timeFromByte(m_image.byte(r.offset)));
        break;
    case Codec::Cadence:
        v.text = cadenceToText(m_image.byte(r.offset));
        break;
    case Codec::Hex24:
        v.text = hex24(m_image.word24(r.offset));
        break;
    case Codec::Text:
        v.text.clear();
        for (int i = 0; i < r.size && m_image.byte(r.offset + i) != 0; ++i)
            v.text += char(m_image.byte(r.offset + i));
        break;
    case Codec::Capcode:
        v.text = displayCapcode(m_image, r.code);
        break;
    case Codec::Frequency: {
        const long long hz =
            decodeFrequency(m_image, m_state.synth, m_state.bandClass, m_state.subBand);
        // The sub-band is detected only while it is unknown (0). A detection of 0 leaves both the
        // image and the state as they were.
        if (m_state.subBand == 0) {
            const int detected = detectSubBand(hz, m_state.bandClass);
            if (detected != 0) {
                m_image.setSubBand(detected);
                m_state.subBand = detected;
            }
        }
        if (synthExactRule(m_image, m_state.synth, m_state.bandClass))
            m_image.setSynthExact(true);
        v.text = frequencyText(hz);
        break;
    }
    case Codec::OorTimer:
        v.text =
            std::to_string(oorTimerSeconds(m_image, m_state.patchVersion, m_state.oorTimerRuleRan));
        break;
    case Codec::LedTenths: {
        const bool scale = m_image.newScale();
        int tenths = ledTenthsFromTicks(m_image.word16(r.offset), scale);
        // Rows with this codec must carry a range. Tenths above range->high, for example, become
        // repairTenths and are encoded back with the same scale, so the image agrees with what is
        // shown.
        if (tenths < r.range->low || tenths > r.range->high) {
            tenths = r.repairTenths;
            m_image.setWord16(r.offset, ledTicksFromTenths(tenths, scale));
        }
        v.text = std::to_string(tenths);
        break;
    }
    case Codec::BeepHertz:
        v.text = std::to_string(beepHertz(m_image.byte(r.offset)));
        break;
    case Codec::Battery:
        v.text = batteryDisplayText(m_image, r.index);
        break;
    case Codec::PllPreset:
        v.item = m_state.pllItem;
        break;
    case Codec::AlertLabel:
        // Built from the texts of its two source edits, not from the image. It follows an edit
        // once runRule calls displayLabelsOf.
        v.text = alertTimeText(intOf(view(r.sources[0]).text), intOf(view(r.sources[1]).text), 8);
        break;
    case Codec::State:
        if (r.binding == Binding::AutoIncDec)
            v.checked = m_state.autoIncDec;
        else if (r.binding == Binding::IncDecItem)
            v.item = m_state.incDecItem;
        else if (r.binding == Binding::IncDecStep)
            v.text = std::to_string(m_state.incDecSteps[std::size_t(r.code)]);
        break;
    }
}

// Writes only the kinds backed directly by a view; codecs with rules reach the image through
// runRule instead. For ItemCode the view's item must index itemCodes. Rows flagged
// setsDecoderConstants rewrite those constants after each store.
void EditorModel::store(const FieldRow& r) {
    const ControlView& v = view(r);
    switch (r.codec) {
    case Codec::Bit:
        m_image.setBit(r.offset, r.bit,
                       (r.kind == ControlKind::Radio ? v.item == 1 : v.checked) != r.invert);
        break;
    case Codec::ItemCode:
        m_image.setBits(r.offset, r.hiBit, r.loBit, u8(r.itemCodes[std::size_t(v.item)]));
        break;
    case Codec::PllPreset:
        applyPllPreset(m_image, v.item, m_state.bandClass, m_state.subBand);
        decodeSynthConfig(m_image, m_state.bandClass, m_state.synth);
        m_state.pllItem = v.item;
        break;
    case Codec::State:
        if (r.binding == Binding::AutoIncDec)
            m_state.autoIncDec = v.checked;
        else if (r.binding == Binding::IncDecItem)
            m_state.incDecItem = v.item;
        break;
    default:
        break;
    }
    if (r.setsDecoderConstants)
        applyDecoderConstants(m_image, false);
}

// A disabled control ignores clicks unless alwaysActs. While its page is being filled, a check box
// only flips its view: nothing is stored, and no enabling follows.
void EditorModel::click(std::string_view control) {
    Action action(*this);
    const FieldRow& r = row(control);
    ControlView& v = mut(r);
    if (!v.enabled && !r.alwaysActs)
        return;
    const bool filling = fillingPageOf(r);
    switch (r.kind) {
    case ControlKind::Check:
        v.checked = !v.checked;
        if (filling && !r.alwaysActs)
            return;
        // These boxes record themselves as the page's current field on a click too, so that the
        // help topic and the hint follow the click even when the box kept the focus.
        if (r.hintOnClick)
            focusCodesFor(r);
        followEnabling(r);
        // Switching on a code whose address another code already has raises the box. The focus
        // moves to that address edit with its text selected, and store is skipped.
        if (r.binding == Binding::CodeEnable && v.checked && isDuplicate(capcodeEdits(), r.code)) {
            // The disable bit stays set; the user has to change the address first.
            raise(MessageBox::plain(kDuplicateMessage));
            requestFocus(capcodeEditName(r.code));
            m_selectAll = true;
            focusCodesFor(row(m_focus));
        } else {
            store(r);
        }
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

// Non-radio controls and items out of range are ignored without a word.
void EditorModel::selectItem(std::string_view control, int item) {
    Action action(*this);
    const FieldRow& r = row(control);
    ControlView& v = mut(r);
    if (r.kind != ControlKind::Radio || item < 0 || item >= r.items)
        return;
    if (!v.enabled && !r.alwaysActs)
        return;
    v.item = item;
    if (fillingPageOf(r) && !r.alwaysActs)
        return;
    if (r.hintOnClick)
        setHint(hintFor(r));
    store(r);
}

bool EditorModel::commitPending() {
    return commitPending(*m_prompter);
}

bool EditorModel::commitPending(Prompter& prompter) {
    Action action(*this);
    // Boxes still queued from the last action come first, then the pending field's own.
    const bool goOn = commitPendingRule();
    deliverPending(prompter);
    return goOn;
}

// Finds the edit with a rule on the current field code of the active page and runs it; its
// stopsCommand decides whether the command goes on. When there is no current field, or no such
// edit, the command goes on.
bool EditorModel::commitPendingRule() {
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
            requestFocus(r.name);
            m_selectAll = true;
        }
        return !out.stopsCommand;
    }
    return true;
}

// Clears the active page's field code, so the next commitPending runs no rule, and sets the
// command code to 2.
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

// Releases any held focus, reapplies the decoder constants by PLL type, and fills the page with
// its filling flag set, which click, selectItem and leave consult. Page 1 starts on the
// out-of-range box. Page 0 starts on the frequency edit, its text selected and remembered for the
// frequency rule.
void EditorModel::refreshPage(int page) {
    Action action(*this);
    m_focusHeld = false;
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
        fillPage(1);
        m_state.fillingPage2 = false;
        requestFocus("chkOutofRangeIndicator");
        m_selectAll = false;
    } else {
        m_state.fillingPage1 = true;
        fillPage(0);
        m_state.fillingPage1 = false;
        const std::string hint = frequencyHint(m_state.bandClass, m_state.subBand);
        if (!hint.empty())
            setHint(hint);
        m_state.currentField1 = 2;
        requestFocus("edtFrequency");
        m_selectAll = true;
        m_state.lastFrequencyText = view("edtFrequency").text;
    }
}

void EditorModel::fillPage(int page) {
    // The synthesizer configuration is settled before any field decodes the frequency with it.
    if (page == 0)
        m_state.pllItem =
            normalizeSynth(m_image, m_state.bandClass, m_state.subBand, m_state.synth);
    // Table order: labels come after the edits they are made of. The auto increment settings live
    // in the state and keep what the user set.
    for (const FieldRow& r : fieldTable())
        if (r.page == page && r.codec != Codec::State)
            display(r);
    // Enabling is updated after every control is shown, because it reads the checked states
    // display just set.
    for (const FieldRow& r : fieldTable())
        if (r.page == page && !r.enabledBy.empty())
            updateEnabled(r);
}

void EditorModel::completeImage(bool useType2Table) {
    // The battery texts that completeImage returns are written into the battery edits.
    showBatteryTexts(tarnholm::completeImage(m_image, useType2Table, *m_prompter));
}

void EditorModel::showBatteryTexts(const std::array<std::string, kBatteryCount>& texts) {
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

// With no question for this firmware the answer is yes; otherwise only an explicit Yes lets it go
// on.
bool EditorModel::confirmLedFlashStayOn(int firmwareVersion) {
    const auto question = ledFlashStayOnQuestion(m_image, firmwareVersion);
    if (!question)
        return true;
    return m_prompter->show(*question) == Answer::Yes;
}

// Its boxes go straight to the prompter rather than into the queue. It returns false when auto
// increment is off or the advance was not applied.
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

namespace {

// A number as its digits mean it: no leading zeros before the point, no trailing zeros after it
// ("0931" and "931.0000" are one value). An empty text is 0, as the rules read it.
std::string numberValue(std::string_view text) {
    // For example, "0931.500" gives "931.5", "000" gives "0", ".5" gives "0.5" and "" gives "0".
    std::string whole(text.substr(0, text.find('.')));
    std::string fraction = text.find('.') == std::string_view::npos
                               ? ""
                               : std::string(text.substr(text.find('.') + 1));
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    return (whole.empty() ? "0" : whole) + (fraction.empty() ? "" : "." + fraction);
}

// Only the numeric filters compare by value. Other texts must match exactly, so a rule that
// changed the text in any way counts as not having stored it.
bool sameValue(KeyFilter filter, std::string_view entered, const std::string& shown) {
    if (filter == KeyFilter::Digits || filter == KeyFilter::Decimal || filter == KeyFilter::Step)
        return numberValue(entered) == numberValue(shown);
    return entered == shown;
}

} // namespace

std::string EditorModel::redisplayedText(const FieldRow& r) {
    // What the window would show after the next refresh; the repairs a display writes back belong
    // to that refresh, not to this look.
    const CodeplugImage image = m_image;
    const EditorState state = m_state;
    const ControlView shown = view(r);
    display(r);
    std::string text = view(r).text;
    mut(r) = shown;
    m_image = image;
    m_state = state;
    return text;
}

bool EditorModel::leaveFocusedForEntry() {
    // The user clicks again once the box of a rule that sent the focus back is closed: a repaired
    // field lets go then, a refused one keeps the focus.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (m_focus.empty() || !leave(m_focus).focusBack)
            return true;
    }
    return false;
}

bool EditorModel::moveFocusForEntry(const std::string& control) {
    for (int attempt = 0; attempt < 2; ++attempt)
        if (moveFocus(control))
            return true;
    return false;
}

bool EditorModel::pressButton(std::string_view control, Prompter& prompter, std::string* why) {
    const FieldRow* r = findField(control);
    if (!r || r->kind != ControlKind::Button) {
        if (why)
            *why = "not a button";
        return false;
    }
    return entry(*r, {}, prompter, why);
}

bool EditorModel::applyEntry(std::string_view control, std::string_view value, Prompter& prompter,
                             std::string* why) {
    const FieldRow* r = findField(control);
    if (!r) {
        if (why)
            *why = "unknown control";
        return false;
    }
    if (r->kind == ControlKind::Button || r->kind == ControlKind::Label) {
        if (why)
            *why = "not an entry field";
        return false;
    }
    return entry(*r, value, prompter, why);
}

// Checks the value as the window would allow it, moves the focus there as a click would, applies
// the value, and then checks that it was taken. A box raised by this entry's own step means
// refusal; boxes from leaving the previous field do not.
bool EditorModel::entry(const FieldRow& r, std::string_view value, Prompter& prompter,
                        std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    Action action(*this);
    // This entry's boxes go to its prompter; boxes queued before it stay queued.
    const std::size_t first = m_pending.size();
    // Declared after action, so it is destroyed first. On every return, refusals included, this
    // entry's boxes and those of the field it left reach prompter before the outermost Action
    // delivers anything else.
    struct Deliver {
        EditorModel& model;
        Prompter& prompter;
        std::size_t first;
        ~Deliver() {
            if (std::uncaught_exceptions() == 0)
                model.deliverPending(prompter, first);
        }
    } deliver{*this, prompter, first};

    // Only what the window lets its user reach can be entered.
    if (r.hidden)
        return refuse("control is hidden in the window");
    if (r.readOnly)
        return refuse("control is read-only");
    const std::string heldBy = m_focus;
    if (r.page != kNoPage && r.page != m_state.activePage) {
        // The other page's tab: the field that has the focus is left, the page redisplayed.
        if (!leaveFocusedForEntry())
            return refuse("the focus stays in " + heldBy + " (its rule sent it back)");
        setPage(r.page);
    }
    if (!view(r).enabled) {
        // Name the box that disables it, so the entry can be made in the window's order.
        for (const std::string& box : r.enabledBy)
            if (!view(box).checked)
                return refuse("control is disabled while " + box + " is unticked");
        return refuse("control is disabled");
    }
    int item = -1;
    switch (r.kind) {
    case ControlKind::Edit:
        if (r.maxLength > 0 && int(value.size()) > r.maxLength)
            return refuse("longer than " + std::to_string(r.maxLength) + " characters");
        for (char c : value)
            if (!acceptsKey(r.filter, c) || c == '\b' || c == '\r')
                return refuse(std::string("character '") + c + "' not accepted");
        break;
    case ControlKind::Check:
        if (value != "0" && value != "1")
            return refuse("expected 0 or 1");
        break;
    // One or two digits can never be negative, so only the upper bound is checked: "3" with three
    // items is refused as out of range 0..2.
    case ControlKind::Radio:
        if (value.empty() || value.size() > 2 ||
            value.find_first_not_of("0123456789") != std::string_view::npos)
            return refuse("expected an item number");
        item = std::stoi(std::string(value));
        if (item >= r.items)
            return refuse("item out of range 0.." + std::to_string(r.items - 1));
        break;
    default:
        break;
    }
    // As a click or Tab does: the field that had the focus runs its rule first. Its boxes are
    // about what it held, not about this entry, and do not refuse it.
    const std::string from = m_focus;
    if (!moveFocusForEntry(r.name))
        return refuse("the focus stays in " + from + " (its rule sent it back)");
    const std::size_t own = m_pending.size();
    auto boxed = [&] { return m_pending.size() > own; };

    switch (r.kind) {
    case ControlKind::Edit: {
        setText(r.name, std::string(value));
        const FieldOutcome out = pressEnter(r.name);
        // A refused value, a stopped command or any box means the value was not taken; false is
        // returned without a reason in why.
        if (out.rejected || out.stopsCommand || boxed())
            return false;
        // A rule that stores something else without a word (a timer in five-second steps, a
        // frequency off the raster) did not take the value either.
        const std::string stored = redisplayedText(r);
        if (!sameValue(r.filter, value, stored))
            return refuse("stored as " + stored);
        return true;
    }
    // click toggles, so it runs only when the view differs from the wanted state. Success needs
    // the view, and for bit-backed boxes the image bit too, to match that state.
    case ControlKind::Check: {
        const bool want = value == "1";
        if (view(r).checked != want)
            click(r.name);
        // A code switched on keeps its disable bit when its address is taken (the duplicate box).
        if (boxed() || view(r).checked != want)
            return false;
        if (r.codec == Codec::Bit && (m_image.bit(r.offset, r.bit) != r.invert) != want)
            return false;
        return true;
    }
    case ControlKind::Radio:
        selectItem(r.name, item);
        return !boxed() && view(r).item == item;
    // A button succeeds when its click raised no box.
    case ControlKind::Button:
        click(r.name);
        return !boxed();
    default:
        return refuse("not an entry field");
    }
}

} // namespace tarnholm
