/*
 * Builds the named, readable list of a codeplug image's fields that `dump` prints and `diff`
 * compares. `listFields` sets up an editor over a copy of the image with the state a load gives
 * and refreshes both pages. It then turns each field-table row that has a dump kind into a value
 * through `dumpValue`, from what that row's control shows. `otherFields` appends the values read
 * straight from the image, ending with one group per code. A stable sort by group rank puts
 * pager-wide fields first and codes A..F after, keeping table order inside each group.
 */
#include "FieldList.h"

#include "EditorModel.h"
#include "FieldTable.h"
#include "codeplug/Encodings.h"
#include "codeplug/Synth.h"

#include <algorithm>
#include <cstdio>

namespace tarnholm {

namespace {

// Collects values for one list; each push stamps the current `group`, so callers set `group`
// before adding a code's fields. The braces fill group, name, kind, text, number, flag, unit and
// control in that order.
class Builder {
public:
    std::vector<FieldValue> fields;
    std::string group;

    void text(const std::string& name, const std::string& value, const std::string& unit = {}) {
        fields.push_back({group, name, FieldValue::Kind::Text, value, 0, false, unit, {}});
    }
    void number(const std::string& name, long long value, const std::string& shown = {},
                const std::string& unit = {}) {
        // The readable text is the decimal value unless a `shown` form is given, as BandClass does
        // with its class name.
        fields.push_back({group,
                          name,
                          FieldValue::Kind::Number,
                          shown.empty() ? std::to_string(value) : shown,
                          value,
                          false,
                          unit,
                          {}});
    }
    void flag(const std::string& name, bool on) {
        // A flag is stored three ways at once: text "on"/"off", number 1/0 and the bool.
        fields.push_back(
            {group, name, FieldValue::Kind::Flag, on ? "on" : "off", on ? 1 : 0, on, {}, {}});
    }
};

// Uppercase hex, zero-padded to at least `digits`: hex(0x3A, 4) gives "003A", and a wider value is
// not cut.
std::string hex(unsigned value, int digits) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*X", digits, value);
    return buf;
}

// The readable form never passes control characters or bytes above 0x7E to a terminal.
std::string printable(const std::string& raw) {
    // Whether `char` is signed or not, bytes from 0x80 up fail one of the two tests and become
    // '?'.
    std::string s;
    for (char c : raw)
        s += (c >= 0x20 && c < 0x7F) ? c : '?';
    return s;
}

// Ranks "" as 0 and "CodeA".."CodeF" as 1..6 from their fifth character. A group of four
// characters or fewer ranks 1.
int groupRank(const std::string& group) {
    return group.empty() ? 0 : 1 + (group.size() > 4 ? group[4] - 'A' : 0);
}

// The fields no editor control shows.
void otherFields(Builder& b, const CodeplugImage& image, const SynthParams& params) {
    // Indexed directly by the band class, so the class must be 0..3.
    static const char* const kClasses[4] = {"900 MHz", "VHF", "UHF", "invalid"};
    const int bandClass = image.bandClass();
    b.number("BandClass", bandClass, std::to_string(bandClass) + " (" + kClasses[bandClass] + ")");
    b.number("SubBand", image.subBand());
    b.flag("FineStep", image.fineStep());
    b.text("PllType", kPllTypeNames[image.pllType()]);
    b.number("IfHz", params.ifHz, {}, "Hz");
    b.number("RefHz", params.refHz, {}, "Hz");
    b.flag("SynthExact", image.synthExact());
    b.flag("SynthAbove", image.synthAbove());
    b.flag("OorTimerFiveSecond", image.oorTimerFiveSecond());
    b.flag("NewScale", image.newScale());
    b.text("CodeplugStamp", printable(image.codeplugStampText()));
    b.number("FirmwareStamp", image.firmwareStamp());
    // Byte 0x0F is named POCSAG, 0xF0 FLEX; any other value is shown as two hex digits.
    b.text("PagerId", image.byte(off::PagerId) == 0x0F   ? "POCSAG"
                      : image.byte(off::PagerId) == 0xF0 ? "FLEX"
                                                         : hex(image.byte(off::PagerId), 2));
    b.text("DataHeader", image.hasPatchSignature() ? "PATCH" : "missing");
    // Bytes 517..523 in a row, as 6 + 6 + 2 hex digits, followed by the entry's validity.
    b.text("FatEntry", hex(image.word24(517), 6) + hex(image.word24(520), 6) +
                           hex(image.byte(523), 2) +
                           (image.fatEntryValid() ? " (valid)" : " (bad)"));
    b.number("PatchVersion", image.patchVersion());

    // The Set dialog's settings of each code.
    for (int k = 0; k < kCodeCount; ++k) {
        // Every field added until the clear below is listed under this code's group, e.g. "CodeC"
        // for k = 2.
        b.group = std::string("Code") + char('A' + k);
        b.number("VoiceSegment", image.voiceSegment(k));
        b.number("SetTime", timeFromByte(image.setTimeByte(k)));
        b.text("Led1Cadence", cadence16ToText(image.led1Cadence(k)));
        b.text("Led2Cadence", cadence16ToText(image.led2Cadence(k)));
        b.number("SetRepeat", image.setRepeat(k));
        for (int id = 0; id < 16; ++id) {
            const u8 v = image.extendId(k, id);
            // Names run ExtendId0..ExtendIdF; the top bit gives on/off and the low seven bits
            // follow in hex, so 0x85 reads "on 05".
            b.text("ExtendId" + hex(unsigned(id), 1),
                   (v & 0x80 ? std::string("on ") : std::string("off ")) + hex(v & 0x7Fu, 2));
        }
    }
    // Cleared so fields added after this call are pager-wide again.
    b.group.clear();
}

} // namespace

// Turns one row's control view into a listed value: group, name and unit come from the row's dump
// settings and `control` records the control name. The dump kind picks which of text, checked and
// item is used.
FieldValue dumpValue(const FieldRow& row, const std::string& text, bool checked, int item,
                     const CodeplugImage& image) {
    FieldValue f;
    f.group = row.dump.group;
    f.name = row.dump.name;
    f.unit = row.dump.unit;
    f.control = row.name;
    switch (row.dump.kind) {
    case DumpKind::None:
    case DumpKind::Text:
        f.text = printable(text);
        break;
    case DumpKind::Number: {
        f.kind = FieldValue::Kind::Number;
        f.text = printable(text);
        // Collects only the digits of the shown text, so "1,200" gives 1200. Digits are dropped
        // once the value reaches 10^9, which keeps it below 10^10.
        long long v = 0;
        for (char c : text)
            if (c >= '0' && c <= '9' && v < 1000000000LL)
                v = v * 10 + (c - '0');
        f.number = v;
        break;
    }
    case DumpKind::Flag:
    case DumpKind::InverseFlag:
        f.kind = FieldValue::Kind::Flag;
        // An inverse flag reports the opposite of the box: a ticked code-enable box lists its
        // "Off" field as off.
        f.flag = checked != (row.dump.kind == DumpKind::InverseFlag);
        f.number = f.flag ? 1 : 0;
        f.text = f.flag ? "on" : "off";
        break;
    case DumpKind::ItemCode: {
        // The stored code itself: a code no item stands for is listed too (the editor then keeps
        // its previous selection).
        f.kind = FieldValue::Kind::Number;
        // A code missing from `itemCodes` gives an index equal to their count, which falls past
        // the item names and reads "unknown". Baud code 2 sits at index 1 and reads "2 (1200
        // bit/s)".
        f.number = image.bits(row.offset, row.hiBit, row.loBit);
        const auto it = std::find(row.itemCodes.begin(), row.itemCodes.end(), int(f.number));
        const std::size_t index = std::size_t(it - row.itemCodes.begin());
        const std::string meaning =
            index < row.dump.items.size() ? row.dump.items[index] : std::string("unknown");
        f.text = std::to_string(f.number) + " (" + meaning + ")";
        break;
    }
    case DumpKind::ItemText:
        // An item outside the names, e.g. -1 for no selection, reads "none".
        f.text = item >= 0 && item < int(row.dump.items.size()) ? row.dump.items[std::size_t(item)]
                                                                : std::string("none");
        break;
    }
    return f;
}

std::vector<FieldValue> listFields(const CodeplugImage& image) {
    // The editor as a load of this image leaves it: band from the band byte, patch version from
    // the data area, no out-of-range timer rule run yet.
    CodeplugImage copy = image;
    // Only the band, sub-band, patch version and scale flag are taken from the image; the rest of
    // the state keeps its defaults.
    EditorState state;
    state.bandClass = image.bandClass();
    state.subBand = image.subBand();
    state.patchVersion = image.patchVersion();
    state.newScale = image.newScale();
    RecordingPrompter quiet;
    // The editor works on `copy`, so whatever the refresh writes never reaches the caller's image.
    EditorModel editor(copy, state, quiet);
    // Both pages are refreshed so that every control's view holds the image's values before it is
    // read.
    editor.refreshPage(1);
    editor.refreshPage(0);

    Builder b;
    for (const FieldRow& r : fieldTable()) {
        if (r.dump.kind == DumpKind::None)
            continue;
        const ControlView& v = editor.view(r.name);
        // Item codes are read from the copy, i.e. the image as the editor left it.
        b.fields.push_back(dumpValue(r, v.text, v.checked, v.item, copy));
    }
    // The synthesizer's IF and reference come from the state the editor filled; the other values
    // come from the untouched image.
    otherFields(b, image, state.synth);
    // Stable, so rows inside a group keep table order, then the order `otherFields` adds them in.
    std::stable_sort(b.fields.begin(), b.fields.end(),
                     [](const FieldValue& x, const FieldValue& y) {
                         return groupRank(x.group) < groupRank(y.group);
                     });
    return b.fields;
}

} // namespace tarnholm
