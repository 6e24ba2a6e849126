/*
 * Sends each named entry either to the main editor model or to one code's Set dialog, with at most
 * one dialog open at a time. A CODE.CONTROL entry reuses that code's open dialog, or opens it by
 * pressing the code's Set button. A plain entry, and finish, first close any open dialog so that
 * its last field is checked.
 */
#include "FormEntries.h"

namespace tarnholm {

FormEntries::FormEntries(EditorModel& editor, SetEditorModel& setDialog, Prompter& prompter)
    : m_editor(editor), m_setDialog(setDialog), m_prompter(prompter) {}

// "A." alone is too short, while "A.x" passes. The control name after the dot is not checked here;
// enterSet looks it up.
bool FormEntries::namesSetControl(std::string_view name) {
    if (name.size() < 3 || name[1] != '.')
        return false;
    const char c = name[0];
    return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

bool FormEntries::enter(std::string_view name, std::string_view value, std::string* why) {
    if (namesSetControl(name)) {
        const char c = name[0];
        // 'c' and 'C' both give code 2.
        const int code = c >= 'a' ? c - 'a' : c - 'A';
        return enterSet(code, name.substr(2), value, why);
    }
    // The modal dialog is closed before the main window takes an entry again.
    if (m_setDialog.isOpen())
        m_setDialog.finish(m_prompter);
    return m_editor.applyEntry(name, value, m_prompter, why);
}

bool FormEntries::enterSet(int code, std::string_view control, std::string_view value,
                           std::string* why) {
    // An unknown control name is refused before any dialog is opened or closed.
    if (!findSetField(control)) {
        if (why)
            *why = "unknown control";
        return false;
    }
    // An open dialog of another code is finished first, and then this code's dialog is opened
    // through its Set button, as the window does.
    if (!m_setDialog.isOpen() || m_setDialog.code() != code) {
        if (m_setDialog.isOpen())
            m_setDialog.finish(m_prompter);
        // The code's Set button: disabled while the code is switched off.
        const std::string button = "btnSet" + std::to_string(code + 1);
        std::string reason;
        if (!m_editor.pressButton(button, m_prompter, &reason)) {
            if (why)
                *why = reason.empty() ? button + " refused" : button + ": " + reason;
            return false;
        }
        const SetDialogRequest request = m_editor.takeSetDialogRequest();
        // The press may succeed and still open no dialog for this code.
        if (request.code != code) {
            if (why)
                *why = button + " opened no Set dialog";
            return false;
        }
        m_setDialog.open(request.code, request.extendIdVisible, request.voiceSegmentVisible,
                         m_editor.checked("chkLEDFlashforever"));
    }
    return m_setDialog.applyEntry(code, control, value, m_prompter, why);
}

bool FormEntries::finish() {
    if (m_setDialog.isOpen())
        m_setDialog.finish(m_prompter);
    return m_editor.commitPending(m_prompter);
}

} // namespace tarnholm
