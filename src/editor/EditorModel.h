#pragma once
// Presentation model of the two editor pages: what every control shows (text, ticked, selected
// item, enabled), the hint line, the focus codes, and the user's actions on the controls. It
// works on the one CodeplugImage and EditorState of the run and writes each accepted entry into the
// image at once, exactly as the window does. The window only mirrors this model; the command-line
// tool and the Program Pager sequence drive it without a window.
//
// Message boxes go to the Prompter given at construction (applyEntry may name another one).

#include "EditorState.h"
#include "FieldTable.h"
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
};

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

    // --- User actions -----------------------------------------------------------------------
    // Focus enters a control: page code (or CurrentCommand for an F-key button), hint line; the
    // text of an edit is selected so the first key replaces it. A control of the other page first
    // switches the page (which redisplays it).
    void enter(std::string_view control);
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
    // exit). When the rule returns the focus, the control is entered again.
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
    // Edit: the value is put in (it must pass the key filter and the maximum length) and its rule
    // runs as on Enter; check box: "0" or "1"; radio group: the item number. Returns whether the
    // entry was accepted (a repaired value is accepted; a rejected cadence, a duplicate capcode, a
    // bad serial number, a frequency the pager cannot take, a disabled or read-only control, a
    // button or label are not). why gets a short reason for a refusal that showed no box.
    bool applyEntry(std::string_view control, std::string_view value, Prompter& prompter,
                    std::string* why = nullptr);

    // Every control name of the table.
    static std::vector<std::string> controlNames();

private:
    ControlView& mut(std::string_view control);
    const FieldRow& row(std::string_view control) const;
    void setHint(const std::string& hint);
    void focusCodesFor(const FieldRow& r);
    std::string hintFor(const FieldRow& r) const;
    FieldOutcome runRule(const FieldRow& r);
    FieldOutcome runCapcode(int code);
    void show(const RuleOutcome& outcome);
    void clickCheck(const FieldRow& r);
    void applyItem(const FieldRow& r, int item);
    void setCodeControlsEnabled(int code, bool on);
    void updateAlertLabel(int labelIndex);
    void fillPage0();
    void fillPage1();
    void showCapcode(int code);
    CapcodeEdits capcodeEdits() const;
    void takeCapcodeTexts(const CapcodeEdits& edits);

    CodeplugImage& m_image;
    EditorState& m_state;
    Prompter* m_prompter;
    std::vector<ControlView> m_views;
    std::string m_hint;
    std::string m_focus;
    bool m_selectAll = false;
    SetDialogRequest m_setRequest;
};

} // namespace tarnholm
