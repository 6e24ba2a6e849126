#pragma once
// Entries into the editor's controls by name, one after another, as the window's user makes them:
// CONTROL=VALUE into the main pages, CODE.CONTROL=VALUE ("A.edtSetTime") into the Set dialog of
// a code, which is opened by pressing that code's Set button and closed (with the check of its
// last field) before the next entry into the main pages and before the end. What the command-line
// "edit" does with --set and --from.

#include "EditorModel.h"
#include "SetEditorModel.h"

#include <string>
#include <string_view>

namespace tarnholm {

class FormEntries {
public:
    FormEntries(EditorModel& editor, SetEditorModel& setDialog, Prompter& prompter);

    // One entry. True when the control holds the value as given; false when a rule showed a box
    // about it or stored something else, or when the window could not make it (why says why
    // when no box did). Every box is shown through the prompter before it returns, also the boxes
    // of the field the focus left, which do not refuse the entry.
    bool enter(std::string_view name, std::string_view value, std::string* why = nullptr);

    // Before the codeplug is saved: the Set dialog closes (its last field is checked once more),
    // then the field that still has the focus runs its rule as before a Save. False when that
    // rule stops the command.
    bool finish();

    // Whether name has the form CODE.CONTROL of a Set dialog entry (code A..F in either case).
    static bool namesSetControl(std::string_view name);

private:
    bool enterSet(int code, std::string_view control, std::string_view value, std::string* why);

    EditorModel& m_editor;
    SetEditorModel& m_setDialog;
    Prompter& m_prompter;
};

} // namespace tarnholm
