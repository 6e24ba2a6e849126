#pragma once
// The codeplug's fields by their names, as readable values: what `dump` prints and `diff` compares.

#include "codeplug/CodeplugImage.h"

#include <string>
#include <vector>

namespace tarnholm {

struct FieldValue {
    enum class Kind { Text, Number, Flag };
    std::string group; // "" for the whole pager, "CodeA".."CodeF" for a code record
    std::string name;  // the field's name, e.g. "CapcodeA", "AlertTime"
    Kind kind = Kind::Text;
    std::string text; // readable value (also for numbers and flags)
    long long number = 0;
    bool flag = false;
    std::string unit; // for the readable form only ("V", "s", "Hz")

    std::string key() const { return group.empty() ? name : group + "." + name; }
};

// Every named field of the image, in layout order. The frequency is decoded with the image's own
// synthesizer configuration and band byte (a copy is normalized first; the image is not changed).
std::vector<FieldValue> listFields(const CodeplugImage& image);

} // namespace tarnholm
