// The file commands: check, new, diff.

#include "CliFiles.h"
#include "CommandParser.h"
#include "Commands.h"
#include "FieldDiff.h"
#include "JsonResult.h"

#include <cstdio>

namespace tarnholm::cli {

namespace {

// Parses args for a command with a fixed number of file names; returns an exit status when the
// command ends here (help or usage).
std::optional<int> parseArgs(CommandParser& parser, const QStringList& args, int positionals) {
    // A status here means parsing already ended the command, through help or a parse error.
    if (const auto status = parser.parse(args))
        return status;
    // The count must match exactly; for example, 2 expected with 3 given reports "expected 2 file
    // names".
    if (parser.positionalArguments().size() != positionals)
        return parser.usageError(
            QString("expected %1 file name%2").arg(positionals).arg(positionals == 1 ? "" : "s"));
    return std::nullopt;
}

} // namespace

// Loads the file through a CliSession as Load does. Exit status is Ok when it is accepted,
// otherwise Failed; usage problems come back from parseArgs.
int runCheck(const QStringList& args) {
    CommandParser parser("check");
    parser.setApplicationDescription(
        "Check a codeplug file as the Load command does. Prints the file's version, patch version "
        "and band when it would be loaded; otherwise prints the message that refuses it.\n"
        "Exit status: 0 accepted, 1 refused, 2 usage error.");
    parser.addOption({"json", "Print the result as JSON: status, messages, version, band and "
                              "addresses."});
    parser.addPositionalArgument("FILE", "Codeplug file to check; \"-\" reads standard input.");
    if (const auto status = parseArgs(parser, args, 1))
        return *status;
    const QString path = parser.positionalArguments().first();
    CliSession session;
    const bool accepted = session.load(path);
    const int status = accepted ? Ok : Failed;
    if (parser.isSet("json")) {
        // The boxes the session's prompter recorded during the load become the result's messages,
        // so a refusal's text appears there.
        QJsonObject result = resultJson("check", status, session.prompter.boxes());
        result.insert("file", path);
        result.insert("accepted", accepted);
        // Version, band and addresses are added only for an accepted file; a refused one's JSON
        // holds just status, messages, file and accepted.
        if (accepted) {
            result.insert("codeplugVersion",
                          QString::fromStdString(session.state.codeplugVersionLabel));
            result.insert("patchVersion", session.state.patchVersion);
            result.insert("band", session.state.bandClass);
            result.insert("subBand", session.state.subBand);
            result.insert("addresses", addressesJson(session.image));
        }
        printJson(result);
        return status;
    }
    // A refused file prints nothing more here, yet still returns Failed.
    if (accepted)
        std::printf("%s: accepted, codeplug version R%s, patch version %d, band %d sub-band %d\n",
                    qPrintable(path), session.state.codeplugVersionLabel.c_str(),
                    session.state.patchVersion, session.state.bandClass, session.state.subBand);
    return status;
}

// Saves the session's starting codeplug under FILE. yesNo passes --yes/--no on so the save's
// replace question gets its answer.
int runNew(const QStringList& args) {
    CommandParser parser("new");
    parser.setApplicationDescription(
        "Save the built-in default codeplug as a new file, as the Save command does. The name "
        "gets the extension .dat; an existing file is kept as FILE.bak when replaced.");
    parser.addPositionalArgument("FILE", "File to write; \"-\" writes standard output.");
    parser.addOption({"yes", "Replace an existing file without asking."});
    parser.addOption({"no", "Never replace an existing file."});
    if (const auto status = parseArgs(parser, args, 1))
        return *status;
    CliSession session(yesNo(parser));
    const QString name = parser.positionalArguments().first();
    const SaveOutcome out = session.save(name);
    // Any save outcome other than Saved, such as a declined replace, ends with Failed.
    if (out.status != SaveStatus::Saved)
        return Failed;
    // The written path is printed only for a real file, so output sent to "-" holds nothing but
    // the codeplug.
    if (!isStdStream(name))
        std::printf("%s\n", out.path.c_str());
    return Ok;
}

int runDiff(const QStringList& args) {
    CommandParser parser("diff");
    parser.setApplicationDescription(
        "List the fields that differ between two codeplug files: field name, value in A, value "
        "in B. Both files must pass the Load command's checks.\n"
        "Exit status: 0 the codeplugs are equal, 1 they differ, 2 trouble (a file refused or "
        "unreadable, a usage error).");
    parser.addPositionalArgument("A", "First codeplug file; \"-\" reads standard input.");
    parser.addPositionalArgument("B", "Second codeplug file.");
    if (const auto status = parseArgs(parser, args, 2))
        return *status;
    const QStringList files = parser.positionalArguments();
    // Both files cannot be standard input, because it can be read only once.
    if (isStdStream(files.at(0)) && isStdStream(files.at(1)))
        return parser.usageError("standard input (-) can be only one of the files");
    // A is read before B; if A is refused, B is never opened and the exit status is Trouble (2).
    const auto a = readAcceptedFile(files.at(0));
    if (!a)
        return Trouble;
    const auto b = readAcceptedFile(files.at(1));
    if (!b)
        return Trouble;
    const std::vector<FieldDifference> differences = diffFields(*a, *b);
    printDifferences(differences);
    // Equal codeplugs exit 0; any listed difference exits 1.
    return differences.empty() ? Ok : Failed;
}

} // namespace tarnholm::cli
