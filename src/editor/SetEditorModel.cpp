/*
 * Keeps the state of the Set dialog for one of the codes A to F (code index 0 to 5 in the entry
 * helpers) and writes every accepted change straight into the CodeplugImage. A static table lists
 * the dialog's controls in order, and each SetControlView in m_views sits at the same index as its
 * table row. open() or openFromImage() loads the Set area into the views. Focus moves, Enter and
 * closing run the field rules, which repair or reject the text, store it and queue message boxes
 * until takeBoxes() hands them out. applyEntry() drives the same path from a "CODE.CONTROL" name
 * and a value, reopening the dialog for another code when needed.
 */
#include "SetEditorModel.h"

#include "codeplug/FieldRules.h"

#include <stdexcept>

namespace tarnholm {

namespace {

const char* const kCadenceMessage =
    "Cadence must be a 16 digits binary NO.\nIt will be reset to 0101010101010101";
const char* const kCadenceReset = "0101010101010101";
const char* const kCadenceRange = " (Numeric, 0,000,000,000,000,000-1,111,111,111,111,111)";
const char* const kExtendIdHint = "Enable the Extend ID function on the pager";
const char* const kGroupVoice = "gpbSetVoiceSegment";
const char* const kGroupExtendId = "gpbExtendID";

// The mask keeps any id to one hex digit: 10 gives 'A', 15 gives 'F', 16 gives '0' again.
char hexDigit(int id) {
    return "0123456789ABCDEF"[id & 15];
}

// Integer of a text as the dialog converts it: an optional sign and decimal digits. False for an
// empty text or any other character (a pasted text). Saturates far above every range checked.
bool parseInteger(const std::string& text, long long& value) {
    const bool signed_ = !text.empty() && (text[0] == '-' || text[0] == '+');
    // A lone sign leaves digits empty and is refused below, as an empty text is.
    const std::string digits = signed_ ? text.substr(1) : text;
    if (digits.empty() || !parseNumber(digits, value))
        return false;
    // Only a minus negates; a leading plus is just dropped.
    if (text[0] == '-')
        value = -value;
    return true;
}

// Whether two digit texts are one number ("05" and "5"); an empty text counts as 0.
bool sameNumber(std::string_view a, const std::string& b) {
    long long x = 0;
    long long y = 0;
    // sameNumber("", "0") is true, while a text that does not parse makes the result false even
    // when both texts fail.
    const bool xs = a.empty() || parseInteger(std::string(a), x);
    const bool ys = b.empty() || parseInteger(b, y);
    return xs && ys && x == y;
}

// The row order fixes the control order that entryControlNames() reports. The numbers 1 to 4
// passed as lastSetField must match the order of the fields array in close(), which maps them back
// to names.
std::vector<SetFieldRow> buildTable() {
    std::vector<SetFieldRow> t;
    auto add = [&t](std::string name, SetControlKind kind) -> SetFieldRow& {
        SetFieldRow r;
        r.name = std::move(name);
        r.kind = kind;
        t.push_back(std::move(r));
        return t.back();
    };
    auto edit = [&](std::string name, SetKeys keys, int maxLength, SetRule rule, int last) {
        SetFieldRow& r = add(std::move(name), SetControlKind::Edit);
        r.keys = keys;
        r.maxLength = maxLength;
        r.rule = rule;
        r.lastSetField = last;
    };
    add(kGroupVoice, SetControlKind::Group);
    add(kGroupExtendId, SetControlKind::Group);
    edit("edtSetTime", SetKeys::Digits, 2, SetRule::Time, 1);
    edit("edtSetLED1Cadence", SetKeys::Bits, 16, SetRule::Led1Cadence, 2);
    edit("edtSetLED2Cadence", SetKeys::Bits, 16, SetRule::Led2Cadence, 3);
    edit("edtSetRepeat", SetKeys::Digits, 2, SetRule::Repeat, 4);
    add("lblSetAlerttime", SetControlKind::Label);
    // No id is set on this row, and items() tells the voice list from the Extend ID lists by a
    // negative id.
    add("cboSetVoiceSegment", SetControlKind::List).group = kGroupVoice;
    // Each of the 16 Extend IDs gets a label, a check box and a list, all in the Extend ID group,
    // so a single flag on the group hides all 48 controls.
    for (int id = 0; id < 16; ++id) {
        for (auto [name, kind] : {std::pair{extendIdLabelName(id), SetControlKind::Label},
                                  std::pair{extendIdCheckName(id), SetControlKind::Check},
                                  std::pair{extendIdListName(id), SetControlKind::List}}) {
            SetFieldRow& r = add(name, kind);
            r.id = id;
            r.group = kGroupExtendId;
        }
    }
    add("lblSetHelp", SetControlKind::Label);
    add("btnHelp", SetControlKind::Button);
    add("btnExit", SetControlKind::Button);
    return t;
}

// Linear search that returns the first row with the name, or -1 for a name the table does not
// hold. mut(), view() and findSetField() all rely on this index.
int tableIndex(std::string_view name) {
    const auto& t = setFieldTable();
    for (std::size_t i = 0; i < t.size(); ++i)
        if (t[i].name == name)
            return int(i);
    return -1;
}

} // namespace

std::string extendIdCheckName(int id) {
    return std::string("chkExtendID") + hexDigit(id);
}
std::string extendIdListName(int id) {
    return std::string("cboExtendIDfunction") + hexDigit(id);
}
std::string extendIdLabelName(int id) {
    return std::string("lblExtendID") + hexDigit(id);
}

const std::vector<SetFieldRow>& setFieldTable() {
    // Built once, on the first call, and shared by every model, so row addresses from
    // findSetField() stay valid for the whole run.
    static const std::vector<SetFieldRow> table = buildTable();
    return table;
}

const SetFieldRow* findSetField(std::string_view name) {
    const int i = tableIndex(name);
    return i < 0 ? nullptr : &setFieldTable()[std::size_t(i)];
}

const std::vector<std::string>& voiceSegmentItems() {
    static const std::vector<std::string> items = [] {
        std::vector<std::string> v;
        for (int i = 1; i <= 10; ++i)
            v.push_back("Voice Segment#" + std::to_string(i));
        return v;
    }();
    return items;
}

const std::vector<std::string>& extendFunctionItems() {
    static const std::vector<std::string> items = {"Default Alert",  "Alert X2",    "Alert X3",
                                                   "Alert X4",       "Alert X16",   "Alert X32",
                                                   "Shutdown Pager", "Range Alert", "Search Alert",
                                                   "Selftest Alert", "Outrange ON", "Outrange OFF"};
    return items;
}

// Item 0 stores code 0 and later items skip code 1: item 1 ("Alert X2") stores 2 and item 11
// ("Outrange OFF") stores 12.
int extendFunctionCode(int index) {
    return index <= 0 ? 0 : index + 1;
}

// Inverse of extendFunctionCode. Codes 0 and 1 both show as item 0, codes 2 to 12 show as item
// code-1, and a negative code or one above 12 shows no item (-1).
int extendFunctionIndex(int code) {
    if (code <= 1)
        return code < 0 ? -1 : 0;
    return code <= 12 ? code - 1 : -1;
}

std::string flashTimeText(int time, int repeat, bool stayOn) {
    if (stayOn)
        return "   Stay on";
    // Hundredths of a second: 16 steps of time x 5 ms, repeat times.
    const long long v = (static_cast<long long>(time) * 16 * repeat * 5) / 10;
    // v works out to time x repeat x 8 hundredths. For time 10 and repeat 3, v = 10*16*3*5/10 =
    // 240, which gives "2.40 Sec.".
    const long long whole = v / 100;
    const long long frac = (v < 0 ? -v : v) % 100;
    std::string text = (v < 0 && whole == 0 ? "-" : "") + std::to_string(whole) + "." +
                       char('0' + frac / 10) + char('0' + frac % 10) + " Sec.";
    // The leading spaces right-align short values: 240 is below both 10000 and 1000, so it gets
    // four spaces and reads "    2.40 Sec.".
    if (v < 10000)
        text = "  " + text;
    if (v < 1000)
        text = "  " + text;
    return text;
}

SetEditorModel::SetEditorModel(CodeplugImage& image) : m_image(image) {
    // One view per table row, at the row's own index.
    m_views.resize(setFieldTable().size());
    for (int id = 0; id < 16; ++id) {
        mut(extendIdLabelName(id)).text = std::string("?") + hexDigit(id);
        mut(extendIdCheckName(id)).text = "ON";
    }
    mut(kGroupVoice).text = "Voice Segment";
    mut(kGroupExtendId).text = "Extend ID";
    mut("btnHelp").text = "F1 Help";
    mut("btnExit").text = "F10 Exit";
}

// Throws std::out_of_range for a name outside the table rather than returning a view that belongs
// to no control.
SetControlView& SetEditorModel::mut(std::string_view control) {
    const int i = tableIndex(control);
    if (i < 0)
        throw std::out_of_range("unknown Set dialog control " + std::string(control));
    return m_views[std::size_t(i)];
}

const SetControlView& SetEditorModel::view(std::string_view control) const {
    const int i = tableIndex(control);
    if (i < 0)
        throw std::out_of_range("unknown Set dialog control " + std::string(control));
    return m_views[std::size_t(i)];
}

const SetFieldRow& SetEditorModel::row(std::string_view control) const {
    const SetFieldRow* r = findSetField(control);
    if (!r)
        throw std::out_of_range("unknown Set dialog control " + std::string(control));
    return *r;
}

bool SetEditorModel::visible(std::string_view control) const {
    const SetFieldRow& r = row(control);
    // A control in a group shows or hides with the group; the control's own visible flag then
    // counts for nothing.
    return r.group.empty() ? view(control).visible : view(r.group).visible;
}

std::string SetEditorModel::caption() const {
    return std::string("Set ") + letter();
}

// Start of the Set area in the image. Offset 0 holds the voice segment, 1 the time minus one, 2
// and 4 the two cadences of two bytes each, 6 the repeat count, and 7 to 22 one byte per Extend
// ID.
int SetEditorModel::setArea() const {
    return CodeplugImage::codeRecord(m_code) + rec::VoiceSegment;
}

const std::vector<std::string>& SetEditorModel::items(std::string_view control) {
    static const std::vector<std::string> none;
    const SetFieldRow* r = findSetField(control);
    if (!r || r->kind != SetControlKind::List)
        return none;
    // The voice list offers ten items and each Extend ID list offers twelve.
    return r->id < 0 ? voiceSegmentItems() : extendFunctionItems();
}

bool SetEditorModel::acceptsKey(std::string_view control, char key) {
    const SetFieldRow* r = findSetField(control);
    if (!r || r->kind != SetControlKind::Edit)
        return false;
    // Backspace is accepted by every edit, whatever its key set.
    if (key == '\b')
        return true;
    switch (r->keys) {
    case SetKeys::Digits:
        return key >= '0' && key <= '9';
    case SetKeys::Bits:
        return key == '0' || key == '1';
    case SetKeys::None:
        break;
    }
    return false;
}

bool SetEditorModel::acceptsText(std::string_view control, std::string_view text) {
    const SetFieldRow* r = findSetField(control);
    if (!r || r->kind != SetControlKind::Edit)
        return false;
    // An empty text is accepted; only length and characters are checked here, not the range.
    if (r->maxLength > 0 && int(text.size()) > r->maxLength)
        return false;
    for (char c : text)
        if (c == '\b' || !acceptsKey(control, c))
            return false;
    return true;
}

// --- Opening and closing ---------------------------------------------------------------------

void SetEditorModel::open(int code, bool extendIdVisible, bool voiceSegmentVisible,
                          bool ledFlashStayOn) {
    // The code is checked first, so an out-of-range code leaves the model untouched.
    if (code < 0 || code >= kCodeCount)
        throw std::out_of_range("Set dialog code out of range");
    m_code = code;
    // m_loaded stays false while load() fills the views; click() and selectItem() only write the
    // image once it turns true.
    m_loaded = false;
    m_open = true;
    m_stayOn = ledFlashStayOn;
    // Group visibility is set before loading, so later visible() checks see the flags this open
    // gave.
    mut(kGroupExtendId).visible = extendIdVisible;
    mut(kGroupVoice).visible = voiceSegmentVisible;
    load();
    m_loaded = true;
    m_focus.clear();
    // Entering the time field makes it the last set field (1) and puts its hint on lblSetHelp.
    enter("edtSetTime");
}

void SetEditorModel::openFromImage(int code) {
    if (code < 0 || code >= kCodeCount)
        throw std::out_of_range("Set dialog code out of range");
    // The Extend ID group shows only when the code's DefaultAlert flag is clear.
    open(code, !m_image.codeFlag(code, alertbit::DefaultAlert),
         m_image.codeFlag(code, alertbit::Voice), m_image.ledFlashStayOn());
}

void SetEditorModel::load() {
    const int a = setArea();
    // The image stores the time minus one, so a stored byte of 4 shows as "5".
    mut("edtSetTime").text = std::to_string(m_image.byte(a + 1) + 1);
    for (auto [name, offset] :
         {std::pair{"edtSetLED1Cadence", a + 2}, std::pair{"edtSetLED2Cadence", a + 4}}) {
        std::string bits;
        for (int i = 0; i < 16; ++i) {
            const u8 b = m_image.byte(offset + i / 8);
            // Bits are read most significant first, eight per byte: 0xA0 then 0x01 reads as
            // "1010000000000001".
            bits += ((b >> (7 - i % 8)) & 1) ? '1' : '0';
        }
        mut(name).text = bits;
    }
    mut("edtSetRepeat").text = std::to_string(m_image.byte(a + 6));
    mut("edtSetRepeat").enabled = !m_stayOn;
    updateFlashTime();
    const int voice = m_image.byte(a);
    // Voice bytes 1 to 10 select items 0 to 9; any other byte leaves the list without a selection.
    mut("cboSetVoiceSegment").item = voice >= 1 && voice <= 10 ? voice - 1 : -1;
    for (int id = 0; id < 16; ++id) {
        const u8 b = m_image.byte(a + 7 + id);
        // Bit 7 is the on flag and the low seven bits are the function code.
        const bool on = (b & 0x80) != 0;
        mut(extendIdCheckName(id)).checked = on;
        SetControlView& list = mut(extendIdListName(id));
        list.enabled = on;
        list.item = extendFunctionIndex(b & 0x7F);
    }
}

SetFieldOutcome SetEditorModel::close() {
    SetFieldOutcome out;
    if (!m_open)
        return out;
    static const char* const fields[] = {"edtSetTime", "edtSetLED1Cadence", "edtSetLED2Cadence",
                                         "edtSetRepeat"};
    // Only the edit that last held the focus is validated when the dialog closes. Its boxes are
    // queued through finishRule for takeBoxes() or finish().
    if (m_lastSetField >= 1 && m_lastSetField <= 4)
        out = runRule(row(fields[m_lastSetField - 1]));
    // The dialog closes whatever the validation said.
    out.focusBack = false;
    m_open = false;
    m_focus.clear();
    return out;
}

void SetEditorModel::setLedFlashStayOn(bool on) {
    m_stayOn = on;
    mut("edtSetRepeat").enabled = !on;
    updateFlashTime();
}

void SetEditorModel::updateFlashTime() {
    long long t = 0;
    long long r = 0;
    // A text that is no number (only a paste makes one) leaves the label as it was.
    if (!m_stayOn &&
        (!parseInteger(view("edtSetTime").text, t) || !parseInteger(view("edtSetRepeat").text, r)))
        return;
    mut("lblSetAlerttime").text = flashTimeText(int(t), int(r), m_stayOn);
}

// --- Hints and focus -------------------------------------------------------------------------

std::string SetEditorModel::hintFor(const SetFieldRow& r) const {
    const std::string set = std::string(" for Set ") + letter();
    switch (r.rule) {
    case SetRule::Time:
        return "Enter the pager Time" + set + " (Numeric, 1-99)";
    case SetRule::Led1Cadence:
        return "Enter the pager LED1 Cadence" + set + kCadenceRange;
    case SetRule::Led2Cadence:
        return "Enter the pager LED2 Cadence" + set + kCadenceRange;
    case SetRule::Repeat:
        return "Enter the pager Repeat count" + set + " (Numeric, 0-99)";
    case SetRule::None:
        break;
    }
    // For rows without a rule, the hint names the list item currently chosen; an empty string
    // stands in when nothing is chosen.
    const int item = view(r.name).item;
    const auto& names = items(r.name);
    const std::string chosen =
        item >= 0 && item < int(names.size()) ? names[std::size_t(item)] : std::string();
    if (r.name == "cboSetVoiceSegment")
        return "Set the pager Voice Segment" + set + " to " + chosen;
    if (r.kind == SetControlKind::List)
        return std::string("Set the pager Extend ID") + hexDigit(r.id) + " function" + set +
               " to " + chosen;
    if (r.kind == SetControlKind::Check)
        return kExtendIdHint;
    if (r.name == "btnExit")
        return std::string("Exit the Set ") + letter();
    return {};
}

void SetEditorModel::enter(std::string_view control) {
    const SetFieldRow& r = row(control);
    // Labels and groups cannot take the focus, so entering one changes nothing.
    if (r.kind == SetControlKind::Label || r.kind == SetControlKind::Group)
        return;
    m_focus = r.name;
    // An edit that gets the focus starts with its whole text selected, so the first typed key
    // replaces it.
    m_selectAll = r.kind == SetControlKind::Edit;
    // Only rows with a positive lastSetField (the four edits) become the field that close()
    // validates.
    if (r.lastSetField > 0)
        m_lastSetField = r.lastSetField;
    mut("lblSetHelp").text = hintFor(r);
}

bool SetEditorModel::moveFocus(std::string_view control) {
    if (!m_focus.empty() && m_focus != control) {
        const std::string from = m_focus;
        // Leaving the old field runs its rule; if the rule sends the focus back, the move is
        // refused and nothing is entered.
        if (leave(from).focusBack)
            return false;
    }
    enter(control);
    return true;
}

// --- Edits -----------------------------------------------------------------------------------

bool SetEditorModel::typeKey(std::string_view control, char key) {
    const SetFieldRow& r = row(control);
    if (r.kind != SetControlKind::Edit || !view(control).enabled || !visible(control))
        return false;
    // A key typed into a field without the focus first moves the focus there, and the move can
    // fail if the field being left sends it back.
    if (m_focus != r.name && !moveFocus(control))
        return false;
    if (key == '\r') {
        pressEnter(control);
        return true;
    }
    if (!acceptsKey(control, key))
        return false;
    std::string& text = mut(control).text;
    // With the text selected, the first key clears it: a backspace leaves the box empty, and a
    // digit becomes the whole new text.
    if (m_selectAll) {
        text.clear();
        m_selectAll = false;
        if (key == '\b')
            return true;
    }
    if (key == '\b') {
        if (!text.empty())
            text.pop_back();
        return true;
    }
    // At maxLength further keys are refused; only a backspace can still shorten the text.
    if (r.maxLength > 0 && int(text.size()) >= r.maxLength)
        return false;
    text += key;
    return true;
}

void SetEditorModel::typeText(std::string_view control, std::string_view keys) {
    // Each key goes through typeKey with its focus and key checks; refused keys are skipped
    // silently.
    for (char c : keys)
        typeKey(control, c);
}

void SetEditorModel::setText(std::string_view control, std::string text) {
    // No key or rule check runs here; the rule runs later on Enter, on leaving or on close.
    mut(control).text = std::move(text);
    if (m_focus == control)
        m_selectAll = false;
}

SetFieldOutcome SetEditorModel::pressEnter(std::string_view control) {
    const SetFieldRow& r = row(control);
    if (!m_open || r.kind != SetControlKind::Edit || !view(control).enabled)
        return {};
    return runRule(r);
}

SetFieldOutcome SetEditorModel::leave(std::string_view control) {
    const SetFieldRow& r = row(control);
    SetFieldOutcome out;
    if (m_open && r.kind == SetControlKind::Edit && view(control).enabled)
        out = runRule(r);
    // A failed rule keeps the focus in this field with its text selected, as the window returns it
    // there after the box.
    if (out.focusBack) {
        m_focus = r.name;
        m_selectAll = true;
        m_lastSetField = r.lastSetField;
    } else if (m_focus == r.name) {
        m_focus.clear();
    }
    return out;
}

SetFieldOutcome SetEditorModel::runRule(const SetFieldRow& r) {
    switch (r.rule) {
    case SetRule::Time:
        return finishRule(validateTime());
    case SetRule::Repeat:
        return finishRule(validateRepeat());
    case SetRule::Led1Cadence:
        // The cadence rule gets the image offset of its two bytes: 2 for LED1 and 4 for LED2.
        return finishRule(validateCadence(r.name, setArea() + 2));
    case SetRule::Led2Cadence:
        return finishRule(validateCadence(r.name, setArea() + 4));
    case SetRule::None:
        break;
    }
    return {};
}

SetFieldOutcome SetEditorModel::finishRule(SetFieldOutcome out) {
    // Any invalid outcome sends the focus back, including one repaired to a bound.
    out.focusBack = !out.valid;
    // Boxes collect in m_boxes until takeBoxes() empties it, as well as staying in the returned
    // outcome.
    m_boxes.insert(m_boxes.end(), out.boxes.begin(), out.boxes.end());
    return out;
}

SetFieldOutcome SetEditorModel::validateTime() {
    SetControlView& edit = mut("edtSetTime");
    SetFieldOutcome out;
    long long v = 0;
    // An empty text skips parsing and keeps v at 0, so it fails the range check below and is
    // repaired to 1.
    if (!edit.text.empty() && !parseInteger(edit.text, v)) {
        out.boxes.push_back(notANumberBox(edit.text));
        out.valid = false;
        // A rejected text changes neither the box nor the image.
        out.rejected = true;
        out.text = edit.text;
        return out;
    }
    if (v < 1 || v > 99) {
        out.boxes.push_back(MessageBox::plain(kTimeRange.message));
        out.valid = false;
        // Out of range values are clamped and stored anyway: "0" becomes 1, stored as byte 0, and
        // a pasted "150" cannot get past maxLength 2.
        v = v < 1 ? 1 : 99;
    }
    edit.text = std::to_string(v);
    m_image.setByte(setArea() + 1, static_cast<u8>(v - 1));
    out.imageChanged = true;
    out.text = edit.text;
    updateFlashTime();
    return out;
}

SetFieldOutcome SetEditorModel::validateRepeat() {
    SetControlView& edit = mut("edtSetRepeat");
    SetFieldOutcome out;
    // An empty repeat count counts as 0, a valid value that raises no box.
    if (edit.text.empty())
        edit.text = "0";
    long long v = 0;
    if (!parseInteger(edit.text, v)) {
        out.boxes.push_back(notANumberBox(edit.text));
        out.valid = false;
        out.rejected = true;
        out.text = edit.text;
        return out;
    }
    if (v < 0 || v > 99) {
        out.boxes.push_back(MessageBox::plain(kRepeatRange.message));
        out.valid = false;
        // A negative count (only a pasted minus sign makes one) is repaired like the time: to
        // the nearest bound, so the box and the image always hold a valid count.
        v = v < 0 ? 0 : 99;
    }
    edit.text = std::to_string(v);
    m_image.setByte(setArea() + 6, static_cast<u8>(v));
    out.imageChanged = true;
    out.text = edit.text;
    updateFlashTime();
    return out;
}

SetFieldOutcome SetEditorModel::validateCadence(const std::string& control, int offset) {
    SetControlView& edit = mut(control);
    SetFieldOutcome out;
    // A pattern shorter than sixteen characters fails, as does any character other than 0 and 1
    // among the first sixteen.
    bool ok = edit.text.size() >= 16;
    for (std::size_t i = 0; ok && i < 16; ++i)
        ok = edit.text[i] == '0' || edit.text[i] == '1';
    if (ok) {
        // Only the first sixteen steps exist; a longer (pasted) text is cut to what was stored.
        edit.text.resize(16);
        u8 bytes[2] = {0, 0};
        for (int i = 0; i < 16; ++i)
            if (edit.text[std::size_t(i)] == '1')
                bytes[i / 8] = static_cast<u8>(bytes[i / 8] | (0x80 >> (i % 8)));
        m_image.setByte(offset, bytes[0]);
        m_image.setByte(offset + 1, bytes[1]);
    } else {
        // A character other than 0 and 1 (pasted) is as wrong as a short pattern.
        out.boxes.push_back(
            MessageBox::captioned(kCadenceCaption, kCadenceMessage, BoxIcon::Error));
        out.valid = false;
        out.rejected = true;
        edit.text = kCadenceReset;
        // 0x55 is 01010101 in that bit order, so both bytes match the reset text shown in the box.
        m_image.setByte(offset, 0x55);
        m_image.setByte(offset + 1, 0x55);
    }
    out.imageChanged = true;
    out.text = edit.text;
    return out;
}

std::vector<MessageBox> SetEditorModel::takeBoxes() {
    std::vector<MessageBox> boxes;
    // Swapping leaves m_boxes empty, so each box is handed out only once.
    boxes.swap(m_boxes);
    return boxes;
}

// --- Check boxes and lists -------------------------------------------------------------------

void SetEditorModel::click(std::string_view control) {
    const SetFieldRow& r = row(control);
    if (!m_open || r.kind != SetControlKind::Check || !view(control).enabled || !visible(control))
        return;
    SetControlView& box = mut(control);
    box.checked = !box.checked;
    // The function list follows its check box, as load() does.
    mut(extendIdListName(r.id)).enabled = box.checked;
    if (!m_loaded)
        return;
    const int offset = setArea() + 7 + r.id;
    const u8 b = m_image.byte(offset);
    // Only bit 7 changes; the function code in the low bits is kept.
    m_image.setByte(offset, static_cast<u8>(box.checked ? (b | 0x80) : (b & 0x7F)));
}

void SetEditorModel::selectItem(std::string_view control, int item) {
    const SetFieldRow& r = row(control);
    if (!m_open || r.kind != SetControlKind::List || !view(control).enabled || !visible(control))
        return;
    // An item outside the list is ignored and leaves the selection and the image as they were.
    if (item < 0 || item >= int(items(control).size()))
        return;
    mut(control).item = item;
    if (m_loaded) {
        if (r.id < 0)
            m_image.setByte(setArea(), static_cast<u8>(item + 1));
        else
            m_image.setByte(setArea() + 7 + r.id, static_cast<u8>(extendFunctionCode(item) | 0x80));
    }
    mut("lblSetHelp").text = hintFor(r);
}

// --- Generic entry ---------------------------------------------------------------------------

std::vector<std::string> SetEditorModel::entryControlNames() {
    std::vector<std::string> names;
    for (const SetFieldRow& r : setFieldTable())
        if (r.kind == SetControlKind::Edit || r.kind == SetControlKind::Check ||
            r.kind == SetControlKind::List)
            names.push_back(r.name);
    return names;
}

bool SetEditorModel::isEntryName(std::string_view codeControl) {
    // Accepts names such as "A.edtSetTime" or "c.cboExtendIDfunction3": a letter A to F in either
    // case, a dot, then an entry control.
    if (codeControl.size() < 3 || codeControl[1] != '.')
        return false;
    const char c = codeControl[0];
    if (!((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
        return false;
    const SetFieldRow* r = findSetField(codeControl.substr(2));
    return r && (r->kind == SetControlKind::Edit || r->kind == SetControlKind::Check ||
                 r->kind == SetControlKind::List);
}

void SetEditorModel::finish(Prompter& prompter) {
    // close() validates the last set field and queues its boxes, which are shown here before
    // anything else happens.
    close();
    for (const MessageBox& box : takeBoxes())
        prompter.show(box);
}

bool SetEditorModel::applyEntry(std::string_view codeControl, std::string_view value,
                                Prompter& prompter, std::string* why) {
    const auto dot = codeControl.find('.');
    const char letter = codeControl.empty() ? '\0' : codeControl[0];
    // Lower-case letters are raised, so "c.edtSetRepeat" asks for code 2 and control
    // "edtSetRepeat".
    const char upper = letter >= 'a' && letter <= 'f' ? char(letter - 'a' + 'A') : letter;
    if (dot != 1 || upper < 'A' || upper > 'F') {
        if (why)
            *why = "expected CODE.CONTROL with a code A to F";
        return false;
    }
    return applyEntry(upper - 'A', codeControl.substr(2), value, prompter, why);
}

bool SetEditorModel::applyEntry(int code, std::string_view control, std::string_view value,
                                Prompter& prompter, std::string* why) {
    auto refuse = [&](std::string reason) {
        if (why)
            *why = std::move(reason);
        return false;
    };
    if (code < 0 || code >= kCodeCount)
        return refuse("code out of range");
    const SetFieldRow* r = findSetField(control);
    if (!r)
        return refuse("unknown control");
    if (!m_open || m_code != code) {
        // Any other dialog is closed through its rules and its boxes are shown before this code's
        // Set area is loaded.
        finish(prompter);
        openFromImage(code);
    }
    struct Flush {
        SetEditorModel& model;
        Prompter& prompter;
        // Shows the boxes queued by this entry on every return below, refusals included.
        ~Flush() {
            for (const MessageBox& box : model.takeBoxes())
                prompter.show(box);
        }
    } flush{*this, prompter};

    if (!visible(control))
        return refuse("control is hidden (" + r->group + ")");
    if (!view(control).enabled)
        return refuse("control is disabled");
    long long item = -1;
    switch (r->kind) {
    case SetControlKind::Edit:
        if (!acceptsText(control, value))
            return refuse(std::string("not accepted by ") + r->name + " (" +
                          (r->keys == SetKeys::Bits ? "0 and 1" : "digits") + ", at most " +
                          std::to_string(r->maxLength) + " characters)");
        break;
    case SetControlKind::Check:
        if (value != "0" && value != "1")
            return refuse("expected 0 or 1");
        break;
    case SetControlKind::List: {
        const auto& names = items(control);
        // One to three unsigned digits below the item count: 0 to 9 for the voice list, 0 to 11
        // for an Extend ID list.
        if (value.empty() || value.size() > 3 || value[0] == '-' || value[0] == '+' ||
            !parseInteger(std::string(value), item) || item >= long(names.size()))
            return refuse("expected an item number 0.." + std::to_string(names.size() - 1));
        break;
    }
    default:
        return refuse("not an entry control");
    }
    // The field that had the focus runs its rule as the focus leaves it; its boxes are about what
    // it held and do not refuse this entry. A field that sends the focus back gets a second
    // click, as the user gives it once the box is closed.
    const std::string from = m_focus;
    // The first move can be refused after the old field's rule repaired its text, a time of "0"
    // now reading "1"; the second leave then passes. A text that was not a number stays unchanged
    // and is refused twice.
    if (!moveFocus(control) && !moveFocus(control))
        return refuse("the focus stays in " + from + " (its rule sent it back)");
    // Boxes queued from here on come from this entry's own rule; any one of them makes it fail.
    const std::size_t own = m_boxes.size();
    switch (r->kind) {
    case SetControlKind::Edit: {
        setText(control, std::string(value));
        // Taken only as given: a time or repeat count repaired with its box is not.
        const SetFieldOutcome out = pressEnter(control);
        // The value counts as taken only if the rule kept it as a number; "5" read back as "05"
        // still matches, a clamped value does not. A cadence is exempt, as its text must already
        // be a valid pattern of sixteen characters to pass the earlier checks.
        return !out.rejected && out.valid && m_boxes.size() == own &&
               (r->rule == SetRule::Led1Cadence || r->rule == SetRule::Led2Cadence ||
                sameNumber(value, view(control).text));
    }
    case SetControlKind::Check:
        // click() toggles, so it runs only when the box does not already show the value.
        if (view(control).checked != (value == "1"))
            click(control);
        return view(control).checked == (value == "1");
    case SetControlKind::List:
        selectItem(control, int(item));
        return view(control).item == int(item);
    default:
        return false;
    }
}

} // namespace tarnholm
