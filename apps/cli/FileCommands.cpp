// The file commands: check, new, diff.

#include "CliFiles.h"
#include "Commands.h"

#include "editor/FieldList.h"

#include <QCommandLineParser>

#include <cstdio>
#include <map>

namespace tarnholm::cli {

namespace {

// Parses args for a command; returns an exit status when the command ends here (help or usage).
std::optional<int> parseArgs(QCommandLineParser& parser, const QString& command,
                             const QStringList& args, int positionals) {
    parser.addHelpOption();
    if (!parser.parse(QStringList{"tarnholm-cli " + command} + args)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        return Usage;
    }
    if (parser.isSet("help")) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return Ok;
    }
    if (parser.positionalArguments().size() != positionals) {
        std::fprintf(stderr, "tarnholm-cli %s: expected %d file name%s; see --help\n",
                     qPrintable(command), positionals, positionals == 1 ? "" : "s");
        return Usage;
    }
    return std::nullopt;
}

} // namespace

int runCheck(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Check a codeplug file as the Load command does. Prints the file's version, patch version "
        "and band when it would be loaded; otherwise prints the message that refuses it.");
    parser.addPositionalArgument("FILE", "Codeplug file to check.");
    if (const auto status = parseArgs(parser, "check", args, 1))
        return *status;
    const QString path = parser.positionalArguments().first();
    CliSession session;
    if (!session.load(path))
        return Failed;
    std::printf("%s: accepted, codeplug version R%s, patch version %d, band %d sub-band %d\n",
                qPrintable(path), session.state.codeplugVersionLabel.c_str(),
                session.state.patchVersion, session.state.bandClass, session.state.subBand);
    return Ok;
}

int runNew(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Save the built-in default codeplug as a new file, as the Save command does. The name "
        "gets the extension .dat; an existing file is kept as FILE.bak when replaced.");
    parser.addPositionalArgument("FILE", "File to write.");
    parser.addOption({"yes", "Replace an existing file without asking."});
    parser.addOption({"no", "Never replace an existing file."});
    if (const auto status = parseArgs(parser, "new", args, 1))
        return *status;
    CliSession session(yesNo(parser));
    const SaveOutcome out = session.save(parser.positionalArguments().first());
    if (out.status != SaveStatus::Saved)
        return Failed;
    std::printf("%s\n", out.path.c_str());
    return Ok;
}

int runDiff(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "List the fields that differ between two codeplug files: field name, value in A, value "
        "in B. Both files must pass the Load command's checks.");
    parser.addPositionalArgument("A", "First codeplug file.");
    parser.addPositionalArgument("B", "Second codeplug file.");
    if (const auto status = parseArgs(parser, "diff", args, 2))
        return *status;
    const auto a = readAcceptedFile(parser.positionalArguments().at(0));
    if (!a)
        return Failed;
    const auto b = readAcceptedFile(parser.positionalArguments().at(1));
    if (!b)
        return Failed;
    std::map<std::string, std::string> inB;
    for (const FieldValue& f : listFields(*b))
        inB[f.key()] = f.text;
    for (const FieldValue& f : listFields(*a)) {
        const auto it = inB.find(f.key());
        const std::string other = it == inB.end() ? "(none)" : it->second;
        if (other != f.text)
            std::printf("%s: %s -> %s\n", f.key().c_str(), f.text.c_str(), other.c_str());
    }
    return Ok;
}

} // namespace tarnholm::cli
