// The edit command: entries go through the editor's own field rules, then the save command.

#include "CliFiles.h"
#include "Commands.h"

#include "editor/EditorModel.h"

#include <QCommandLineParser>

#include <cstdio>

namespace tarnholm::cli {

int runEdit(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Load a codeplug file, apply entries to the editor's controls through the same rules as "
        "the window (each rule's messages are printed), and save the result as the Save command "
        "does. An entry that a rule refuses ends the command without saving.\n"
        "Edits take the text as typed, check boxes 0 or 1, radio groups the item number.");
    parser.addHelpOption();
    parser.addPositionalArgument("FILE", "Codeplug file to edit.");
    parser.addOption(
        {"set", "Enter VALUE into the control named CONTROL (repeatable).", "CONTROL=VALUE"});
    parser.addOption({{"o", "output"}, "File to save (the extension becomes .dat).", "OUT"});
    parser.addOption({"yes", "Replace an existing output file without asking."});
    parser.addOption({"no", "Never replace an existing output file."});
    parser.addOption({"list-controls", "Print the control names and exit."});
    if (!parser.parse(QStringList{"tarnholm-cli edit"} + args)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return Usage;
    }
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Ok;
    }
    if (parser.isSet("list-controls")) {
        for (const std::string& name : EditorModel::controlNames())
            std::printf("%s\n", name.c_str());
        return Ok;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() != 1 || !parser.isSet("output") || parser.value("output").isEmpty()) {
        std::fputs("tarnholm-cli edit: give one FILE and -o OUT; see --help\n", stderr);
        return Usage;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    for (const QString& entry : parser.values("set")) {
        const qsizetype eq = entry.indexOf('=');
        if (eq <= 0) {
            std::fprintf(stderr, "tarnholm-cli edit: --set expects CONTROL=VALUE, got '%s'\n",
                         qPrintable(entry));
            return Usage;
        }
        entries.emplace_back(entry.left(eq).toStdString(), entry.mid(eq + 1).toStdString());
    }

    std::optional<bool> yes;
    if (parser.isSet("yes"))
        yes = true;
    else if (parser.isSet("no"))
        yes = false;
    CliSession session(yes);
    if (!session.load(files.first()))
        return Failed;
    EditorModel editor(session.image, session.state, session.prompter);
    // The window shows the loaded codeplug, with the repairs its display writes back.
    editor.refreshPage(0);
    for (const auto& [control, value] : entries) {
        std::string why;
        if (!editor.applyEntry(control, value, session.prompter, &why)) {
            std::fprintf(stderr, "tarnholm-cli edit: %s=%s refused%s%s; nothing saved\n",
                         control.c_str(), value.c_str(), why.empty() ? "" : ": ", why.c_str());
            return Failed;
        }
    }
    if (!editor.commitPending()) {
        std::fputs("tarnholm-cli edit: the last entry was refused; nothing saved\n", stderr);
        return Failed;
    }
    const SaveOutcome out = session.save(parser.value("output"));
    if (out.status != SaveStatus::Saved)
        return Failed;
    std::printf("%s\n", out.path.c_str());
    return Ok;
}

} // namespace tarnholm::cli
