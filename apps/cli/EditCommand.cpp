// The edit command: entries go through the editor's own field rules (the Set dialog's rules for
// CODE.CONTROL), then the save command.

#include "CliFiles.h"
#include "CommandParser.h"
#include "Commands.h"

#include "editor/EditorModel.h"
#include "editor/SetEditorModel.h"

#include <cstdio>

namespace tarnholm::cli {

namespace {

// "A.edtSetTime": a control of the Set dialog of code A (the letter in either case). Any other
// name is the editor's (and refused there when it is not one of its controls).
bool namesSetControl(const std::string& control) {
    if (control.size() < 3 || control[1] != '.')
        return false;
    const char c = control[0];
    return (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

void listControls() {
    for (const std::string& name : EditorModel::controlNames())
        std::printf("%s\n", name.c_str());
    for (char code = 'A'; code <= 'F'; ++code)
        for (const std::string& name : SetEditorModel::entryControlNames())
            std::printf("%c.%s\n", code, name.c_str());
}

} // namespace

int runEdit(const QStringList& args) {
    CommandParser parser("edit");
    parser.setApplicationDescription(
        "Load a codeplug file, apply entries to the editor's controls through the same rules as "
        "the window (each rule's messages are printed), and save the result as the Save command "
        "does. An entry that a rule refuses ends the command without saving.\n"
        "Edits take the text as typed, check boxes 0 or 1, radio groups and lists the item "
        "number. CODE.CONTROL enters into the Set dialog of code A..F (e.g. A.edtSetTime=5, "
        "A.chkExtendID3=1, A.cboExtendIDfunction3=1); the dialog is closed, with the check of "
        "its last field, before the next entry into the main window and before saving.");
    parser.addPositionalArgument("FILE", "Codeplug file to edit; \"-\" reads standard input.");
    parser.addOption({"set",
                      "Enter VALUE into the control named CONTROL (repeatable, applied in order).",
                      "CONTROL=VALUE"});
    parser.addOption({{"o", "output"},
                      "File to save (the extension becomes .dat); \"-\" writes standard output.",
                      "OUT"},
                     OptionRole::Required);
    parser.addOption({"yes", "Replace an existing output file without asking."});
    parser.addOption({"no", "Never replace an existing output file."});
    parser.addOption({"list-controls", "Print the control names (CODE.CONTROL for the Set "
                                       "dialog) and exit."},
                     OptionRole::Alone);
    if (const auto status = parser.parse(args))
        return *status;
    if (parser.isSet("list-controls")) {
        listControls();
        return Ok;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1 || parser.value("output").isEmpty())
        return parser.usageError("give one FILE and -o OUT");
    std::vector<std::pair<std::string, std::string>> entries;
    for (const QString& entry : parser.values("set")) {
        const qsizetype eq = entry.indexOf('=');
        if (eq <= 0)
            return parser.usageError("--set expects CONTROL=VALUE, got '" + entry + "'");
        entries.emplace_back(entry.left(eq).toStdString(), entry.mid(eq + 1).toStdString());
    }

    CliSession session(yesNo(parser));
    if (!session.load(files.first()))
        return Failed;
    EditorModel editor(session.image, session.state, session.prompter);
    SetEditorModel setDialog(session.image);
    // The window shows the loaded codeplug, with the repairs its display writes back.
    editor.refreshPage(0);
    auto refused = [](const std::string& control, const std::string& value,
                      const std::string& why) {
        std::fprintf(stderr, "tarnholm-cli edit: %s=%s refused%s%s; nothing saved\n",
                     control.c_str(), value.c_str(), why.empty() ? "" : ": ", why.c_str());
        return Failed;
    };
    for (const auto& [control, value] : entries) {
        std::string why;
        if (namesSetControl(control)) {
            // A Set button is pressed: the main window's field is left first.
            if (!setDialog.isOpen() && !editor.commitPending(session.prompter))
                return refused(control, value, "the field before it was refused");
            if (!setDialog.applyEntry(control, value, session.prompter, &why))
                return refused(control, value, why);
            continue;
        }
        if (setDialog.isOpen())
            setDialog.finish(session.prompter);
        if (!editor.applyEntry(control, value, session.prompter, &why))
            return refused(control, value, why);
    }
    // Closing the Set dialog checks its last field once more.
    setDialog.finish(session.prompter);
    if (!editor.commitPending(session.prompter)) {
        std::fputs("tarnholm-cli edit: the last entry was refused; nothing saved\n", stderr);
        return Failed;
    }
    const QString output = parser.value("output");
    const SaveOutcome out = session.save(output);
    if (out.status != SaveStatus::Saved)
        return Failed;
    if (!isStdStream(output))
        std::printf("%s\n", out.path.c_str());
    return Ok;
}

} // namespace tarnholm::cli
