#pragma once
// Presentation model of the two editor pages: what every control shows (text, ticked, selected
// item, enabled), the hint line, the focus codes, and the user's actions on the controls. It
// works on the one CodeplugImage and EditorState of the run and writes each accepted entry into the
// image at once, exactly as the window does. The window only mirrors this model; the command-line
// tool and the Program Pager sequence drive it without a window. Every row of the field table is
// displayed, stored and enabled by the same generic code (see FieldTable.h).
//
// Message boxes. The boxes a rule raises on a user action (enter, leave, typeKey, pressEnter,
// moveFocus, click, selectItem) are delivered in one of two ways:
//   BoxDelivery::Immediate (the default, for the command-line tool, the command layer and tests):
//     shown through the Prompter given at construction, in order, before the action returns.
//   BoxDelivery::Queued (the window): kept in order until takePendingBoxes(), so the window shows
//     them once the focus change has finished, never from inside a focus-out handler.
// commitPending() and applyEntry() always show theirs (after any still queued) through a Prompter
// before they return: a command has to know the outcome before it goes on. The checks before
// programming (completeImage, checkOorTimerForFirmware, confirmLedFlashStayOn, advanceCapcodes)
// run inside a command and show theirs at once too.
//
// The window on this model, in short:
//   model.setBoxDelivery(BoxDelivery::Queued);
//   QLineEdit:  validator: validate(text) = model.acceptsText(name, text) ? Acceptable : Invalid
//               textEdited(t)     -> model.setText(name, t)
//               returnPressed     -> model.pressEnter(name)
//               focusInEvent      -> model.enter(name)
//               focusOutEvent     -> model.leave(name)
//   QCheckBox:  clicked           -> model.click(name)   (radio groups: model.selectItem(name, i))
//   after every forwarded action, in a queued call (the focus has settled by then):
//               for (box : model.takePendingBoxes()) show it as a QMessageBox;
//               if (auto f = model.takeFocusRequest(); !f.empty()) widget(f)->setFocus();
//               for (name : model.takeChangedControls()) re-read model.view(name) into the widget
//               (kHintLineName stands for the hint line, model.hintLine()).

#include "EditorState.h"
#include "FieldTable.h"
#include "codeplug/BatteryRule.h"
#include "codeplug/Capcodes.h"
#include "codeplug/CodeplugImage.h"
#include "codeplug/Prompter.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tarnholm {

// What a control shows.
struct ControlView {
    std::string text;     // edits and labels
    bool checked = false; // check boxes
    int item = -1;        // radio groups: selected item, -1 none
    bool enabled = true;

    bool operator==(const ControlView&) const = default;
};

// Where the boxes of user actions go (see the top of this file).
enum class BoxDelivery { Immediate, Queued };

// Name under which takeChangedControls() reports a change of the hint line.
constexpr const char* kHintLineName = "lblHelp1";

// The Set dialog a btnSet1..6 press opens, with the groups it shows.
struct SetDialogRequest {
    int code = -1;                    // 0..5; -1: none requested
    bool extendIdVisible = false;     // the code's default-alert box is not ticked
    bool voiceSegmentVisible = false; // the code's voice box is ticked
};

class EditorModel {
public:
    // The model starts with the window's start-up settings (capcode edits "0000000", voice boxes,
    // band and PLL groups and the auto increment controls disabled, step edits from the state).
    // Nothing is displayed until refreshPage() runs.
    EditorModel(CodeplugImage& image, EditorState& state, Prompter& prompter);

    CodeplugImage& image() { return m_image; }
    EditorState& state() { return m_state; }

    // --- What the controls show -------------------------------------------------------------
    const ControlView& view(std::string_view control) const; // throws for an unknown name
    const std::string& text(std::string_view control) const { return view(control).text; }
    bool checked(std::string_view control) const { return view(control).checked; }
    int item(std::string_view control) const { return view(control).item; }
    bool enabled(std::string_view control) const { return view(control).enabled; }
    const std::string& hintLine() const { return m_hint; } // lblHelp1
    // The control that has the focus ("" for none or the page control).
    const std::string& focus() const { return m_focus; }
    int currentField1() const { return m_state.currentField1; }
    int currentField2() const { return m_state.currentField2; }
    int currentCommand() const { return m_state.currentCommand; }
    bool fillingPage1() const { return m_state.fillingPage1; }
    bool fillingPage2() const { return m_state.fillingPage2; }
    int activePage() const { return m_state.activePage; }
    // Set by a btnSet1..6 press; cleared by takeSetDialogRequest().
    SetDialogRequest takeSetDialogRequest();

    // --- For a window: what changed, boxes, focus, text checks -------------------------------
    // The controls whose view (text, ticked, item, enabled) changed since the last call, in table
    // order, plus kHintLineName when the hint line changed. The first call reports every control
    // whose view differs from a default ControlView.
    std::vector<std::string> takeChangedControls();
    // A counter that grows with every change of any view, and its value at the last change of one
    // control's view (0: never changed). Compare with what was shown to skip a repaint.
    unsigned long revision() const;
    unsigned long revision(std::string_view control) const;
    // Whether an edit may hold this whole text: every character passes its key filter and the
    // text is no longer than the maximum length. What a QValidator wraps: typing, paste, Delete
    // and selection all end in a whole text. The rule (range, reset) still runs on Enter and leave.
    bool acceptsText(std::string_view control, std::string_view text) const;
    void setBoxDelivery(BoxDelivery delivery) { m_delivery = delivery; }
    BoxDelivery boxDelivery() const { return m_delivery; }
    // The queued boxes, oldest first (always empty with BoxDelivery::Immediate).
    std::vector<MessageBox> takePendingBoxes();
    bool hasPendingBoxes() const { return !m_pending.empty(); }
    // The control the model wants the focus in ("" for no change): after a rule sent the focus
    // back into its field, after a refused code check box (its address edit) and after a page
    // refresh. Cleared by the call.
    std::string takeFocusRequest();

    // --- User actions -----------------------------------------------------------------------
    // Focus enters a control: page code (or CurrentCommand for an F-key button), hint line; the
    // text of an edit is selected so the first key replaces it. A control of the other page first
    // switches the page (which redisplays it). While a rule holds the focus in its field (leave()
    // sent it back), entering another control is refused and returns false: the window gets the
    // focus request and puts the focus back.
    bool enter(std::string_view control);
    // The page control itself gets the focus: hint line and focus codes cleared.
    void enterPageControl();
    // A key typed into the focused edit: filtered, limited to the maximum length; '\b' deletes,
    // '\r' is Enter. Returns whether the key reached the text (or ran the rule for '\r').
    bool typeKey(std::string_view control, char key);
    void typeText(std::string_view control, std::string_view keys); // typeKey for each character
    // Text put in programmatically or pasted: no filter, no length limit, no rule yet.
    void setText(std::string_view control, std::string text);
    // Enter in an edit: runs its rule. The focus stays.
    FieldOutcome pressEnter(std::string_view control);
    // The focus leaves an edit: runs its rule (serial number and read-only edits have none on
    // exit). When the rule returns the focus, the control is entered again, the focus request
    // names it, and it holds the focus until it is entered (a leave of another control meanwhile
    // runs no rule). The outcome carries the rule's boxes too.
    FieldOutcome leave(std::string_view control);
    // Leaves the focused control and enters another, as Tab or a mouse click does; stays put when
    // the leaving rule returns the focus. Returns whether the focus moved.
    bool moveFocus(std::string_view control);
    // A click: toggles a check box, presses a button. Ignored while the page is filled (except the
    // band and PLL groups) and for a disabled control. The code check boxes,
    // chkOutofRangeIndicator and chkInvertData also write their page's focus code and their hint;
    // the baud rate and auto increment groups write only their hint.
    void click(std::string_view control);
    // A radio group's item is chosen.
    void selectItem(std::string_view control, int item);

    // --- Commands ---------------------------------------------------------------------------
    // Pending-field commit before Read, Load, Save and Program: runs the rule of the field the
    // focus codes name; returns whether the command may go on. The focus codes start at 0 (the
    // serial number) as in the window, so refresh a page before the first command.
    bool commitPending();
    // The same, showing the boxes (any still queued first) through prompter.
    bool commitPending(Prompter& prompter);
    // After Program Pager: the active page's code becomes -1 and CurrentCommand 2.
    void programFinished();
    // Switches the page (0 "POCSAG Address Option", 1 "Standard Option") and redisplays it.
    void setPage(int page);
    // Redisplays a page from the image with the repairs it writes back (synthesizer bytes,
    // capcodes 00 00 00 / FF FF FF, LED words out of range, decoder constants, a zero sub-band).
    // The page becomes the active one.
    void refreshPage(int page);
    // The complete-image step before a save or a programming run (decoder constants, battery rule
    // on the last four thresholds); the battery edits show the texts afterwards. useType2Table
    // chooses the PLL type 2 decoder rows.
    void completeImage(bool useType2Table);
    // The battery edits show the threshold texts the complete-image step stored (a save or a
    // programming run did it on a copy of the image).
    void showBatteryTexts(const std::array<std::string, kBatteryCount>& texts);
    // Redisplays the standby LED edits from the image (after the programming changed NewScale).
    void showStandbyLed();

    // Before programming: refills edtOutofRangeTimer from the image and validates it for the
    // firmware (boxes to the prompter). Returns the edit's text afterwards.
    std::string checkOorTimerForFirmware(int firmwareVersion, int patchVersion);
    // Before programming: asks the "LED Flash stay on" question when it is due; returns false when
    // the user answered No.
    bool confirmLedFlashStayOn(int firmwareVersion);
    // After "Codeplug  Programmed  Successfully!": when auto increment/decrement is on
    // (EditorState::autoIncDec), moves every code enabled in the image by its step
    // (EditorState::incDecSteps, direction EditorState::incDecItem), starting from the addresses
    // in the image. The address edits show the result. Returns whether new addresses were taken.
    bool advanceCapcodes();

    // --- Generic entry (command-line "edit --set CONTROL=VALUE") -----------------------------
    // One entry as the window's user makes it: the focus moves to the control (the other page's
    // tab first), so the field that had the focus runs its rule (its boxes are shown and do not
    // refuse this entry; a field that sends the focus back gets a second click, as the user gives
    // it once its box is closed); then an edit gets the value as typed (it must pass the key filter
    // and the maximum length) and Enter, a check box "0" or "1" is clicked to that state, a radio
    // group's item number is chosen. Returns whether the control holds the value as given: false
    // when its rule showed a box (repaired, reset or refused), stored another value without a word
    // (why says which), or when the window could not make the entry at all: a hidden, read-only
    // or disabled control (also the band and PLL groups), a button or a label, or the focus held
    // by the field before it (why says why). The boxes are shown through prompter, in order,
    // before it returns.
    bool applyEntry(std::string_view control, std::string_view value, Prompter& prompter,
                    std::string* why = nullptr);
    // A button pressed as the user presses it (focus, then the click): a btnSet1..6 press leaves
    // its request for takeSetDialogRequest(). False, with why, when the window could not press it
    // (disabled, or the focus held by the field before it).
    bool pressButton(std::string_view control, Prompter& prompter, std::string* why = nullptr);

    // Every control name of the table.
    static std::vector<std::string> controlNames();

private:
    // Marks a user action: the outermost one delivers the boxes raised meanwhile (Immediate).
    class Action;

    ControlView& mut(std::string_view control);
    ControlView& mut(const FieldRow& r);
    const ControlView& view(const FieldRow& r) const;
    const FieldRow& row(std::string_view control) const;
    void setHint(const std::string& hint);
    void focusCodesFor(const FieldRow& r);
    std::string hintFor(const FieldRow& r) const;
    FieldOutcome runRule(const FieldRow& r);
    FieldOutcome runCapcode(int code);
    bool enterRow(const FieldRow& r);
    bool entry(const FieldRow& r, std::string_view value, Prompter& prompter, std::string* why);
    bool leaveFocusedForEntry();
    bool moveFocusForEntry(const std::string& control);
    // The text a redisplay of the row would show now (image and state are left as they are).
    std::string redisplayedText(const FieldRow& r);
    bool commitPendingRule();
    // Shows a check's boxes at once (the checks before programming).
    void show(const RuleOutcome& outcome);
    // A box of a user action: queued, delivered by the outermost Action.
    void raise(const MessageBox& box);
    void raise(const RuleOutcome& outcome);
    void deliverPending(Prompter& prompter, std::size_t from = 0);
    void requestFocus(const std::string& control);
    // The generic field code: show a row from the image (with the repairs the display writes
    // back), store a check box or radio group into the image, follow the enabling rows.
    void display(const FieldRow& r);
    void store(const FieldRow& r);
    void followEnabling(const FieldRow& source);
    void updateEnabled(const FieldRow& r);
    void displayLabelsOf(const FieldRow& source);
    void fillPage(int page);
    bool fillingPageOf(const FieldRow& r) const;
    CapcodeEdits capcodeEdits() const;
    void takeCapcodeTexts(const CapcodeEdits& edits);
    void syncRevisions() const;

    CodeplugImage& m_image;
    EditorState& m_state;
    Prompter* m_prompter;
    std::vector<ControlView> m_views;
    std::string m_hint;
    std::string m_focus;
    bool m_selectAll = false;
    SetDialogRequest m_setRequest;

    BoxDelivery m_delivery = BoxDelivery::Immediate;
    std::vector<MessageBox> m_pending;
    int m_actionDepth = 0;
    std::string m_focusRequest;
    bool m_focusHeld = false; // a rule sent the focus back into m_focus

    // Change bookkeeping, brought up to date lazily (views are compared, not instrumented).
    mutable std::vector<ControlView> m_seenViews;
    mutable std::string m_seenHint;
    mutable std::vector<unsigned long> m_revisions;
    mutable unsigned long m_hintRevision = 0;
    mutable unsigned long m_revision = 0;
    unsigned long m_takenRevision = 0;
};

} // namespace tarnholm
