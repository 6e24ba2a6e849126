#pragma once
// Every control of the two editor pages, described once: its name (also the widget's object name),
// page, focus code, hint, key filter, maximum length, rule and where its value lives. The editor
// model displays, filters, validates and stores every row through this table, and the window
// builds its controls from it. The per-code controls of codes A..F are generated from one family.

#include "codeplug/FieldRules.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarnholm {

enum class ControlKind { Edit, Check, Radio, Button, Label };

// The rule an edit runs on Enter, on leaving and as the pending field.
enum class FieldRule {
    None,
    Frequency,
    Capcode,
    Time,
    Cadence,
    Repeat,
    OorTimer,
    LedOn,
    LedOff,
    Beep,
    Battery,
    SerialNumber,
    Step,
};

// Where a control's value lives. index: the code (0..5), the alert bit, the battery index.
enum class Binding {
    None,
    SerialNumber,   // 493..502
    SynthR,         // bytes 4..6 as six hex digits (read-only)
    SynthN,         // bytes 7..9 (read-only)
    Frequency,      // SynthR/SynthN and byte 11 bits 1-0
    Capcode,        // code's three bytes
    CodeEnable,     // code's disable bit, inverted
    CodeFlag,       // CodeRecord +0, bit = bit
    CodeTime,       // CodeRecord +1
    CodeCadence,    // CodeRecord +2
    CodeRepeat,     // CodeRecord +3
    BaudRate,       // byte 37 bits 7-5: items 1, 2, 7
    BandOption,     // byte 492 bit 6
    PllOption,      // bytes 10, 11 presets
    LedFlashStayOn, // byte 487 bit 2
    AutoIncDec,     // EditorState::autoIncDec (not in the image)
    IncDecItem,     // EditorState::incDecItem
    IncDecStep,     // EditorState::incDecSteps[code]
    InvertData,     // byte 36 bit 4
    OorIndicator,   // byte 422 bit 7
    OorTimer,       // byte 422 bits 6-0
    OorFlag,        // byte 418, bit = bit
    OorTime,        // 419
    OorCadence,     // 420
    OorRepeat,      // 421
    PowerFlag,      // byte 423, bit = bit
    PowerTime,      // 424
    PowerCadence,   // 425
    PowerRepeat,    // 426
    ResetKey,       // byte 423 bit 4
    StandbyLedOn,   // 427..428
    StandbyLedOff,  // 429..430
    BeepDivider,    // 443
    Battery,        // 431 + index (and 488.. for the last four)
};

// Page -1: the function-key buttons below the pages.
constexpr int kNoPage = -1;

struct FieldRow {
    std::string name;
    ControlKind kind = ControlKind::Edit;
    int page = 0;
    int focusCode = -1; // CurrentField1/2 code written on focus; -1: none
    // One hint, or one per item for a radio group; empty for edtFrequency (by band) and labels.
    std::vector<std::string> hints;
    KeyFilter filter = KeyFilter::None;
    int maxLength = 0; // 0: no limit
    FieldRule rule = FieldRule::None;
    Binding binding = Binding::None;
    int code = -1;    // 0..5 for the per-code controls
    int index = -1;   // alert bit or battery index
    int items = 0;    // radio groups: number of items
    int command = -1; // F-key buttons: CurrentCommand
    bool readOnly = false;
    bool hidden = false;      // not shown in the standard window (still part of the model)
    bool hintOnClick = false; // the click writes the hint too
    bool alwaysActs = false;  // acts on a click even while its page is filled or when disabled
};

// The whole table, in a fixed order (page 0, page 1, function-key buttons, labels).
const std::vector<FieldRow>& fieldTable();
// The row of a control; nullptr when the name is unknown.
const FieldRow* findField(std::string_view name);
// Row index of a control; -1 when unknown.
int fieldIndex(std::string_view name);
// Every control name of the table, in table order.
std::vector<std::string> controlNames();

// Names of the per-code controls (code 0..5).
std::string capcodeEditName(int code);    // edtCodeA..F
std::string capcodeCheckName(int code);   // chkCapCode1, chkSecondAddress, chkCapCode3..6
std::string stepEditName(int code);       // edtIncDec1..6
std::string alertTimeLabelName(int code); // lblAlerttime1..6

} // namespace tarnholm
