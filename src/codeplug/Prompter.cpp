/*
 * Defines the shared captions and the test prompter, which records every box and answers questions
 * from its script, then from a fallback that fits the buttons.
 */
#include "Prompter.h"

namespace tarnholm {

const char* const kAppTitle = "Vexara-Tarnholm-POCSAG-R010209-2015/03/23 (Customer Version)";
const char* const kPortCaption = "Vlm Programmer";

Answer RecordingPrompter::show(const MessageBox& box) {
    boxes.push_back(box);
    std::size_t asked = 0;
    for (const auto& b : boxes)
        if (b.buttons != BoxButtons::Ok)
            ++asked;
    if (box.buttons == BoxButtons::Ok)
        return Answer::Ok;
    // The n-th question (any box that is not OK-only) takes script[n-1].
    if (asked <= script.size())
        return script[asked - 1];
    if (box.buttons == BoxButtons::YesNo && fallback != Answer::Yes && fallback != Answer::No)
        return Answer::No;
    if (box.buttons == BoxButtons::RetryCancel && fallback != Answer::Retry &&
        fallback != Answer::Cancel)
        return Answer::Cancel;
    return fallback;
}

} // namespace tarnholm
