// The edit command: entries go into the editor's controls as the window's user makes them (the
// Set dialog's for CODE.CONTROL), then the save command.

#include "CliFiles.h"
#include "CommandParser.h"
#include "Commands.h"
#include "DecidedSave.h"
#include "RawArguments.h"
#include "SettingsDocument.h"

#include "editor/EditorModel.h"
#include "editor/FormEntries.h"
#include "editor/SetEditorModel.h"

#include <QFile>

#include <cstdio>

namespace tarnholm::cli {

namespace {

// Prints the main window's controls, then each Set-dialog control once per code A to F with the
// code as a prefix, such as "A.edtSetTime".
void listControls() {
    for (const std::string& name : EditorModel::controlNames())
        std::printf("%s\n", name.c_str());
    for (char code = 'A'; code <= 'F'; ++code)
        for (const std::string& name : SetEditorModel::entryControlNames())
            std::printf("%c.%s\n", code, name.c_str());
}

// The settings document's text: a file, or standard input for "-".
std::optional<QByteArray> readDocument(const QString& name) {
    // For "-" the name is not used, because the file is opened on stdin below.
    QFile file(QFile::decodeName(QByteArray::fromStdString(localPath(name))));
    const bool opened =
        isStdStream(name) ? file.open(stdin, QIODevice::ReadOnly) : file.open(QIODevice::ReadOnly);
    if (!opened) {
        std::fprintf(stderr, "tarnholm-cli edit: cannot read %s: %s\n", qPrintable(name),
                     qPrintable(file.errorString()));
        return std::nullopt;
    }
    // Far more than any settings document needs; a device or a huge file is not read to its end.
    QByteArray text;
    // Each read asks only for what is left of the allowance plus one byte. Reaching
    // kMaxSettingsDocumentSize + 1 bytes ends the loop and marks the input as too large.
    while (text.size() <= kMaxSettingsDocumentSize) {
        const QByteArray chunk = file.read(kMaxSettingsDocumentSize + 1 - text.size());
        // An empty read ends the loop; what was read so far is checked below.
        if (chunk.isEmpty())
            break;
        text += chunk;
    }
    if (text.size() > kMaxSettingsDocumentSize) {
        std::fprintf(stderr,
                     "tarnholm-cli edit: %s is larger than %lld bytes: not a settings "
                     "document\n",
                     qPrintable(name), static_cast<long long>(kMaxSettingsDocumentSize));
        return std::nullopt;
    }
    return text;
}

} // namespace

int runEdit(const QStringList& args) {
    CommandParser parser("edit");
    parser.setApplicationDescription(
        "Load a codeplug file, make entries into the editor's controls as the window's user "
        "makes them (the focus moves from control to control, so the field left runs its rule; "
        "each rule's messages are printed), and save the result as the Save command does.\n"
        "An entry is taken only as given: when its rule repairs, resets or refuses it, or the "
        "window could not make it (a hidden, read-only or disabled control), the command ends "
        "with exit status 1 and nothing saved. Repairs of values not entered (the codeplug's "
        "frequency when the focus leaves it) are printed and saved.\n"
        "Edits take the text as typed, check boxes 0 or 1, radio groups and lists the item "
        "number. CODE.CONTROL enters into the Set dialog of code A..F (e.g. A.edtSetTime=5, "
        "A.chkExtendID3=1, A.cboExtendIDfunction3=1), opened by the code's Set button; the "
        "dialog is closed, with the check of its last field, before the next entry into the main "
        "window and before saving.\n"
        "--from takes a settings document: the JSON that 'dump --json' writes (or a part of "
        "it); see share/tarnholmp/codeplug.schema.json.");
    parser.addPositionalArgument("FILE", "Codeplug file to edit; \"-\" reads standard input.");
    parser.addOption({"set",
                      "Enter VALUE into the control named CONTROL (repeatable, applied in order).",
                      "CONTROL=VALUE"});
    parser.addOption({"from",
                      "Enter every field of the settings document SETTINGS (JSON keyed by field "
                      "name, as 'dump --json' writes it; \"-\" reads standard input) in the "
                      "field table's order, before any --set.",
                      "SETTINGS"});
    parser.addOption({{"o", "output"},
                      "File to save (the extension becomes .dat); \"-\" writes standard output.",
                      "OUT"},
                     OptionRole::Required);
    parser.addOption({"yes", "Replace an existing output file without asking."});
    parser.addOption({"no", "Never replace an existing output file."});
    parser.addOption({{"v", "verbose"}, "Say what --yes or --no decided."});
    parser.addOption({"list-controls", "Print the control names (CODE.CONTROL for the Set "
                                       "dialog) and exit."},
                     OptionRole::Alone);
    parser.addOption({"schema", "Print the JSON Schema of the settings document and exit."},
                     OptionRole::Alone);
    if (const auto status = parser.parse(args))
        return *status;
    if (parser.isSet("list-controls")) {
        listControls();
        return Ok;
    }
    if (parser.isSet("schema")) {
        std::fputs(settingsSchema().constData(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? Ok : Failed;
    }
    const QStringList files = parser.positionalArguments();
    // The required check passes for "-o" with an empty value, so an empty value is refused here.
    if (files.size() != 1 || parser.value("output").isEmpty())
        return parser.usageError("give one FILE and -o OUT");
    // yesNo would silently prefer --yes, so giving both is refused.
    if (parser.isSet("yes") && parser.isSet("no"))
        return parser.usageError("give --yes or --no, not both");
    const QString from = parser.value("from");
    // Standard input can be read only once, so FILE and --from cannot both name it.
    if (parser.isSet("from") && from == "-" && isStdStream(files.first()))
        return parser.usageError("FILE and --from cannot both be standard input");
    std::vector<std::pair<std::string, std::string>> entries;
    for (const QString& entry : parser.values("set")) {
        const qsizetype eq = entry.indexOf('=');
        // A result of -1 (no '=') or 0 (empty control name) is refused. The value may be empty or
        // contain '=': "x=a=b" gives control "x" and value "a=b".
        if (eq <= 0)
            return parser.usageError("--set expects CONTROL=VALUE, got '" + entry + "'");
        entries.emplace_back(entry.left(eq).toStdString(), entry.mid(eq + 1).toStdString());
    }

    // The forced answer also answers questions asked while loading and editing, not only the
    // replace question.
    CliSession session(yesNo(parser));
    if (!session.load(files.first()))
        return Failed;
    // The editor, the Set dialog and the form all work on session.image. The form sends each entry
    // to the main window or to the Set dialog.
    EditorModel editor(session.image, session.state, session.prompter);
    SetEditorModel setDialog(session.image);
    FormEntries form(editor, setDialog, session.prompter);
    // The window shows the loaded codeplug, with the repairs its display writes back, and the
    // focus in edtFrequency.
    editor.refreshPage(0);

    std::optional<SettingsDocument> document;
    if (parser.isSet("from")) {
        const std::optional<QByteArray> text = readDocument(from);
        if (!text)
            return Failed;
        std::string error;
        // A document that does not parse stops the command before any entry is made.
        document = SettingsDocument::parse(*text, error);
        if (!document) {
            std::fprintf(stderr, "tarnholm-cli edit: %s: %s; nothing saved\n", qPrintable(from),
                         error.c_str());
            return Failed;
        }
        std::string key;
        std::string why;
        // On refusal, key names the document field and why gives the rule's reason, if it has one.
        if (!document->enter(editor, form, key, why)) {
            std::fprintf(stderr, "tarnholm-cli edit: %s: %s refused%s%s; nothing saved\n",
                         qPrintable(from), key.c_str(), why.empty() ? "" : ": ", why.c_str());
            return Failed;
        }
    }
    // --set entries are entered after the document, in the order given on the command line.
    for (const auto& [control, value] : entries) {
        std::string why;
        if (!form.enter(control, value, &why)) {
            std::fprintf(stderr, "tarnholm-cli edit: %s=%s refused%s%s; nothing saved\n",
                         control.c_str(), value.c_str(), why.empty() ? "" : ": ", why.c_str());
            return Failed;
        }
    }
    // finish closes an open Set dialog and runs the last field's check; a refusal there also stops
    // before saving.
    if (!form.finish()) {
        std::fputs("tarnholm-cli edit: the last entry was refused; nothing saved\n", stderr);
        return Failed;
    }
    if (document) {
        std::string key;
        std::string why;
        // The document is checked again against the finished image. key and why name the field
        // that does not match.
        if (!document->matchesFieldsNotEntered(editor.image(), key, why)) {
            std::fprintf(stderr, "tarnholm-cli edit: %s: %s refused: %s; nothing saved\n",
                         qPrintable(from), key.c_str(), why.c_str());
            return Failed;
        }
    }
    const QString output = parser.value("output");
    const SaveOutcome out =
        saveDecided(session, output, yesNo(parser), parser.isSet("verbose"), "edit");
    // Every outcome other than Saved, including a replace refused by --no, gives status 1.
    if (out.status != SaveStatus::Saved)
        return Failed;
    // With "-", standard output holds the codeplug text, so the path is printed only for a named
    // file.
    if (!isStdStream(output))
        std::printf("%s\n", out.path.c_str());
    return Ok;
}

} // namespace tarnholm::cli
