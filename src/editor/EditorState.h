#pragma once
// The editor's state for one run: the pager's data (band, synthesizer, versions, series settings)
// and what only the window needs on top of it (the active page, focus codes, page filling flags
// and the last accepted frequency text).

#include "codeplug/PagerData.h"

#include <string>

namespace tarnholm {

struct EditorState : PagerData {
    std::string lastFrequencyText;

    // Focus codes (-1 = none) and page filling flags.
    int activePage = 0;
    int currentField1 = 0;
    int currentField2 = 0;
    int currentCommand = 0;
    bool fillingPage1 = false;
    bool fillingPage2 = false;
};

} // namespace tarnholm
