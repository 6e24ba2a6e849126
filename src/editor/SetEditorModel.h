#pragma once
// Presentation model of the Set dialog: the LED flash settings, voice segment and sixteen extended
// IDs of one code's SetArea. Like the editor pages, every accepted entry goes into the image at
// once; there is no cancel. The dialog (TFormEditor) only mirrors this model and forwards the
// user's actions; the command-line tool drives it without a window.
//
// Message boxes are never shown from here: every rule returns its boxes in its outcome and also
// queues them (takeBoxes()), so the window can show them once a focus change has finished.

#include "codeplug/CodeplugImage.h"
#include "codeplug/Prompter.h"
#include "codeplug/RuleOutcome.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnholm {

enum class SetControlKind { Edit, Check, List, Label, Button, Group };

// The keys an edit accepts (backspace always passes).
enum class SetKeys { None, Digits, Bits };

// The rule an edit runs on Enter, on leaving and when the dialog closes.
enum class SetRule { None, Time, Led1Cadence, Led2Cadence, Repeat };

struct SetFieldRow {
    std::string name; // also the widget's object name
    SetControlKind kind = SetControlKind::Label;
    SetKeys keys = SetKeys::None;
    int maxLength = 0;
    SetRule rule = SetRule::None;
    int lastSetField = 0; // LastSetField written on focus: 1 time .. 4 repeat
    int id = -1;          // extended ID 0..15 of the per-ID rows
    std::string group;    // the group box whose visibility the control follows ("" none)
};

// Every control of the dialog, in a fixed order.
const std::vector<SetFieldRow>& setFieldTable();
const SetFieldRow* findSetField(std::string_view name);

// Names of the per-ID controls (id 0..15).
std::string extendIdCheckName(int id);                 // chkExtendID0..F
std::string extendIdListName(int id);                  // cboExtendIDfunction0..F
std::string extendIdLabelName(int id);                 // lblExtendID0..F, captioned "?0".."?F"
const std::vector<std::string>& voiceSegmentItems();   // "Voice Segment#1".."#10"
const std::vector<std::string>& extendFunctionItems(); // "Default Alert".."Outrange OFF"
// The code stored for a function list index (0 -> 0, i -> i + 1), and the index a stored code
// shows (0 and 1 -> 0, 2..12 -> code - 1, above 12 -> -1, none).
int extendFunctionCode(int index);
int extendFunctionIndex(int code);

// Text of lblSetAlerttime: 16 cadence steps of time x 5 ms, repeated; "   Stay on" while the
// main window's "LED Flash stay on" box is ticked.
std::string flashTimeText(int time, int repeat, bool stayOn);

// What a control shows.
struct SetControlView {
    std::string text; // edits, labels, captions of check boxes and buttons
    bool checked = false;
    int item = -1; // lists: selected index, -1 none
    bool enabled = true;
    bool visible = true;
};

struct SetFieldOutcome : RuleOutcome {
    bool valid = true;     // the entry was in range as typed
    bool rejected = false; // not taken: no number at all, or a cadence that was reset
};

class SetEditorModel {
public:
    explicit SetEditorModel(CodeplugImage& image);

    // --- Opening and closing ----------------------------------------------------------------
    // A Set button of the main window: code 0..5 (A..F); the Extend ID group shows while the
    // code's D-Alert box is not ticked, the Voice Segment group while its Voice box is ticked.
    // Fills the controls without writing anything, then gives edtSetTime the focus.
    void open(int code, bool extendIdVisible, bool voiceSegmentVisible, bool ledFlashStayOn);
    // The same, with the groups and the stay-on state taken from the image's flags.
    void openFromImage(int code);
    // F10, "F10 Exit" or the close box: the last of the four edits entered is validated once
    // more, so an entry typed without leaving its box still reaches the image. The dialog closes
    // whatever the outcome.
    SetFieldOutcome close();
    bool isOpen() const { return m_open; }

    // The main window's "LED Flash stay on" box changed (or was refreshed): the repeat edit is
    // disabled while it is ticked and the flash time reads "Stay on".
    void setLedFlashStayOn(bool on);

    // --- What the dialog shows --------------------------------------------------------------
    int code() const { return m_code; } // 0..5
    char letter() const { return char('A' + m_code); }
    std::string caption() const;             // "Set A".."Set F"
    bool loaded() const { return m_loaded; } // EditorLoaded
    int lastSetField() const { return m_lastSetField; }
    const SetControlView& view(std::string_view control) const; // throws for an unknown name
    const std::string& text(std::string_view control) const { return view(control).text; }
    bool checked(std::string_view control) const { return view(control).checked; }
    int item(std::string_view control) const { return view(control).item; }
    bool enabled(std::string_view control) const { return view(control).enabled; }
    // A control is visible when its group is.
    bool visible(std::string_view control) const;
    const std::string& hint() const { return view("lblSetHelp").text; }
    const std::string& focus() const { return m_focus; }
    // Items of a list control.
    static const std::vector<std::string>& items(std::string_view control);

    // The whole-text check of an edit, for a validator: every character passes the key filter and
    // the text is not longer than the edit's maximum length.
    static bool acceptsText(std::string_view control, std::string_view text);
    static bool acceptsKey(std::string_view control, char key);

    // --- User actions -----------------------------------------------------------------------
    void enter(std::string_view control);
    // Leaves the focused control (its rule runs) and enters another; stays put when the rule
    // returns the focus. Returns whether the focus moved.
    bool moveFocus(std::string_view control);
    // A key typed into an edit: filtered and limited; '\b' deletes, '\r' is Enter.
    bool typeKey(std::string_view control, char key);
    void typeText(std::string_view control, std::string_view keys);
    // Text put in by a paste or programmatically: no filter, no limit, no rule yet.
    void setText(std::string_view control, std::string text);
    SetFieldOutcome pressEnter(std::string_view control);
    SetFieldOutcome leave(std::string_view control);
    // Check box ticked or unticked by the user.
    void click(std::string_view control);
    // List item chosen by the user.
    void selectItem(std::string_view control, int item);

    // Boxes of the rules run since the last call, in order.
    std::vector<MessageBox> takeBoxes();

    // --- Generic entry (command-line "edit --set A.CONTROL=VALUE") --------------------------
    // Edit: the value must pass the key filter and the maximum length; it is entered and its rule
    // runs as on Enter. Check box: "0" or "1". List: the item number. Opens the code first when
    // another one (or none) is open, closing the previous one. Boxes go to the prompter. Returns
    // whether the entry was taken (a repaired time or repeat count is; a cadence reset, a text
    // that is no number, a hidden or disabled control are not); why gets the reason of a refusal
    // that showed no box.
    bool applyEntry(int code, std::string_view control, std::string_view value, Prompter& prompter,
                    std::string* why = nullptr);
    // "A.edtSetTime" and its value.
    bool applyEntry(std::string_view codeControl, std::string_view value, Prompter& prompter,
                    std::string* why = nullptr);
    // Closes an open code (its last-field validation), boxes to the prompter.
    void finish(Prompter& prompter);
    // The controls an entry can name: edits, check boxes and lists.
    static std::vector<std::string> entryControlNames();
    // Whether a name is one of them with its code in front ("A.edtSetTime", "f.chkExtendID3").
    static bool isEntryName(std::string_view codeControl);

private:
    SetControlView& mut(std::string_view control);
    const SetFieldRow& row(std::string_view control) const;
    int setArea() const;
    void load();
    void updateFlashTime();
    std::string hintFor(const SetFieldRow& r) const;
    SetFieldOutcome runRule(const SetFieldRow& r);
    SetFieldOutcome validateTime();
    SetFieldOutcome validateRepeat();
    SetFieldOutcome validateCadence(const std::string& control, int offset);
    SetFieldOutcome finishRule(SetFieldOutcome out);

    CodeplugImage& m_image;
    std::vector<SetControlView> m_views;
    int m_code = 0;
    bool m_open = false;
    bool m_loaded = true;
    bool m_stayOn = false;
    int m_lastSetField = 0;
    std::string m_focus;
    bool m_selectAll = false;
    std::vector<MessageBox> m_boxes;
};

} // namespace tarnholm
