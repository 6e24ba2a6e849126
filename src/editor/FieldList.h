#pragma once
// The codeplug's fields by their names, as readable values: what `dump` prints and `diff` compares.
// Every field the editor shows comes from its row of the field table, read as the editor shows it
// after a load of the image; the fields no editor control shows (band, synthesizer details, the
// Set dialog's per-code settings, stamps, data header) follow.

#include "codeplug/CodeplugImage.h"

#include <string>
#include <vector>

namespace tarnholm {

struct FieldRow;

struct FieldValue {
    enum class Kind { Text, Number, Flag };
    std::string group; // "" for the whole pager, "CodeA".."CodeF" for a code record
    std::string name;  // the field's name, e.g. "CapcodeA", "AlertTime"
    Kind kind = Kind::Text;
    std::string text; // readable value (also for numbers and flags)
    long long number = 0;
    bool flag = false;
    std::string unit; // for the readable form only ("V", "s", "Hz")
    // The editor control the value was read from ("" for the fields no control shows).
    std::string control;

    std::string key() const { return group.empty() ? name : group + "." + name; }
};

// Every named field of the image: the pager-wide fields, then codes A..F. The editor's fields are
// read from an editor over a copy of the image with the state a load of it gives (band from the
// band byte, patch version from the data area); the image itself is not changed.
std::vector<FieldValue> listFields(const CodeplugImage& image);

// The value dump lists for one row, given what its control shows and the image.
FieldValue dumpValue(const FieldRow& row, const std::string& text, bool checked, int item,
                     const CodeplugImage& image);

} // namespace tarnholm
