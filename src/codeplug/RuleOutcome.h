#pragma once
// What a field rule did with an entry: the text the field shows afterwards, the boxes to show (in
// order), whether the focus goes back into the field and whether a pending command must stop.

#include "Prompter.h"

#include <string>
#include <vector>

namespace tarnholm {

struct RuleOutcome {
    std::string text;              // the field's text after the rule
    std::vector<MessageBox> boxes; // shown in this order
    bool focusBack = false;        // the focus returns to the field
    bool stopsCommand = false;     // a pending Program/Save/Read/Load does not start
    bool imageChanged = false;     // the rule wrote the image

    void show(Prompter& prompter) const {
        for (const auto& box : boxes)
            prompter.show(box);
    }
};

} // namespace tarnholm
