#pragma once
// Every control of the two editor pages, described once: its name (also the widget's object name),
// page, focus code, hint, key filter, maximum length, rule, where its value lives (offset, bits,
// codec), which check boxes enable it and how dump lists it. The editor model displays, filters,
// validates, stores and enables every row through this table, the command-line dump and diff list
// the fields from it, and the window builds its controls from it. The per-code controls of codes
// A..F are generated from one family.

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

// What a control's value is, by name (the data the generic code works with is in the row's codec,
// offset and bits). index: the alert bit or the battery index.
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

// How a bound control's value is kept in the image: the form (codec) of the bytes at FieldRow's
// offset and bits. The editor model displays and stores every row through its codec; the same rows
// give the field list of the command-line dump.
enum class Codec {
    None,       // not bound (buttons, hidden controls of other pager models)
    Bit,        // check box ticked, or radio item 1 <-> bit `bit` of byte `offset`, `invert`ed
    ItemCode,   // radio item i <-> itemCodes[i] in bits hiBit..loBit of byte `offset`
    Number,     // byte `offset` as a decimal number
    Time,       // byte `offset` + 1
    Cadence,    // byte `offset` as eight binary digits, first step in bit 7
    Hex24,      // 24-bit word at `offset` as six upper-case hex digits
    Text,       // `size` characters at `offset`, up to the first zero byte
    Capcode,    // address word of `code` (empty bytes show, and get, the default address)
    Frequency,  // synthesizer words decoded for the editor band (a zero sub-band is detected)
    OorTimer,   // bits 6..0 of byte `offset`, x 5 when the five-second unit is in force
    LedTenths,  // 16-bit tick word at `offset` in the NewScale scale; outside `range` the default
                // `repairTenths` is shown and written back
    BeepHertz,  // divider byte at `offset` as hertz
    Battery,    // threshold `index` (its alternative voltage when one is set)
    PllPreset,  // bytes 10, 11 as the preset item the synthesizer normalize found
    AlertLabel, // label: alert time from the time and repeat edits named in `sources`
    State,      // auto increment settings kept in EditorState, not in the image
};

// How the command-line dump names and prints a bound control's value.
enum class DumpKind {
    None,        // not listed
    Text,        // the control's text
    Number,      // the control's text, a number
    Flag,        // check box: on/off
    InverseFlag, // check box whose bit means the opposite (CodeAOff..CodeFOff)
    ItemCode,    // radio: the stored code of the selected item
    ItemText,    // radio: dumpItems[item]
};
struct DumpInfo {
    DumpKind kind = DumpKind::None;
    std::string group; // "" for the whole pager, "CodeA".."CodeF" for a code record
    std::string name;  // e.g. "CapcodeA", "AlertTime"
    std::string unit;  // readable form only
    std::vector<std::string> items;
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

    // Where the value lives and in which form (see Codec).
    Codec codec = Codec::None;
    int offset = -1;
    int bit = -1;               // Codec::Bit
    int hiBit = 7, loBit = 0;   // Codec::ItemCode
    int size = 0;               // Codec::Text
    bool invert = false;        // Codec::Bit: a set bit means unticked / item 0
    std::vector<int> itemCodes; // Codec::ItemCode
    // The range rule of a numeric edit (also the display repair of Codec::LedTenths).
    const RangeRule* range = nullptr;
    int repairTenths = 0;
    // Codec::AlertLabel: the time and the repeat edit the label is made of.
    std::vector<std::string> sources;
    // Enabled exactly when every check box named here is ticked (re-evaluated when one of them
    // is clicked and when the page is refreshed); empty: the enabling is left alone.
    std::vector<std::string> enabledBy;
    bool startsDisabled = false; // disabled from start-up on (the voice boxes, band/PLL groups)
    // A store into the baud rate bits replaces the decoder constants too.
    bool setsDecoderConstants = false;
    DumpInfo dump;
};

// The whole table, in a fixed order (page 0, page 1, function-key buttons, labels).
const std::vector<FieldRow>& fieldTable();
// The row of a control; nullptr when the name is unknown.
const FieldRow* findField(std::string_view name);
// Row index of a control; -1 when unknown.
int fieldIndex(std::string_view name);
// Every control name of the table, in table order.
std::vector<std::string> controlNames();

// Whether an edit may hold this whole text: its key filter passes every character and the text is
// within the maximum length. False for other kinds of control.
bool acceptsText(const FieldRow& row, std::string_view text);

// Names of the per-code controls (code 0..5).
std::string capcodeEditName(int code);    // edtCodeA..F
std::string capcodeCheckName(int code);   // chkCapCode1, chkSecondAddress, chkCapCode3..6
std::string stepEditName(int code);       // edtIncDec1..6
std::string alertTimeLabelName(int code); // lblAlerttime1..6

} // namespace tarnholm
